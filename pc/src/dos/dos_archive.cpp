// Drives on archives. The archive's table is read once, when the drive is mounted, and each
// folder gets its DOS names then; a file is decoded at its first open into a sealed memory
// file, which every handle of it shares.
#include "dos/dos_archive.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "dos/dos_fs.h"
#include "pc/host/printable.h"

namespace pc::detail {

namespace {

using archives::ReadStatus;

// A sealed memory file holding `bytes`; -1 when the host gives none.
int memoryFile(const std::vector<uint8_t>& bytes) {
    const int fd = ::memfd_create("archive-entry", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ::close(fd);
            return -1;
        }
        done += size_t(w);
    }
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

uint64_t inodeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? uint64_t(st.st_ino) : 0;
}

// Whether a handle of the program holds the decoded file.
bool inUse(const DosState& dos, const ArchiveDrive::Decoded& d) {
    for (int h = DosFirstFileHandle; h < DosHandleCount; ++h) {
        const int fd = dos.files[h].fd;
        if (fd >= 0 && inodeOf(fd) == d.inode) return true;
    }
    return false;
}

// Drops decoded files no handle holds, the least recently opened first, until `size` more
// bytes fit under the limit. False when they do not fit even so.
bool makeRoom(const DosState& dos, ArchiveDrive& drive, uint64_t size) {
    while (drive.decodedBytes + size > drive.memoryLimit) {
        auto oldest = drive.decoded.end();
        for (auto it = drive.decoded.begin(); it != drive.decoded.end(); ++it) {
            if (it->second.fd < 0 || inUse(dos, it->second)) continue;
            if (oldest == drive.decoded.end() || it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        if (oldest == drive.decoded.end()) return false;
        ::close(oldest->second.fd);
        drive.decodedBytes -= oldest->second.size;
        drive.decoded.erase(oldest);
    }
    return true;
}

// Keeps a decoded file; false when there is no room or no memory for it.
bool keep(const DosState& dos, ArchiveDrive& drive, int entry, const std::vector<uint8_t>& bytes,
          uint64_t lastUse) {
    if (!makeRoom(dos, drive, bytes.size())) return false;
    ArchiveDrive::Decoded d;
    d.fd = memoryFile(bytes);
    if (d.fd < 0) return false;
    d.size = bytes.size();
    d.inode = inodeOf(d.fd);
    d.lastUse = lastUse;
    drive.decodedBytes += d.size;
    drive.decoded[entry] = d;
    return true;
}

void report(ArchiveDrive& drive, int entry, const std::string& what) {
    if (!drive.reported.insert(entry).second) return;
    const std::string line = drive.label + ": " + drive.archive->path(entry) + ": " + what;
    std::fprintf(stderr, "%s\n", printable(line).c_str());
}

// Decodes the small files of `entry`'s folder that lie before it in the archive (or after
// it), in the archive's order, and keeps them as the least recently used. A program that
// opens one file of a folder mostly opens them all (the browser reads each one's SAUCE
// record); opened in an order other than the archive's, each would take the reader back to
// the archive's start.
void readAhead(const DosState& dos, ArchiveDrive& drive, int entry, bool before,
               const archives::Archive::PassedFile& passed,
               const archives::Archive::WantedFile& wanted) {
    archives::Archive& a = *drive.archive;
    const archives::Entry& opened = a.entries()[size_t(entry)];
    std::vector<int> files;
    uint64_t bytes = 0;
    for (int sibling : a.children(opened.parent)) {
        const archives::Entry& e = a.entries()[size_t(sibling)];
        if (e.folder || e.encrypted || drive.decoded.count(sibling) != 0 ||
            e.size > ReadAheadFileLimit || bytes + e.size > drive.memoryLimit / 4 ||
            (before ? e.position >= opened.position : e.position <= opened.position))
            continue;
        bytes += e.size;
        files.push_back(sibling);
    }
    std::sort(files.begin(), files.end(), [&a](int x, int y) {
        return a.entries()[size_t(x)].position < a.entries()[size_t(y)].position;
    });
    for (int file : files) {
        if (drive.decoded.count(file) != 0) continue;  // passed on the way
        std::vector<uint8_t> data;
        std::string reason;
        drive.readAt = a.entries()[size_t(file)].position;
        // A failure is left for the file's own open to find and report.
        if (a.read(file, data, reason, std::min(drive.entryLimit, ReadAheadFileLimit), passed,
                   wanted) == ReadStatus::Ok)
            keep(dos, drive, file, data, 0);
    }
}

// The decoded file of an entry, decoding it when it is not kept. A failure for want of room
// is not kept: the entry may fit once other files are closed.
ArchiveDrive::Decoded decode(const DosState& dos, ArchiveDrive& drive, int entry) {
    auto it = drive.decoded.find(entry);
    if (it != drive.decoded.end()) {
        it->second.lastUse = ++drive.uses;
        return it->second;
    }
    const ArchiveDrive::Decoded noRoom{ReadStatus::TooLarge};

    std::vector<uint8_t> bytes;
    std::string reason;
    ArchiveDrive::Decoded d;
    // Small files passed on the way are kept, as the least recently used, while they fit
    // without dropping any: the browser opens them all, in the order of their DOS names, and
    // going back to one not kept reads the archive again from its start.
    const archives::Archive::WantedFile wanted = [&](int other) {
        const uint64_t size = drive.archive->entries()[size_t(other)].size;
        return drive.decoded.count(other) == 0 && size <= ReadAheadFileLimit &&
               drive.decodedBytes + size <= drive.memoryLimit;
    };
    const archives::Archive::PassedFile passed = [&](int other, std::vector<uint8_t>& data) {
        if (drive.decoded.count(other) == 0) keep(dos, drive, other, data, 0);
    };
    const int position = drive.archive->entries()[size_t(entry)].position;
    const bool behind = position < drive.readAt;
    if (behind) readAhead(dos, drive, entry, true, passed, wanted);
    drive.readAt = position;
    d.status = drive.archive->read(entry, bytes, reason, drive.entryLimit, passed, wanted);
    if (behind) readAhead(dos, drive, entry, false, passed, wanted);
    switch (d.status) {
        case ReadStatus::Ok:
            if (!keep(dos, drive, entry, bytes, ++drive.uses)) {
                report(drive, entry,
                       "not opened: no room left in the " +
                           std::to_string(drive.memoryLimit >> 20) +
                           " MB kept for the archive's files");
                return noRoom;
            }
            return drive.decoded[entry];
        case ReadStatus::Damaged:
            report(drive, entry, "damaged, reads fail (" + reason + ")");
            break;
        case ReadStatus::Undecodable:
            report(drive, entry, "cannot be decoded (" + reason + ")");
            break;
        case ReadStatus::Encrypted:
            report(drive, entry, "encrypted, cannot be opened");
            break;
        case ReadStatus::TooLarge:
            report(drive, entry, "not opened: " + reason);
            break;
    }
    d.lastUse = ++drive.uses;
    return drive.decoded.emplace(entry, d).first->second;
}

}  // namespace

ArchiveDrive::~ArchiveDrive() {
    for (auto& [entry, d] : decoded) {
        if (d.fd >= 0) ::close(d.fd);
    }
}

std::shared_ptr<ArchiveDrive> openArchiveDrive(const std::string& hostPath,
                                               const std::string& label, std::string& error) {
    std::unique_ptr<archives::Archive> archive = archives::Archive::open(hostPath, error);
    if (archive == nullptr) return nullptr;
    return archiveDriveOf(std::move(archive), hostPath, label);
}

std::shared_ptr<ArchiveDrive> openArchiveDrive(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                               const std::string& root, const std::string& label,
                                               std::string& error) {
    std::unique_ptr<archives::Archive> archive = archives::Archive::open(std::move(bytes), error);
    if (archive == nullptr) return nullptr;
    return archiveDriveOf(std::move(archive), root, label);
}

std::shared_ptr<ArchiveDrive> archiveDriveOf(std::unique_ptr<archives::Archive> archive,
                                             const std::string& hostPath,
                                             const std::string& label) {
    auto drive = std::make_shared<ArchiveDrive>();
    drive->archive = std::move(archive);
    size_t end = hostPath.size();
    while (end > 1 && hostPath[end - 1] == '/') --end;
    drive->root = hostPath.substr(0, end);
    drive->label = label;
    const archives::Archive& a = *drive->archive;
    if (!a.broken().empty()) {
        const std::string line = label + ": the archive breaks off after " +
                                 std::to_string(a.entries().size()) + " entries (" + a.broken() +
                                 ")";
        std::fprintf(stderr, "%s\n", printable(line).c_str());
    }
    for (int folder = -1; folder < int(a.entries().size()); ++folder) {
        if (folder >= 0 && !a.entries()[size_t(folder)].folder) continue;
        const std::string path = folder < 0 ? drive->root : drive->root + "/" + a.path(folder);
        std::vector<DosEntry> entries;
        for (int child : a.children(folder)) {
            const archives::Entry& e = a.entries()[size_t(child)];
            DosEntry entry;
            entry.hostName = e.name;
            entry.attributes = e.folder ? DosDirectory : DosArchive;
            if (e.name[0] == '.') entry.attributes |= DosHidden;
            entry.size = e.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(e.size);
            entry.modified = e.modified;
            entries.push_back(std::move(entry));
            if (!e.folder) drive->files.emplace(path + "/" + e.name, child);
        }
        assignDosNames(entries);
        drive->folders.emplace(path, std::move(entries));
    }
    return drive;
}

void mountArchive(DosState& dos, int drive, std::shared_ptr<ArchiveDrive> archive) {
    DosDrive& d = dos.drives[drive];
    d.mounted = true;
    d.root = archive->root;
    d.cwd.clear();
    d.archive = std::move(archive);
}

const std::vector<DosEntry>& archiveFolder(const ArchiveDrive& drive, const std::string& folder) {
    static const std::vector<DosEntry> none;
    auto it = drive.folders.find(folder);
    return it == drive.folders.end() ? none : it->second;
}

uint16_t openArchiveFile(DosState& dos, ArchiveDrive& drive, const ResolvedPath& path,
                         uint8_t access, DosOpenFile& file) {
    if (access != 0) return DosWriteProtected;
    const std::string target = path.folder + "/" + path.entry.hostName;
    auto it = drive.files.find(target);
    if (it == drive.files.end()) return DosFileNotFound;
    const ArchiveDrive::Decoded d = decode(dos, drive, it->second);
    int fd = -1;
    switch (d.status) {
        case ReadStatus::Ok:
            fd = ::fcntl(d.fd, F_DUPFD_CLOEXEC, 0);
            // An archive that does not say a file's size: the listing learns it now.
            if (path.entry.size != d.size) {
                for (DosEntry& e : drive.folders[path.folder]) {
                    if (e.hostName == path.entry.hostName) e.size = uint32_t(d.size);
                }
            }
            break;
        case ReadStatus::Damaged:
            // The file opens as one on a disk with a bad sector would; its reads fail.
            fd = memoryFile({});
            file.readFault = true;
            break;
        case ReadStatus::Undecodable:
        case ReadStatus::Encrypted:
            return DosAccessDenied;
        case ReadStatus::TooLarge:
            return DosNotEnoughMemory;
    }
    if (fd < 0) {
        file.readFault = false;
        return DosNotEnoughMemory;
    }
    file.fd = fd;
    file.canRead = true;
    file.target = target;
    return 0;
}

}  // namespace pc::detail
