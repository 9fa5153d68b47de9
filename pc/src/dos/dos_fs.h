// DOS names over host folders and archives: short names and aliases, masks, path resolution
// inside a drive's mount, and the handle, find and memory services built on them. The INT 21h
// dispatcher (dos_int21.cpp) calls these; tests call them directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_state.h"

namespace archives {
class Archive;
}

namespace pc::detail {

// ---- Names (dos_names.cpp) ----

// Temporary files of writes in progress start with this (dos_files.cpp); listings leave them
// out.
constexpr std::string_view DosTemporaryPrefix = ".~dos";

// A host name that DOS can show as it is (upper-cased): 1-8 characters, optionally a dot and
// 1-3 more, all of them valid in DOS names.
bool fitsShortName(std::string_view hostName);
// The DOS form of a name given by a program: upper case, the base cut to 8 characters and the
// extension to 3, as DOS cuts over-long names.
std::string dosFormOfName(std::string_view name);
// The 11-character search template of a mask, as in an FCB: "*" fills the rest of its part
// with "?", parts padded with blanks.
std::string searchTemplate(std::string_view mask);
// Whether a DOS name matches a template; "?" also matches the blank padding, so "?" matches one
// character or none at the end of a part.
bool matchesTemplate(std::string_view templ, std::string_view dosName);
// Lists a host folder as DOS sees it, sorted by DOS name: names that fit 8.3 upper-cased, the
// others (and names that clash once upper-cased) as NAME~N.EXT, numbered in the sorted order of
// the host names, so that the same folder gives the same aliases every time. Entries that are
// neither files nor folders, links that leave `mountRoot`, and the temporary files of writes in
// progress are left out. A missing folder lists as empty. Without `details` only names and the
// directory and hidden attributes are filled in (enough to resolve a path). With `kept`, the
// names the folder's host names had keep them (see assignDosNames).
std::vector<DosEntry> listFolder(const std::string& mountRoot, const std::string& hostFolder,
                                 bool details = true, DosAliases* kept = nullptr);
// Gives the entries of one folder their DOS names (the host names as listFolder names them)
// and sorts them by DOS name. With `kept`, a host name that had a DOS name keeps it, and the new
// ones take what is free (a name that fits, or the next free number of its alias), and are
// recorded there.
void assignDosNames(std::vector<DosEntry>& entries, DosAliases* kept = nullptr);
// Fills in size, time and the read-only attribute of an entry of `hostFolder`.
void fillDetails(const std::string& hostFolder, DosEntry& entry);

// ---- Paths (dos_paths.cpp) ----

struct ResolvedPath {
    uint16_t error = 0;  // 0 or DosPathNotFound (an unmounted drive too)
    int drive = 0;
    std::vector<std::string> folderParts;  // DOS names of the containing folder from the root
    std::string folder;                    // its host path
    std::string name;                      // DOS form of the last part; empty for a folder path
    bool found = false;                    // `name` exists in the folder
    DosEntry entry;                        // ... and this is it
};

// Resolves a DOS path ("C:\\ART\\X.ANS", "x.ans", "../y", "/ART"): drive letter optional,
// "\\" or "/" as separators, "." and "..", which stops at the root of the drive's mount. The
// folders on the way must exist; the last part need not.
ResolvedPath resolvePath(DosState& dos, std::string_view path);
// The host path of a folder given by its parts as the program spelt them, each of which then
// becomes the DOS name of the folder it found; empty when one of them is missing.
std::string hostFolder(DosState& dos, const DosDrive& drive, std::vector<std::string>& parts);
// The names of a folder (listFolder without details), from the cache while it holds. A listing
// too young to be trusted is kept when it holds `wanted` (a name as the program gave it).
const std::vector<DosEntry>& folderNames(DosState& dos, const std::string& mountRoot,
                                         const std::string& hostFolder,
                                         std::string_view wanted = {});

// ---- Drives and folders (dos_paths.cpp) ----

void mountDrive(DosState& dos, int drive, const std::string& hostRoot);
// The names of a folder of a drive of either kind (for a host folder as folderNames gives them).
const std::vector<DosEntry>& driveFolder(DosState& dos, const DosDrive& drive,
                                         const std::string& folder, std::string_view wanted = {});
uint16_t changeFolder(DosState& dos, std::string_view path);  // gives a DOS error or 0
// The current folder of a drive (0 = current, 1 = A:) without drive and leading backslash.
uint16_t currentFolder(const DosState& dos, int drive, std::string& out);

// ---- Host files beneath a drive's folder (dos_host.cpp) ----

// Opens `relative`, a path of host names below `root` ("" for the root itself), walking it a
// folder at a time and following symbolic links only while they stay beneath `root`. Gives the
// descriptor, or -1 with errno (EXDEV for a path that would leave the folder).
int openBeneath(const std::string& root, const std::string& relative, int flags, unsigned mode = 0);
// Opens a host file of a drive (its full host path below `root`) for reading, without waiting
// on a FIFO or device: only a regular file is taken. Gives 0 or a DOS error.
uint16_t openRegularBeneath(const std::string& root, const std::string& hostPath, int& fd);

// Where a write of `name` in a drive's host folder goes: that entry, or the file inside the
// drive that a link there leads to. A link out of the drive, or anything but a regular file, is
// refused. The new file gets the read and write bits of the one it replaces (0666 for a new
// one), under the umask.
struct WriteTarget {
    int folderFd = -1;     // the folder the file is in (the caller closes it)
    std::string name;      // its name there
    std::string hostPath;  // the whole host path
    unsigned mode = 0;
};
uint16_t writeTarget(const std::string& root, const std::string& hostFolder,
                     const std::string& name, WriteTarget& out);
// A new empty file beside a write target, named with DosTemporaryPrefix; its descriptor, or -1.
int makeTemporary(int folderFd, std::string& name);

// ---- Files (dos_files.cpp) ----

// Each gives 0 or a DOS error; `handle` and `count` are set on success.
uint16_t openFile(DosState& dos, std::string_view path, uint8_t accessMode, uint16_t& handle);
uint16_t createFile(DosState& dos, std::string_view path, uint16_t& handle);
uint16_t closeFile(DosState& dos, uint16_t handle);
uint16_t readFile(DosState& dos, uint16_t handle, uint8_t* dst, uint16_t n, uint16_t& count);
// n = 0 cuts the file at the current position, as DOS does.
uint16_t writeFile(DosState& dos, uint16_t handle, const uint8_t* src, uint16_t n, uint16_t& count);
uint16_t seekFile(DosState& dos, uint16_t handle, uint8_t origin, int32_t offset,
                  uint32_t& position);
void closeAllFiles(DosState& dos);

// ---- Archive drives (dos_archive.cpp) ----

// Reads the table of an archive for a drive; nullptr with a reason when the host file is no
// archive read here. `label` starts the messages about it ("ombrel: pack.zip").
std::shared_ptr<ArchiveDrive> openArchiveDrive(const std::string& hostPath,
                                               const std::string& label, std::string& error);
// The same for an archive held in memory (one inside another), its folders named below `root`.
std::shared_ptr<ArchiveDrive> openArchiveDrive(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                               const std::string& root, const std::string& label,
                                               std::string& error);
// A drive on an archive already read, its folders named below `hostPath`.
std::shared_ptr<ArchiveDrive> archiveDriveOf(std::unique_ptr<archives::Archive> archive,
                                             const std::string& hostPath, const std::string& label);
void mountArchive(DosState& dos, int drive, std::shared_ptr<ArchiveDrive> archive);
// The entries of a folder of an archive drive, with their details (none for a path that is no
// folder of it).
const std::vector<DosEntry>& archiveFolder(const ArchiveDrive& drive, const std::string& folder);
// Opens a file of an archive drive that resolvePath found, for reading only, decoding it at
// its first open; fills `file` and gives 0, or gives a DOS error and leaves `file` closed.
uint16_t openArchiveFile(DosState& dos, ArchiveDrive& drive, const ResolvedPath& path,
                         uint8_t access, DosOpenFile& file);

// ---- Find (dos_files.cpp) ----

// Fills the 43-byte DTA; the first 21 bytes keep the search state.
uint16_t findFirst(DosState& dos, std::string_view mask, uint8_t attributes, uint8_t* dta);
uint16_t findNext(DosState& dos, uint8_t* dta);

// ---- Memory (dos_memory.cpp) ----

// Sets the arena up with `freeBytes` (cut to paragraphs and to what fits below A000h) free.
void resetArena(DosState& dos, uint32_t freeBytes);
// 48h: gives 0 and the segment, or DosNotEnoughMemory and the largest free block in `largest`.
uint16_t allocateMemory(DosState& dos, uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
uint16_t freeMemory(DosState& dos, uint16_t segment);
uint16_t resizeMemory(DosState& dos, uint16_t segment, uint16_t paragraphs, uint16_t& largest);
// Free paragraphs in all, and in the largest free block.
uint32_t freeParagraphs(const DosState& dos);
uint16_t largestFreeBlock(const DosState& dos);

}  // namespace pc::detail
