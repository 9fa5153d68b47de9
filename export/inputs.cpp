#include "inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

namespace exporter {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 6> ArtExtensions = {".ans", ".asc", ".nfo",
                                                           ".doc", ".diz", ".txt"};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string pictureName(const fs::path& file) {
    return file.filename().string() + ".png";
}

// The art files of a folder, in name order, each with its path below the folder.
bool folderFiles(const fs::path& folder, bool recursive, std::vector<fs::path>& files,
                 std::string& error) {
    std::error_code ec;
    auto take = [&](const fs::directory_entry& entry) {
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && hasArtExtension(entry.path()))
            files.push_back(entry.path().lexically_relative(folder));
    };
    if (recursive) {
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                            ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) take(*it);
    } else {
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) take(*it);
    }
    if (ec) {
        error = "cannot read the folder: " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    return true;
}

}  // namespace

bool DiskFile::read(std::vector<uint8_t>& bytes, std::string& error) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        error = "a folder, not a file";
        ok = false;
    } else if (ok && uint64_t(st.st_size) > MaxFileBytes) {
        error = "too large for text art: " + std::to_string(uint64_t(st.st_size) >> 20) +
                " MB (at most " + std::to_string(MaxFileBytes >> 20) + " MB)";
        ok = false;
    } else if (!ok) {
        error = std::strerror(errno);
    }
    if (ok) {
        bytes.clear();
        if (S_ISREG(st.st_mode)) bytes.reserve(size_t(st.st_size));
        uint8_t chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            if (bytes.size() + size_t(n) > MaxFileBytes) {
                error = "too large for text art: more than " + std::to_string(MaxFileBytes >> 20) +
                        " MB";
                ok = false;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    }
    ::close(fd);
    return ok;
}

uint64_t DiskFile::sizeHint() const {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path_, ec);
    return ec ? 0 : uint64_t(size);
}

bool hasArtExtension(const fs::path& name) {
    const std::string ext = lower(name.extension().string());
    return std::find(ArtExtensions.begin(), ArtExtensions.end(), ext) != ArtExtensions.end();
}

JobList collectJobs(const std::vector<std::string>& inputs, bool recursive) {
    JobList list;
    std::set<fs::path> pictures;
    auto add = [&](std::string label, fs::path picture, const fs::path& file) {
        if (!pictures.insert(picture.lexically_normal()).second) {
            list.refused.push_back(
                {std::move(label), "another input makes the same picture " + picture.string()});
            return;
        }
        list.jobs.push_back(
            {std::move(label), std::move(picture), std::make_shared<DiskFile>(file)});
    };
    for (const std::string& input : inputs) {
        const fs::path path(input);
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
            list.refused.push_back({input, ec ? ec.message() : "no such file or folder"});
            continue;
        }
        if (!fs::is_directory(status)) {
            add(input, pictureName(path), path);
            continue;
        }
        std::vector<fs::path> files;
        std::string error;
        if (!folderFiles(path, recursive, files, error)) {
            list.refused.push_back({input, error});
            continue;
        }
        if (files.empty()) {
            list.refused.push_back({input, recursive ? "no art files in this folder or below it"
                                                     : "no art files in this folder"});
            continue;
        }
        for (const fs::path& file : files) {
            fs::path picture = file.parent_path() / pictureName(file);
            add((path / file).string(), std::move(picture), path / file);
        }
    }
    return list;
}

}  // namespace exporter
