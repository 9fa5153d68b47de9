// Small archives made by the tests with libarchive's writer, from a list of entries: names as
// given (hostile ones too), files, folders and links, in zip (stored or deflated, plain or
// encrypted), 7z and tar.gz. The bytes can then be damaged by hand.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct ArchiveItem {
    enum Kind { File, Folder, Symlink, Hardlink };
    std::string name;
    std::string data;  // a file's bytes, or a link's target
    Kind kind = File;
};

enum class ArchiveFormat { ZipStore, ZipDeflate, ZipEncrypted, SevenZip, TarGz };

inline const char* formatName(ArchiveFormat f) {
    switch (f) {
        case ArchiveFormat::ZipStore:
            return "ZipStore";
        case ArchiveFormat::ZipDeflate:
            return "ZipDeflate";
        case ArchiveFormat::ZipEncrypted:
            return "ZipEncrypted";
        case ArchiveFormat::SevenZip:
            return "SevenZip";
        case ArchiveFormat::TarGz:
            return "TarGz";
    }
    return "?";
}

// The archive's bytes; throws when libarchive refuses.
inline std::string makeArchive(ArchiveFormat format, const std::vector<ArchiveItem>& items) {
    struct archive* a = archive_write_new();
    auto check = [&](int r, const char* what) {
        if (r < ARCHIVE_WARN) {
            const std::string e = std::string(what) + ": " + archive_error_string(a);
            archive_write_free(a);
            throw std::runtime_error(e);
        }
    };
    switch (format) {
        case ArchiveFormat::ZipStore:
            check(archive_write_set_format_zip(a), "zip");
            check(archive_write_set_options(a, "zip:compression=store"), "store");
            break;
        case ArchiveFormat::ZipDeflate:
            check(archive_write_set_format_zip(a), "zip");
            check(archive_write_set_options(a, "zip:compression=deflate"), "deflate");
            break;
        case ArchiveFormat::ZipEncrypted:
            check(archive_write_set_format_zip(a), "zip");
            check(archive_write_set_options(a, "zip:encryption=zipcrypt"), "encryption");
            check(archive_write_set_passphrase(a, "secret"), "passphrase");
            break;
        case ArchiveFormat::SevenZip:
            check(archive_write_set_format_7zip(a), "7z");
            break;
        case ArchiveFormat::TarGz:
            check(archive_write_set_format_pax_restricted(a), "tar");
            check(archive_write_add_filter_gzip(a), "gzip");
            break;
    }
    // Zip and 7z write their tables at the end: the whole archive goes through memory.
    std::vector<char> buffer(size_t(1) << 22);
    size_t used = 0;
    check(archive_write_open_memory(a, buffer.data(), buffer.size(), &used), "open");
    for (const ArchiveItem& item : items) {
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, item.name.c_str());
        archive_entry_set_mtime(e, 760000000, 0);  // 1994
        switch (item.kind) {
            case ArchiveItem::File:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_size(e, la_int64_t(item.data.size()));
                break;
            case ArchiveItem::Folder:
                archive_entry_set_filetype(e, AE_IFDIR);
                archive_entry_set_perm(e, 0755);
                break;
            case ArchiveItem::Symlink:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_symlink(e, item.data.c_str());
                break;
            case ArchiveItem::Hardlink:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_hardlink(e, item.data.c_str());
                archive_entry_set_size(e, 0);
                break;
        }
        check(archive_write_header(a, e), "header");
        if (item.kind == ArchiveItem::File && !item.data.empty()) {
            if (archive_write_data(a, item.data.data(), item.data.size()) !=
                la_ssize_t(item.data.size())) {
                check(ARCHIVE_FATAL, "data");
            }
        }
        archive_entry_free(e);
    }
    check(archive_write_close(a), "close");
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

// Replaces the first occurrence of `from` in `bytes` by `to` (of the same length).
inline void patchBytes(std::string& bytes, const std::string& from, const std::string& to) {
    const size_t at = bytes.find(from);
    if (at == std::string::npos || from.size() != to.size())
        throw std::runtime_error("patch: not found");
    bytes.replace(at, from.size(), to);
}

// Sets a field of every entry's local and central zip header, at these offsets from each
// header's signature, to a little-endian value `width` bytes wide.
inline std::string withZipField(std::string zip, size_t localAt, size_t centralAt, uint32_t value,
                                int width) {
    auto put = [&](size_t at) {
        for (int i = 0; i < width && at + size_t(i) < zip.size(); ++i)
            zip[at + size_t(i)] = char(value >> (8 * i));
    };
    for (size_t p = 0; (p = zip.find("PK\x03\x04", p)) != std::string::npos; p += 4)
        put(p + localAt);
    for (size_t p = 0; (p = zip.find("PK\x01\x02", p)) != std::string::npos; p += 4)
        put(p + centralAt);
    return zip;
}

// Every entry stored in another method (1 shrunk, 6 imploded, 8 deflated), its bytes unchanged.
inline std::string withZipMethod(const std::string& zip, uint16_t method) {
    return withZipField(zip, 8, 10, method, 2);
}

// Every entry's headers saying another uncompressed size.
inline std::string withZipSize(const std::string& zip, uint32_t size) {
    return withZipField(zip, 22, 24, size, 4);
}

}  // namespace testsupport
