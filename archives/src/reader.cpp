// Archives through libarchive. libarchive reads an archive as a stream of headers, each
// followed by its data; a file's data is reached from where the last read stopped, or by
// reading the headers again from the start. Starting again costs every header before the file
// (in a zip, the whole central directory too), so the files passed on the way are handed to
// the caller, who keeps those it will ask for.
#include "archives/reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

namespace archives {

struct Archive::Source {
    int fd = -1;  // a host file, kept open so that every pass reads the same file
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    ~Source() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// The formats of art packs, and the compressions of tar; only decoders built into libarchive
// (none that starts another program).
struct archive* newReader() {
    struct archive* a = archive_read_new();
    if (a == nullptr) return nullptr;
    archive_read_support_format_7zip(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    return a;
}

std::string errorOf(struct archive* a, const char* otherwise) {
    const char* e = archive_error_string(a);
    return e != nullptr && e[0] != 0 ? std::string(e) : std::string(otherwise);
}

// A reader over a source, at its first header; nullptr with a reason when it cannot start.
struct archive* openReader(const Archive::Source& source, std::string& error) {
    struct archive* a = newReader();
    if (a == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    int r = ARCHIVE_FATAL;
    if (source.bytes != nullptr) {
        r = archive_read_open_memory(a, source.bytes->data(), source.bytes->size());
    } else if (::lseek(source.fd, 0, SEEK_SET) == 0) {
        r = archive_read_open_fd(a, source.fd, 65536);
    }
    if (r != ARCHIVE_OK) {
        error = errorOf(a, "cannot be read");
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

// The parts of an archive's name for a file: separators of both kinds, no drive letter, no
// "." or empty part, ".." going up at most to the root.
std::vector<std::string> safeParts(std::string_view raw) {
    if (raw.size() >= 2 && raw[1] == ':' &&
        ((raw[0] >= 'A' && raw[0] <= 'Z') || (raw[0] >= 'a' && raw[0] <= 'z'))) {
        raw.remove_prefix(2);
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= raw.size(); ++i) {
        if (i < raw.size() && raw[i] != '/' && raw[i] != '\\') continue;
        const std::string_view part = raw.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    return parts;
}

// The name as stored: UTF-8 where the archive says so, else its bytes as they are (old DOS
// archives hold code page 437).
std::string rawName(struct archive_entry* e) {
    if (const char* utf8 = archive_entry_pathname_utf8(e)) return utf8;
    if (const char* name = archive_entry_pathname(e)) return name;
    return {};
}

ReadStatus classify(struct archive* a, struct archive_entry* e, std::string& reason) {
    reason = errorOf(a, "damaged");
    if (e != nullptr && archive_entry_is_data_encrypted(e)) return ReadStatus::Encrypted;
    for (const char* word : {"nsupported", "not supported", "nknown", "unsupported"}) {
        if (reason.find(word) != std::string::npos) return ReadStatus::Undecodable;
    }
    for (const char* word : {"ncrypt", "assphrase", "password"}) {
        if (reason.find(word) != std::string::npos) return ReadStatus::Encrypted;
    }
    return ReadStatus::Damaged;
}

// A host file as a source: a plain file only, opened without waiting on a FIFO.
std::unique_ptr<Archive::Source> fileSource(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    auto source = std::make_unique<Archive::Source>();
    source->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a plain file";
        return nullptr;
    }
    return source;
}

}  // namespace

bool hasArchiveName(std::string_view name) {
    static constexpr std::string_view Endings[] = {".zip", ".7z",  ".rar", ".lzh", ".lha",
                                                   ".tar", ".tgz", ".gz",  ".bz2", ".xz",
                                                   ".zst", ".cab", ".iso"};
    for (std::string_view ending : Endings) {
        if (name.size() <= ending.size()) continue;
        const std::string_view tail = name.substr(name.size() - ending.size());
        bool same = true;
        for (size_t i = 0; i < tail.size() && same; ++i) {
            const char c = tail[i];
            same = (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) == ending[i];
        }
        if (same) return true;
    }
    return false;
}

bool isArchive(const std::string& path) {
    std::string error;
    const std::unique_ptr<Archive::Source> source = fileSource(path, error);
    struct archive* a = source != nullptr ? openReader(*source, error) : nullptr;
    if (a == nullptr) return false;
    // The format is known once the first header has been asked for, as in readTable.
    struct archive_entry* e = nullptr;
    archive_read_next_header(a, &e);
    const bool known = archive_format(a) != 0;
    archive_read_free(a);
    return known;
}

Archive::Archive(std::unique_ptr<Source> source) : source_(std::move(source)) {}

Archive::~Archive() {
    if (reader_ != nullptr) archive_read_free(reader_);
}

std::unique_ptr<Archive> Archive::open(const std::string& path, std::string& error) {
    std::unique_ptr<Source> source = fileSource(path, error);
    return source != nullptr ? fromSource(std::move(source), error) : nullptr;
}

std::unique_ptr<Archive> Archive::open(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                       std::string& error) {
    auto source = std::make_unique<Source>();
    source->bytes = std::move(bytes);
    return fromSource(std::move(source), error);
}

std::unique_ptr<Archive> Archive::fromSource(std::unique_ptr<Source> source, std::string& error) {
    std::unique_ptr<Archive> archive(new Archive(std::move(source)));
    if (!archive->readTable()) {
        error = archive->broken_;
        return nullptr;
    }
    return archive;
}

bool Archive::readTable() {
    struct archive* a = openReader(*source_, broken_);
    if (a == nullptr) return false;
    std::map<std::pair<int, std::string>, int> byName;
    bool recognised = false;
    for (int position = 0;; ++position) {
        struct archive_entry* e = nullptr;
        const int r = archive_read_next_header(a, &e);
        // The format is known once the first header has been asked for, even when it fails.
        recognised = recognised || archive_format(a) != 0;
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_FAILED || e == nullptr) {
            broken_ = errorOf(a, "no further header could be read");
            break;
        }
        ++headersRead_;
        if (entries_.size() >= EntryCountLimit) {
            broken_ = "more than " + std::to_string(EntryCountLimit) + " entries";
            break;
        }
        const mode_t type = archive_entry_filetype(e);
        const bool folder = type == AE_IFDIR;
        // Links are left out, whatever they point at; so is anything but files and folders.
        if (archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr) continue;
        if (!folder && type != AE_IFREG) continue;
        const std::string raw = rawName(e);
        const std::vector<std::string> parts = safeParts(raw);
        if (parts.empty()) continue;

        int parent = -1;
        bool blocked = false;
        for (size_t i = 0; i + 1 < parts.size() && !blocked; ++i) {
            auto it = byName.find({parent, parts[i]});
            if (it == byName.end()) {
                Entry made;
                made.name = parts[i];
                made.folder = true;
                made.parent = parent;
                it = byName.emplace(std::pair{parent, parts[i]}, int(entries_.size())).first;
                entries_.push_back(std::move(made));
            }
            blocked = !entries_[size_t(it->second)].folder;
            parent = it->second;
        }
        if (blocked) {
            leftOut_.push_back({raw, "it lies below " + path(parent) + ", which is a file"});
            continue;
        }
        const int64_t modified = archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : 0;
        auto it = byName.find({parent, parts.back()});
        if (it != byName.end()) {
            // A folder met again (made on the way to a file, then named by an entry of its own)
            // takes that entry's time; any other second claim on a name is left out.
            Entry& old = entries_[size_t(it->second)];
            if (old.folder && folder) {
                if (old.modified == 0) old.modified = modified;
            } else {
                leftOut_.push_back({raw, "an earlier entry has its path, " + path(it->second)});
            }
            continue;
        }
        Entry entry;
        entry.name = parts.back();
        entry.folder = folder;
        entry.parent = parent;
        entry.modified = modified;
        if (!folder) {
            entry.size = archive_entry_size_is_set(e) && archive_entry_size(e) > 0
                             ? uint64_t(archive_entry_size(e))
                             : 0;
            entry.encrypted = archive_entry_is_data_encrypted(e) != 0;
            entry.position = position;
        }
        byName.emplace(std::pair{parent, parts.back()}, int(entries_.size()));
        entries_.push_back(std::move(entry));
    }
    archive_read_free(a);
    if (!recognised) {
        if (broken_.empty()) broken_ = "not an archive";
        return false;
    }
    children_.assign(entries_.size() + 1, {});
    for (size_t i = 0; i < entries_.size(); ++i) {
        children_[size_t(entries_[i].parent + 1)].push_back(int(i));
        const int position = entries_[i].position;
        if (position < 0) continue;
        if (size_t(position) >= byPosition_.size()) byPosition_.resize(size_t(position) + 1, -1);
        byPosition_[size_t(position)] = int(i);
    }
    return true;
}

const std::vector<int>& Archive::children(int folder) const {
    static const std::vector<int> none;
    const size_t slot = size_t(folder + 1);
    return slot < children_.size() ? children_[slot] : none;
}

std::string Archive::path(int entry) const {
    std::string out;
    for (int e = entry; e >= 0 && size_t(e) < entries_.size(); e = entries_[size_t(e)].parent) {
        out = out.empty() ? entries_[size_t(e)].name : entries_[size_t(e)].name + "/" + out;
    }
    return out;
}

void Archive::release() {
    if (reader_ != nullptr) archive_read_free(reader_);
    reader_ = nullptr;
    current_ = nullptr;
}

bool Archive::seekHeader(int position, uint64_t limit, const PassedFile& passed,
                         const WantedFile& wanted, std::string& reason) {
    if (reader_ != nullptr && next_ > position) release();
    if (reader_ == nullptr) {
        reader_ = openReader(*source_, reason);
        next_ = 0;
        if (reader_ == nullptr) return false;
    }
    while (next_ <= position) {
        const int r = archive_read_next_header(reader_, &current_);
        const int at = next_++;
        if (r < ARCHIVE_FAILED || r == ARCHIVE_EOF || current_ == nullptr) {
            reason = r == ARCHIVE_EOF ? "the archive ends before the entry"
                                      : errorOf(reader_, "no further header could be read");
            release();
            return false;
        }
        ++headersRead_;
        if (at == position || !passed) continue;
        const int entry = size_t(at) < byPosition_.size() ? byPosition_[size_t(at)] : -1;
        if (entry < 0 || entries_[size_t(entry)].encrypted || (wanted && !wanted(entry))) continue;
        std::vector<uint8_t> bytes;
        std::string ignored;
        if (readData(entries_[size_t(entry)], bytes, ignored, limit) == ReadStatus::Ok)
            passed(entry, bytes);
    }
    return true;
}

ReadStatus Archive::readData(const Entry& entry, std::vector<uint8_t>& bytes, std::string& reason,
                             uint64_t limit) {
    bytes.clear();
    if (entry.size > limit) {
        reason = "larger than " + std::to_string(limit >> 20) + " MB";
        return ReadStatus::TooLarge;
    }
    // The size the table says, so that the bytes are not moved as they grow.
    bytes.reserve(size_t(entry.size));
    ReadStatus status = ReadStatus::Ok;
    for (;;) {
        const void* block = nullptr;
        size_t n = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(reader_, &block, &n, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) {
            status = classify(reader_, current_, reason);
            break;
        }
        // Blocks may leave holes (sparse files), which read as zeros.
        if (offset < 0 || uint64_t(offset) < bytes.size() || uint64_t(offset) > limit ||
            n > limit - uint64_t(offset)) {
            if (offset >= 0 && uint64_t(offset) <= limit && n <= limit - uint64_t(offset)) {
                reason = "its blocks overlap";
                status = ReadStatus::Damaged;
            } else {
                reason = "larger than " + std::to_string(limit >> 20) + " MB";
                status = ReadStatus::TooLarge;
            }
            break;
        }
        bytes.resize(size_t(offset), 0);
        const uint8_t* p = static_cast<const uint8_t*>(block);
        bytes.insert(bytes.end(), p, p + n);
    }
    if (status == ReadStatus::Ok && entry.size != 0 && bytes.size() != entry.size) {
        reason = "holds " + std::to_string(bytes.size()) + " bytes where the archive says " +
                 std::to_string(entry.size);
        status = ReadStatus::Damaged;
    }
    if (status != ReadStatus::Ok) bytes.clear();
    return status;
}

ReadStatus Archive::read(int index, std::vector<uint8_t>& bytes, std::string& reason,
                         uint64_t limit, const PassedFile& passed, const WantedFile& wanted) {
    bytes.clear();
    reason.clear();
    if (index < 0 || size_t(index) >= entries_.size() || entries_[size_t(index)].folder) {
        reason = "not a file";
        return ReadStatus::Damaged;
    }
    const Entry& entry = entries_[size_t(index)];
    if (entry.encrypted) {
        reason = "encrypted";
        return ReadStatus::Encrypted;
    }
    if (entry.size > limit) {
        reason = "larger than " + std::to_string(limit >> 20) + " MB";
        return ReadStatus::TooLarge;
    }
    if (!seekHeader(entry.position, limit, passed, wanted, reason)) return ReadStatus::Damaged;
    const ReadStatus status = readData(entry, bytes, reason, limit);
    // After an error the reader may be anywhere: the next read starts afresh.
    if (status != ReadStatus::Ok) release();
    return status;
}

}  // namespace archives
