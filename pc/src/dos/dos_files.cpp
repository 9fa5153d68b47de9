// DOS file handles over host files, and find first / find next.
//
// A file opened for writing is written to a temporary file beside it (a copy of it when it is
// opened rather than created) that replaces it only at the close, so that a failure or an end
// in the middle never leaves a half-written file in place of the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "dos/dos_fs.h"
#include "dos/dos_packs.h"

namespace pc::detail {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t NegativePosition = 0x80000000u;

DosOpenFile* fileOf(DosState& dos, uint16_t handle) {
    if (handle < DosFirstFileHandle || handle >= DosHandleCount) return nullptr;
    DosOpenFile& f = dos.files[handle];
    return f.fd >= 0 ? &f : nullptr;
}

int freeHandle(const DosState& dos) {
    for (int h = DosFirstFileHandle; h < DosHandleCount; ++h) {
        if (dos.files[h].fd < 0) return h;
    }
    return -1;
}

bool validNewName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("*?\"<>|+=;,[] ") == std::string::npos;
}

bool copyInto(int from, int to) {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

// The path DOS shows for an entry of a resolved folder.
std::string dosPathOf(const ResolvedPath& r, const std::string& dosName) {
    std::string path = std::string(1, char('A' + r.drive)) + ":";
    for (const std::string& part : r.folderParts) path += "\\" + part;
    return path + "\\" + dosName;
}

// Takes handle h for a file just opened.
void place(DosState& dos, int h, DosOpenFile f) {
    f.openedAt = ++dos.openChanges;
    dos.files[h] = std::move(f);
}

// Commits or drops a written file; gives 0 or a DOS error.
uint16_t finish(DosState& dos, DosOpenFile& f) {
    ++dos.openChanges;
    uint16_t error = 0;
    if (!f.temporary.empty()) {
        bool ok = !f.failed && ::fsync(f.fd) == 0 && ::fchmod(f.fd, f.mode) == 0;
        ::close(f.fd);
        if (ok)
            ok = ::renameat(f.folderFd, f.temporary.c_str(), f.folderFd, f.targetName.c_str()) == 0;
        if (!ok) {
            ::unlinkat(f.folderFd, f.temporary.c_str(), 0);
            error = DosAccessDenied;
        }
        ::close(f.folderFd);
    } else {
        ::close(f.fd);
    }
    f = DosOpenFile{};
    return error;
}

// Starts the write of a file: a temporary file beside its target. Gives 0 or a DOS error.
uint16_t startWrite(const DosState& dos, const ResolvedPath& r, const std::string& name,
                    DosOpenFile& f) {
    WriteTarget target;
    const uint16_t error = writeTarget(dos.drives[r.drive].root, r.folder, name, target);
    if (error != 0) return error;
    f.fd = makeTemporary(target.folderFd, f.temporary);
    if (f.fd < 0) {
        ::close(target.folderFd);
        return DosAccessDenied;
    }
    f.folderFd = target.folderFd;
    f.targetName = target.name;
    f.target = target.hostPath;
    f.mode = target.mode;
    return 0;
}

// Drops a write that has not started (no handle has it).
void dropWrite(DosOpenFile& f) {
    ::close(f.fd);
    ::unlinkat(f.folderFd, f.temporary.c_str(), 0);
    ::close(f.folderFd);
}

// DOS date and time words of a host time.
void dosTime(int64_t seconds, uint16_t& time, uint16_t& date) {
    const time_t t = time_t(seconds);
    struct tm tmv {};
    ::localtime_r(&t, &tmv);
    int year = tmv.tm_year + 1900;
    if (year < 1980) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    if (year > 2107) year = 2107;
    time = uint16_t((tmv.tm_hour << 11) | (tmv.tm_min << 5) | (tmv.tm_sec / 2));
    date = uint16_t(((year - 1980) << 9) | ((tmv.tm_mon + 1) << 5) | tmv.tm_mday);
}

// The search state in the DTA's first 21 bytes:
//   00h drive + 1, 01h template (11), 0Ch attributes, 0Dh next entry (word),
//   0Fh search folder (word), 11h "PCfd"
constexpr char SearchMark[4] = {'P', 'C', 'f', 'd'};

uint16_t fillNext(DosState& dos, uint8_t* dta) {
    if (std::memcmp(dta + 0x11, SearchMark, 4) != 0) return DosNoMoreFiles;
    const uint16_t folderIndex = uint16_t(dta[0x0F] | (dta[0x10] << 8));
    if (folderIndex >= dos.searchFolders.size()) return DosNoMoreFiles;
    const DosState::SearchFolder& folder = dos.searchFolders[folderIndex];
    const std::string templ(reinterpret_cast<const char*>(dta + 1), 11);
    const uint8_t wanted = dta[0x0C];
    uint16_t next = uint16_t(dta[0x0D] | (dta[0x0E] << 8));

    // "." and ".." come first in folders other than the root, as on DOS.
    const uint16_t dots = folder.isRoot ? 0 : 2;
    for (; next < folder.entries.size() + dots; ++next) {
        DosEntry dotEntry;
        const DosEntry* e = nullptr;
        if (next < dots) {
            dotEntry.dosName = next == 0 ? "." : "..";
            dotEntry.attributes = DosDirectory;
            e = &dotEntry;
        } else {
            e = &folder.entries[next - dots];
        }
        // Read-only and archive never keep an entry out; hidden, system and folders only
        // come when asked for.
        if (e->attributes & ~wanted & (DosHidden | DosSystem | DosDirectory)) continue;
        if (!matchesTemplate(templ, e->dosName)) continue;
        if (next < dots) {
            struct stat st {};
            if (::stat(folder.hostPath.c_str(), &st) == 0) dotEntry.modified = st.st_mtime;
        }
        uint16_t time = 0, date = 0;
        dosTime(e->modified, time, date);
        dta[0x15] = e->attributes;
        dta[0x16] = uint8_t(time);
        dta[0x17] = uint8_t(time >> 8);
        dta[0x18] = uint8_t(date);
        dta[0x19] = uint8_t(date >> 8);
        for (int i = 0; i < 4; ++i) dta[0x1A + i] = uint8_t(e->size >> (8 * i));
        std::memset(dta + 0x1E, 0, 13);
        std::memcpy(dta + 0x1E, e->dosName.data(), std::min<size_t>(e->dosName.size(), 12));
        ++next;
        dta[0x0D] = uint8_t(next);
        dta[0x0E] = uint8_t(next >> 8);
        return 0;
    }
    dta[0x0D] = uint8_t(next);
    dta[0x0E] = uint8_t(next >> 8);
    return DosNoMoreFiles;
}

}  // namespace

