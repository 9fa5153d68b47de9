// Archives as folders: once a program asks for it (INT 21h AH=E5h), an archive file in a folder
// of a drive is shown as a read-only folder, entered with a change of directory, listed with
// find first and next and read with opens, as a drive on the archive is (dos_archive.h): the
// same names, limits, bound and errors. An archive inside such a folder opens the same way.
//
// An archive is told by its contents: the first bytes say which format it may be, and its
// table must then read. Inside an archive only files named as archives are looked at, since a
// file there is only known once it is decoded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "dos/dos_archive.h"
#include "dos/dos_fs.h"

namespace pc::detail {

// Archives kept open at once, and decoded files kept by all of them: each holds a descriptor.
constexpr size_t PackLimit = 128;
constexpr size_t PackFileLimit = 512;

// What a file was found to be, kept while it stays the same.
struct PackProbe {
    uint64_t inode = 0;
    int64_t size = 0, seconds = 0, nanoseconds = 0;
    std::string kind;        // "ZIP", "7Z", ...; empty: no archive read here
    bool tableRead = false;  // the kind is proven: the archive's table was read once
};

struct PackFolder {
    std::shared_ptr<ArchiveDrive> drive;
    std::string kind;
    uint64_t sourceBytes = 0;  // an archive inside another is held in memory
    uint64_t lastUse = 0;
};

struct DosPacks {
    std::map<std::string, PackFolder> open;   // by the archive's path, as its folders are named
    std::map<std::string, PackProbe> probes;  // by the file's path
    uint64_t uses = 0;
    uint64_t tablesRead = 0;  // for the tests: archives opened
};

// Turns archive folders on or off; gives whether they were on.
bool setArchiveFolders(DosState& dos, bool on);
// The archive a folder of a drive lies in, or nullptr: an archive folder, or the archive the
// drive stands on.
ArchiveDrive* archiveOf(DosState& dos, const DosDrive& drive, const std::string& folder);
// The archive folder that entry `e` of `folder` is, opened now when it is not open; nullptr
// when it is none (or archive folders are off).
PackFolder* enterPack(DosState& dos, const DosDrive& drive, const std::string& folder,
                      const DosEntry& e);
// Shows the archives among a folder's entries as read-only folders; with a search template,
// only among the entries it matches.
void markPacks(DosState& dos, const DosDrive& drive, const std::string& folder,
               std::vector<DosEntry>& entries, std::string_view templ = {});
// Keeps the open archives within their limits, the one in `keep` among them.
void trimPacks(DosState& dos, const std::string& keep);

// What INT 21h AX=E502h tells of a folder: its kind ("DIR" or the archive's format) and the
// files and folders in it (for an archive, in all of it). Gives 0 or a DOS error.
struct FolderFacts {
    std::string kind;
    uint32_t files = 0, folders = 0;
};
uint16_t describeFolder(DosState& dos, std::string_view path, FolderFacts& out);

}  // namespace pc::detail
