// State of DOS: drives, current directories, handles, find state, the memory arena.
// Owned by the DOS unit; add fields as it needs.
//
// DOS's part of the address space (below the arena, above the BIOS data area):
//   0060:0000  DOS data: the name buffer (0060:0000, 128 bytes) and the transfer buffer
//              (0060:0080, 4 KB) of the runtime's streams (FileStream, TextFile)
//   0170:0000  the program's PSP (256 bytes); the default DTA at 0170:0080
//   0180:0000  first memory control block; the arena of --free-memory bytes follows it,
//              ending at A000:0000 at the most
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pc/types.h"

namespace pc::detail {

constexpr uint16_t DosDataSegment = 0x0060;
constexpr uint16_t DosNameBufferOffset = 0x0000;  // 128 bytes: an ASCIZ DOS path
constexpr uint16_t DosTransferOffset = 0x0080;    // DosTransferSize bytes
constexpr uint16_t DosTransferSize = 4096;
constexpr uint16_t ProgramPspSegment = 0x0170;
constexpr uint16_t ArenaFirstSegment = 0x0180;  // the first memory control block
constexpr uint16_t ArenaEndSegment = 0xA000;

// Handles 0-4 are the standard devices; files get 5 and up, 20 in all as in a DOS JFT.
constexpr int DosHandleCount = 20;
constexpr int DosFirstFileHandle = 5;

// DOS error codes (AX with CF set).
enum DosError : uint16_t {
    DosInvalidFunction = 1,
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosTooManyOpenFiles = 4,
    DosAccessDenied = 5,
    DosInvalidHandle = 6,
    DosArenaTrashed = 7,
    DosNotEnoughMemory = 8,
    DosInvalidBlock = 9,
    DosInvalidAccess = 12,
    DosInvalidDrive = 15,
    DosNoMoreFiles = 18,
    DosWriteProtected = 19,
    DosReadFault = 30,
};

// A directory entry as DOS shows it.
struct DosEntry {
    std::string dosName;     // 8.3, upper case: the host name itself or its short alias
    std::string hostName;    // the name in the host folder
    uint8_t attributes = 0;  // 01h read-only, 02h hidden, 10h directory, 20h archive
    uint32_t size = 0;
    int64_t modified = 0;  // host time, seconds since 1970
};

constexpr uint8_t DosReadOnly = 0x01;
constexpr uint8_t DosHidden = 0x02;
constexpr uint8_t DosSystem = 0x04;
constexpr uint8_t DosDirectory = 0x10;
constexpr uint8_t DosArchive = 0x20;

// The files and folders of an archive that a drive stands on (dos_archive.h).
struct ArchiveDrive;

// The archives shown as folders of the drives they lie in (dos_packs.h).
struct DosPacks;

// The DOS names a folder's host names have had, and every DOS name taken in it.
struct DosAliases {
    std::map<std::string, std::string> byHost;
    std::set<std::string> taken;
};

// One mounted drive: a host folder as its root and the current directory in it, kept as DOS
// names of the folders from the root down. A drive on an archive has the archive's host path
// as its root, and the folders in it are named as if the archive were a folder.
struct DosDrive {
    bool mounted = false;
    std::string root;  // host folder, without a trailing slash
    std::vector<std::string> cwd;
    std::shared_ptr<ArchiveDrive> archive;  // set for a drive on an archive
};

struct DosOpenFile {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    uint32_t position = 0;
    std::string dosPath;    // as DOS shows it, with drive and folders
    uint64_t openedAt = 0;  // DosState::openChanges when it was opened
    std::string target;     // host path of the file as it will stand after the close
    // While writing: the temporary file written in the target's folder, renamed over the
    // target at the close, and the mode the target then gets.
    std::string temporary;
    int folderFd = -1;
    std::string targetName;
    unsigned mode = 0;
    bool failed = false;     // a write failed: the close drops the temporary file
    bool readFault = false;  // an archive's entry that did not decode: every read fails
};

// A block of the memory arena. Every block has its control block in the paragraph before it.
struct DosMemoryBlock {
    uint16_t paragraphs = 0;
    uint16_t owner = 0;  // 0: free
};

struct DosState {
    DosDrive drives[26];
    uint8_t currentDrive = 2;  // 0 = A:

    DosOpenFile files[DosHandleCount];
    uint64_t openChanges = 0;  // counts opens and closes

    FarPtr dta{ProgramPspSegment, 0x0080};
    // Folders that find first searched; the DTA names one by its index, so that several
    // searches may run side by side like on DOS, where the whole state lives in the DTA.
    struct SearchFolder {
        std::string hostPath;
        bool isRoot = false;
        std::vector<DosEntry> entries;  // as listed by the last find first in it
    };
    std::vector<SearchFolder> searchFolders;

    // The arena: blocks by segment (the segment after the control block), in address order,
    // covering [ArenaFirstSegment + 1, arenaEnd) with one control block paragraph each.
    std::map<uint16_t, DosMemoryBlock> blocks;
    uint16_t arenaEnd = ArenaFirstSegment;

    // Names of folders listed while resolving paths, kept while the folder's time stamp says
    // nothing changed (and is old enough to say so; see folderNames).
    struct CachedFolder {
        std::string root;
        uint64_t device = 0, inode = 0;
        int64_t seconds = 0, nanoseconds = 0;
        bool trusted = false;
        std::vector<DosEntry> entries;
    };
    std::map<std::string, CachedFolder> folderCache;
    uint64_t folderListings = 0;  // host folders listed for the cache, for the tests

    // The DOS names given to the host names of each host folder, kept for the whole run, so
    // that a name added later never takes the alias another name had.
    std::map<std::string, DosAliases> aliases;

    // INT 21h AH=E5h asks for it: an archive in a drive's folders is shown as a read-only
    // folder, entered, listed and read as a drive on it is.
    bool archiveFolders = false;
    std::shared_ptr<DosPacks> packs;

    // INT 21h 07h/08h: the scan code of an extended key, given at the next call.
    uint8_t pendingScanCode = 0;
    bool scanCodePending = false;
};

}  // namespace pc::detail