uint16_t openFile(DosState& dos, std::string_view path, uint8_t accessMode, uint16_t& handle) {
    const uint8_t access = accessMode & 7;
    if (access > 2) return DosInvalidAccess;
    const ResolvedPath r = resolvePath(dos, path);
    if (r.error != 0) return r.error;
    if (r.name.empty()) return DosFileNotFound;
    if (!r.found) return DosFileNotFound;
    if (r.entry.attributes & DosDirectory) return DosAccessDenied;
    if (access != 0 && (r.entry.attributes & DosReadOnly)) return DosAccessDenied;
    const int h = freeHandle(dos);
    if (h < 0) return DosTooManyOpenFiles;

    DosOpenFile f;
    f.dosPath = dosPathOf(r, r.entry.dosName);
    if (ArchiveDrive* archive = archiveOf(dos, dos.drives[r.drive], r.folder)) {
        const uint16_t error = openArchiveFile(dos, *archive, r, access, f);
        if (error != 0) return error;
        trimPacks(dos, archive->root);
        place(dos, h, std::move(f));
        handle = uint16_t(h);
        return 0;
    }
    f.target = r.folder + "/" + r.entry.hostName;
    f.canRead = access != 1;
    f.canWrite = access != 0;
    // Opened now, beneath the drive's folder: its folders may have changed since the listing.
    int fd = -1;
    const uint16_t error = openRegularBeneath(dos.drives[r.drive].root, f.target, fd);
    if (error != 0) return error;
    if (!f.canWrite) {
        f.fd = fd;
    } else {
        const uint16_t started = startWrite(dos, r, r.entry.hostName, f);
        const bool copied = started == 0 && copyInto(fd, f.fd);
        ::close(fd);
        if (!copied) {
            if (started == 0) dropWrite(f);
            return started != 0 ? started : uint16_t(DosAccessDenied);
        }
    }
    place(dos, h, std::move(f));
    handle = uint16_t(h);
    return 0;
}

uint16_t createFile(DosState& dos, std::string_view path, uint16_t& handle) {
    const ResolvedPath r = resolvePath(dos, path);
    if (r.error != 0) return r.error;
    if (archiveOf(dos, dos.drives[r.drive], r.folder) != nullptr) return DosWriteProtected;
    if (!validNewName(r.name)) return DosPathNotFound;
    if (r.found && (r.entry.attributes & (DosDirectory | DosReadOnly))) return DosAccessDenied;
    const int h = freeHandle(dos);
    if (h < 0) return DosTooManyOpenFiles;
    // A drive's root folder (the program's own folder) is made on the first write to it.
    if (r.folderParts.empty()) {
        std::error_code ec;
        fs::create_directories(r.folder, ec);
    }
    DosOpenFile f;
    f.dosPath = dosPathOf(r, r.found ? r.entry.dosName : r.name);
    f.canRead = true;
    f.canWrite = true;
    const uint16_t error = startWrite(dos, r, r.found ? r.entry.hostName : r.name, f);
    if (error != 0) return error;
    place(dos, h, std::move(f));
    handle = uint16_t(h);
    return 0;
}

