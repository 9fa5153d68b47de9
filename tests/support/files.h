// Whole files in and out, as the tests read fixtures, snapshots and the reports the programs
// write.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// Runs `body` with the files the process writes limited to `bytes`, as a full disk stops
// writes, and SIGXFSZ ignored; both are as before afterwards.
template <class Body>
void withFileSizeLimit(uint64_t bytes, Body body) {
    struct Limit {
        struct sigaction oldAction {};
        rlimit oldLimit{};
        explicit Limit(uint64_t n) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGXFSZ, &ignore, &oldAction);
            ::getrlimit(RLIMIT_FSIZE, &oldLimit);
            rlimit small = oldLimit;
            small.rlim_cur = rlim_t(n);
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        ~Limit() {
            ::setrlimit(RLIMIT_FSIZE, &oldLimit);
            ::sigaction(SIGXFSZ, &oldAction, nullptr);
        }
    } limit(bytes);
    body();
}

// The bytes of a file; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a file, making the folders above it.
inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file below a folder, as paths relative to it.
inline std::set<std::string> filesBelow(const std::filesystem::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) out.insert(e.path().lexically_relative(dir).string());
    return out;
}

// The lines of a text file, without their line ends.
inline std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

// The files of a folder of the shared art corpus, its SOURCES.md aside, in name order; none
// when the folder is not there.
inline std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The names of those files.
inline std::vector<std::string> corpusNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::filesystem::path& file : corpusFiles(folder))
        names.push_back(file.filename().string());
    return names;
}

}  // namespace testsupport
