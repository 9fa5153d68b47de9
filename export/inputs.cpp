#include "inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "archives/reader.h"

namespace exporter {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 13> ArtExtensions = {".ans", ".asc", ".nfo", ".doc", ".diz",
                                                            ".txt", ".bin", ".xb",  ".adf", ".idf",
                                                            ".tnd", ".pcb", ".avt"};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string pictureName(const fs::path& file) {
    return file.filename().string() + ".png";
}

}  // namespace

// The jobs take the reader in turn. They are started in the archive's order, but one may take
// the lock before the one started just before it: the files of waiting jobs passed on the way
// are kept for them, and are covered by the memory those jobs have reserved.
struct ArchiveInput {
    std::mutex mutex;
    std::unique_ptr<archives::Archive> archive;
    std::set<int> waiting;  // the entries of jobs that have not read yet
    std::map<int, std::vector<uint8_t>> passed;
};

uint64_t headersRead(const ArchiveInput& archive) {
    return archive.archive->headersRead();
}

uint64_t bytesKept(const ArchiveInput& archive) {
    uint64_t kept = 0;
    for (const auto& [entry, bytes] : archive.passed) kept += bytes.size();
    return kept;
}

namespace {

class ArchiveFile : public ArtSource {
  public:
    ArchiveFile(std::shared_ptr<ArchiveInput> archive, int entry)
        : archive_(std::move(archive)),
          entry_(entry),
          name_(archive_->archive->entries()[size_t(entry)].name),
          size_(archive_->archive->entries()[size_t(entry)].size) {}

    bool read(std::vector<uint8_t>& bytes, std::string& error) const override {
        std::lock_guard lock(archive_->mutex);
        ArchiveInput& a = *archive_;
        a.waiting.erase(entry_);
        if (auto it = a.passed.find(entry_); it != a.passed.end()) {
            bytes = std::move(it->second);
            a.passed.erase(it);
            return true;
        }
        const archives::Archive::WantedFile wanted = [&a](int other) {
            return a.waiting.count(other) != 0 && a.passed.count(other) == 0;
        };
        const archives::Archive::PassedFile keep = [&a](int other, std::vector<uint8_t>& data) {
            a.passed[other] = std::move(data);
        };
        std::string reason;
        const archives::ReadStatus status =
            a.archive->read(entry_, bytes, reason, MaxFileBytes, keep, wanted);
        // The last job lets go of the reader, which in a solid archive holds its dictionary.
        if (a.waiting.empty()) a.archive->release();
        switch (status) {
            case archives::ReadStatus::Ok:
                return true;
            case archives::ReadStatus::Damaged:
                error = "damaged in the archive: " + reason;
                break;
            case archives::ReadStatus::Undecodable:
                error = "cannot be decoded: " + reason;
                break;
            case archives::ReadStatus::Encrypted:
                error = "encrypted in the archive";
                break;
            case archives::ReadStatus::TooLarge:
                error = "too large for text art: more than " + std::to_string(MaxFileBytes >> 20) +
                        " MB";
                break;
        }
        return false;
    }
    uint64_t sizeHint() const override { return size_; }
    const void* readerGroup() const override { return archive_.get(); }
    std::string name() const override { return name_; }

  private:
    std::shared_ptr<ArchiveInput> archive_;
    int entry_;
    std::string name_;
    uint64_t size_;
};

// A host file that is an archive read here, by its contents; art files never are.
std::unique_ptr<archives::Archive> archiveAt(const fs::path& path) {
    if (hasArtExtension(path)) return nullptr;
    std::string error;
    return archives::Archive::open(path.string(), error);
}

// The art files of a folder, in name order, each with its path below the folder; with
// `recursive` also the archives in it and below it.
bool folderFiles(const fs::path& folder, bool recursive, std::vector<fs::path>& files,
                 std::vector<fs::path>& archiveFiles, std::string& error) {
    std::error_code ec;
    auto take = [&](const fs::directory_entry& entry) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) return;
        if (hasArtExtension(entry.path())) {
            files.push_back(entry.path().lexically_relative(folder));
        } else if (recursive && archives::isArchive(entry.path().string())) {
            archiveFiles.push_back(entry.path().lexically_relative(folder));
        }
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
    std::sort(archiveFiles.begin(), archiveFiles.end());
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

namespace {

// The jobs found so far, and the pictures they make.
struct Collected {
    JobList list;
    std::set<fs::path> pictures;