uint16_t closeFile(DosState& dos, uint16_t handle) {
    if (handle < DosFirstFileHandle) return 0;  // the standard devices: nothing to close
    DosOpenFile* f = fileOf(dos, handle);
    if (f == nullptr) return DosInvalidHandle;
    return finish(dos, *f);
}

void closeAllFiles(DosState& dos) {
    for (int h = DosFirstFileHandle; h < DosHandleCount; ++h) {
        if (dos.files[h].fd >= 0) finish(dos, dos.files[h]);
    }
}

uint16_t readFile(DosState& dos, uint16_t handle, uint8_t* dst, uint16_t n, uint16_t& count) {
    count = 0;
    if (handle < DosFirstFileHandle) return 0;  // devices: nothing
    DosOpenFile* f = fileOf(dos, handle);
    if (f == nullptr) return DosInvalidHandle;
    if (!f->canRead) return DosAccessDenied;
    if (f->readFault) return DosReadFault;
    if (n == 0) return 0;
    if (f->position >= NegativePosition) return DosAccessDenied;
    for (;;) {
        const ssize_t got = ::pread(f->fd, dst, n, off_t(f->position));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return DosAccessDenied;
        count = uint16_t(got);
        f->position += uint32_t(got);
        return 0;
    }
}

uint16_t writeFile(DosState& dos, uint16_t handle, const uint8_t* src, uint16_t n,
                   uint16_t& count) {
    count = 0;
    DosOpenFile* f = fileOf(dos, handle);
    if (f == nullptr) return DosInvalidHandle;
    if (!f->canWrite) return DosAccessDenied;
    if (f->position >= NegativePosition) return DosAccessDenied;
    if (n == 0) {
        if (::ftruncate(f->fd, off_t(f->position)) != 0) {
            f->failed = true;
            return DosAccessDenied;
        }
        return 0;
    }
    while (count < n) {
        const ssize_t w = ::pwrite(f->fd, src + count, n - count, off_t(f->position));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A full disk: DOS reports the short count; the file is not committed at the close.
            f->failed = true;
            break;
        }
        count = uint16_t(count + w);
        f->position += uint32_t(w);
    }
    return 0;
}

uint16_t seekFile(DosState& dos, uint16_t handle, uint8_t origin, int32_t offset,
                  uint32_t& position) {
    DosOpenFile* f = fileOf(dos, handle);
    if (f == nullptr) return DosInvalidHandle;
    int64_t base = 0;
    if (origin == 1) {
        base = f->position;
    } else if (origin == 2) {
        struct stat st {};
        if (::fstat(f->fd, &st) != 0) return DosAccessDenied;
        base = st.st_size;
    } else if (origin != 0) {
        return DosInvalidFunction;
    }
    // A position before the start is taken, as DOS takes it; reading or writing there fails.
    f->position = uint32_t(base + offset);
    position = f->position;
    return 0;
}

uint16_t findFirst(DosState& dos, std::string_view mask, uint8_t attributes, uint8_t* dta) {
    const ResolvedPath r = resolvePath(dos, mask);
    if (r.error != 0) return r.error;
    const std::string name = r.name.empty() ? "*.*" : r.name;
    size_t index = 0;
    while (index < dos.searchFolders.size() && dos.searchFolders[index].hostPath != r.folder) {
        ++index;
    }
    if (index == dos.searchFolders.size()) dos.searchFolders.push_back({r.folder, false, {}});
    DosState::SearchFolder& folder = dos.searchFolders[index];
    folder.isRoot = r.folderParts.empty();
    const DosDrive& drive = dos.drives[r.drive];
    const std::string templ = searchTemplate(name);
    // A name without wildcards that resolving the path found no entry for matches nothing:
    // the folder is not listed again, with the details of each entry, to learn that.
    const bool nothingMatches = !r.found && fitsShortName(r.name);
    if (!nothingMatches) {
        const ArchiveDrive* archive = archiveOf(dos, drive, r.folder);
        folder.entries = archive ? archiveFolder(*archive, r.folder)
                                 : listFolder(drive.root, r.folder, true, &dos.aliases[r.folder]);
        markPacks(dos, drive, r.folder, folder.entries, templ);
    }

    std::memset(dta, 0, 0x15);
    dta[0] = uint8_t(r.drive + 1);
    std::memcpy(dta + 1, templ.data(), 11);
    dta[0x0C] = attributes;
    dta[0x0F] = uint8_t(index);
    dta[0x10] = uint8_t(index >> 8);
    std::memcpy(dta + 0x11, SearchMark, 4);
    if (nothingMatches) {
        // The search stands at the end of the folder's entries, as one that found nothing.
        const size_t end = folder.entries.size() + (folder.isRoot ? 0 : 2);
        dta[0x0D] = uint8_t(end);
        dta[0x0E] = uint8_t(end >> 8);
        return DosNoMoreFiles;
    }
    return fillNext(dos, dta);
}

uint16_t findNext(DosState& dos, uint8_t* dta) {
    return fillNext(dos, dta);
}

}  // namespace pc::detail
