// A folder of this fuzz process for the files a target writes and the machine reads, removed
// when the process ends. It lies in memory where the system offers a memory file system: a
// saved file is synced, and a disk's sync would cost more than the rest of a run.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct FuzzFolder {
    std::filesystem::path path;
    explicit FuzzFolder(const std::string& prefix) {
        std::string templ = (base() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ;
    }
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    static std::filesystem::path base() {
        const std::filesystem::path shm = "/dev/shm";
        std::error_code ec;
        if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
        return std::filesystem::temp_directory_path();
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
};