    bool add(std::string label, fs::path picture, std::shared_ptr<const ArtSource> source) {
        if (!pictures.insert(picture.lexically_normal()).second) {
            list.refused.push_back(
                {std::move(label), "another input makes the same picture " + picture.string()});
            return false;
        }
        list.jobs.push_back({std::move(label), std::move(picture), std::move(source)});
        return true;
    }
};

// The art files of an archive with their pictures below `folder`, and those of the archives
// inside it down to ArchiveLevels; gives how many there were.
size_t addArchive(Collected& c, const std::string& label, const fs::path& folder,
                  std::unique_ptr<archives::Archive> archive, int level) {
    auto shared = std::make_shared<ArchiveInput>();
    shared->archive = std::move(archive);
    archives::Archive& a = *shared->archive;
    if (!a.broken().empty()) {
        c.list.refused.push_back({label, "the archive breaks off after " +
                                             std::to_string(a.entries().size()) +
                                             " entries: " + a.broken()});
    }
    // Those that would have made a picture.
    for (const archives::LeftOut& l : a.leftOut()) {
        if (hasArtExtension(l.name))
            c.list.refused.push_back({label + "/" + l.name, "left out: " + l.reason});
    }
    size_t taken = 0;
    for (size_t i = 0; i < a.entries().size(); ++i) {
        const archives::Entry& e = a.entries()[i];
        if (e.folder) continue;
        const std::string inside = a.path(int(i));
        if (hasArtExtension(e.name)) {
            if (c.add(label + "/" + inside, folder / (inside + ".png"),
                      std::make_shared<ArchiveFile>(shared, int(i))))
                shared->waiting.insert(int(i));
            ++taken;
            continue;
        }
        if (level >= ArchiveLevels || !archives::hasArchiveName(e.name)) continue;
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        std::string reason;
        if (a.read(int(i), *bytes, reason, MaxFileBytes) != archives::ReadStatus::Ok) {
            c.list.refused.push_back({label + "/" + inside, reason});
            continue;
        }
        // Named like an archive but none: not art either.
        if (std::unique_ptr<archives::Archive> inner = archives::Archive::open(bytes, reason))
            taken +=
                addArchive(c, label + "/" + inside, folder / inside, std::move(inner), level + 1);
    }
    // The table's reader is not needed until the first job reads.
    a.release();
    if (!shared->waiting.empty()) c.list.archives.push_back(std::move(shared));
    return taken;
}

}  // namespace

JobList collectJobs(const std::vector<std::string>& inputs, bool recursive) {
    Collected c;
    for (const std::string& input : inputs) {
        const fs::path path(input);
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
            c.list.refused.push_back({input, ec ? ec.message() : "no such file or folder"});
            continue;
        }
        if (!fs::is_directory(status)) {
            if (std::unique_ptr<archives::Archive> archive = archiveAt(path)) {
                if (addArchive(c, input, path.filename(), std::move(archive), 1) == 0)
                    c.list.refused.push_back({input, "no art files in this archive"});
            } else {
                c.add(input, pictureName(path), std::make_shared<DiskFile>(path));
            }
            continue;
        }
        std::vector<fs::path> files, archiveFiles;
        std::string error;
        if (!folderFiles(path, recursive, files, archiveFiles, error)) {
            c.list.refused.push_back({input, error});
            continue;
        }
        size_t inArchives = 0;
        for (const fs::path& file : archiveFiles) {
            std::string reason;
            if (auto archive = archives::Archive::open((path / file).string(), reason))
                inArchives += addArchive(c, (path / file).string(), file, std::move(archive), 1);
        }
        if (files.empty() && inArchives == 0) {
            c.list.refused.push_back({input, recursive ? "no art files in this folder or below it"
                                                       : "no art files in this folder"});
            continue;
        }
        for (const fs::path& file : files) {
            fs::path picture = file.parent_path() / pictureName(file);
            c.add((path / file).string(), std::move(picture),
                  std::make_shared<DiskFile>(path / file));
        }
    }
    return std::move(c.list);
}

}  // namespace exporter
