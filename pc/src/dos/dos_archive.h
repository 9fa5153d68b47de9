// A drive that stands on an archive: its folders and files are the archive's, named by DOS as
// host files are; it is read-only as a write-protected disk. A file's bytes are decoded when it
// is first opened and kept in sealed memory files while the program runs, within a bound.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archives/reader.h"
#include "dos/dos_state.h"

namespace pc::detail {

// Decoded files kept of one archive, in all; the least recently opened ones that no handle
// holds make room for new ones.
constexpr uint64_t ArchiveMemoryLimit = uint64_t(256) << 20;
// The largest file decoded ahead of its open: passed on the way to another, or beside one of
// its folder opened out of the archive's order.
constexpr uint64_t ReadAheadFileLimit = uint64_t(1) << 20;

struct ArchiveDrive {
    std::unique_ptr<archives::Archive> archive;
    std::string root;   // the archive's host path; a folder inside is root + "/" + its path
    std::string label;  // what messages start with: the program and the archive
    uint64_t memoryLimit = ArchiveMemoryLimit;
    uint64_t entryLimit = archives::EntryLimit;

    std::map<std::string, std::vector<DosEntry>> folders;  // by folder path, sorted by DOS name
    std::map<std::string, int> files;                      // the archive's entry of each file path

    struct Decoded {
        archives::ReadStatus status = archives::ReadStatus::Ok;
        int fd = -1;  // Ok: a sealed memory file that holds the bytes
        uint64_t size = 0;
        uint64_t inode = 0;
        uint64_t lastUse = 0;
    };
    std::map<int, Decoded> decoded;  // by entry
    uint64_t decodedBytes = 0;
    uint64_t uses = 0;
    int readAt = -1;         // the archive position of the file decoded last
    std::set<int> reported;  // entries whose failure has been written to standard error

    ArchiveDrive() = default;
    ArchiveDrive(const ArchiveDrive&) = delete;
    ArchiveDrive& operator=(const ArchiveDrive&) = delete;
    ~ArchiveDrive();
};

}  // namespace pc::detail
