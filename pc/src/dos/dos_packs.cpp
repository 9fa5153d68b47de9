// Archives as folders of the drives they lie in. Each archive entered is a drive on it that
// no drive letter names (dos_archive.cpp), kept open by its path while it is used; the least
// recently used ones are closed to keep the open archives, their descriptors and their
// decoded files within bounds.
#include "dos/dos_packs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "machine.h"

namespace pc::detail {

namespace {

// Files looked at and remembered; past this the record starts afresh.
constexpr size_t ProbeLimit = 65536;
// An ISO 9660 image says so at the start of its first volume descriptor.
constexpr off_t IsoMarkAt = 32769;

DosPacks& packsOf(DosState& dos) {
    if (!dos.packs) dos.packs = std::make_shared<DosPacks>();
    return *dos.packs;
}

// Whether `path` is `folder` or lies below it.
bool within(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// The format the first bytes of a file say it may be, empty for none; `iso` holds the five
// bytes at IsoMarkAt, when the file reaches that far. Compressed streams may hold a tar.
std::string kindOfBytes(const uint8_t* bytes, size_t n, const uint8_t* iso) {
    auto at = [&](size_t offset, std::string_view mark) {
        return n >= offset + mark.size() &&
               std::memcmp(bytes + offset, mark.data(), mark.size()) == 0;
    };
    if (at(0, "PK\x03\x04") || at(0, "PK\x05\x06") || at(0, "PK\x07\x08")) return "ZIP";
    if (at(0, "7z\xBC\xAF\x27\x1C")) return "7Z";
    if (at(0, "Rar!\x1A\x07")) return "RAR";
    if (at(2, "-l") && n >= 7 && (bytes[4] == 'h' || bytes[4] == 'z') && bytes[6] == '-')
        return "LHA";
    if (at(0, "MSCF")) return "CAB";
    if (at(257, "ustar")) return "TAR";
    for (std::string_view mark :
         {std::string_view("\x1F\x8B"), std::string_view("\x1F\x9D"), std::string_view("BZh"),
          std::string_view("\xFD"
                           "7zXZ"),
          std::string_view("\x28\xB5\x2F\xFD"), std::string_view("LZIP"),
          std::string_view("\x04\x22\x4D\x18")}) {
        if (at(0, mark)) return "TAR";
    }
    if (iso != nullptr && std::memcmp(iso, "CD001", 5) == 0) return "ISO";
    return {};
}

void forget(DosPacks& packs, const std::string& path) {
    for (auto it = packs.open.lower_bound(path); it != packs.open.end() && within(it->first, path);)
        it = packs.open.erase(it);
    for (auto it = packs.probes.lower_bound(path);
         it != packs.probes.end() && within(it->first, path);)
        it = packs.probes.erase(it);
}

// The format a host file's first bytes give, looked at once while the file stays the same. A
// file that changed closes what was opened of it.
std::string probeHost(DosState& dos, const DosDrive& drive, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    DosPacks& packs = packsOf(dos);
    PackProbe probe;
    probe.inode = uint64_t(st.st_ino);
    probe.size = int64_t(st.st_size);
    probe.seconds = int64_t(st.st_mtim.tv_sec);
    probe.nanoseconds = int64_t(st.st_mtim.tv_nsec);
    if (auto it = packs.probes.find(path); it != packs.probes.end()) {
        const PackProbe& p = it->second;
        if (p.inode == probe.inode && p.size == probe.size && p.seconds == probe.seconds &&
            p.nanoseconds == probe.nanoseconds)
            return p.kind;
        forget(packs, path);
    }
    int fd = -1;
    if (openRegularBeneath(drive.root, path, fd) == 0) {
        uint8_t head[512];
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        uint8_t iso[5];
        const bool isoRead = ::pread(fd, iso, sizeof iso, IsoMarkAt) == ssize_t(sizeof iso);
        ::close(fd);
        probe.kind = kindOfBytes(head, n > 0 ? size_t(n) : 0, isoRead ? iso : nullptr);
    }
    if (packs.probes.size() >= ProbeLimit) packs.probes.clear();
    packs.probes[path] = probe;
    return probe.kind;
}

// The decoded bytes of a file of an archive, or nullptr when it does not decode.
std::shared_ptr<std::vector<uint8_t>> fileBytes(DosState& dos, ArchiveDrive& archive,
                                                const std::string& folder, const DosEntry& e) {
    ResolvedPath path;
    path.folder = folder;
    path.entry = e;
    DosOpenFile file;
    if (openArchiveFile(dos, archive, path, 0, file) != 0) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    struct stat st {};
    bool ok = !file.readFault && ::fstat(file.fd, &st) == 0;
    if (ok) {
        bytes->resize(size_t(st.st_size));
        ok = ::pread(file.fd, bytes->data(), bytes->size(), 0) == ssize_t(bytes->size());
    }
    ::close(file.fd);
    return ok ? bytes : nullptr;
}

}  // namespace

bool setArchiveFolders(DosState& dos, bool on) {
    const bool was = dos.archiveFolders;
    dos.archiveFolders = on;
    return was;
}

ArchiveDrive* archiveOf(DosState& dos, const DosDrive& drive, const std::string& folder) {
    if (dos.archiveFolders && dos.packs && !dos.packs->open.empty()) {
        std::string at = folder;
        while (at.size() > drive.root.size()) {
            if (auto it = dos.packs->open.find(at); it != dos.packs->open.end()) {
                it->second.lastUse = ++dos.packs->uses;
                return it->second.drive.get();
            }
            const size_t slash = at.rfind('/');
            if (slash == std::string::npos) break;
            at.resize(slash);
        }
    }
    return drive.archive.get();
}

PackFolder* enterPack(DosState& dos, const DosDrive& drive, const std::string& folder,
                      const DosEntry& e) {
    if (!dos.archiveFolders || (e.attributes & DosDirectory)) return nullptr;
    const std::string root = folder + "/" + e.hostName;
    ArchiveDrive* outer = archiveOf(dos, drive, folder);
    DosPacks& packs = packsOf(dos);
    if (outer == nullptr) {
        if (probeHost(dos, drive, root).empty()) return nullptr;
    } else {
        if (!archives::hasArchiveName(e.hostName)) return nullptr;
        auto known = packs.probes.find(root);
        if (known != packs.probes.end() && known->second.kind.empty()) return nullptr;
    }
    if (auto it = packs.open.find(root); it != packs.open.end()) {
        it->second.lastUse = ++packs.uses;
        return &it->second;
    }

    PackFolder pack;
    std::string error;
    const std::string label =
        machine().programName + ": " +
        (root.size() > drive.root.size() ? root.substr(drive.root.size() + 1) : root);
    if (outer == nullptr) {
        pack.kind = packs.probes[root].kind;
        pack.drive = openArchiveDrive(root, label, error);
    } else {
        PackProbe probe;
        probe.size = int64_t(e.size);
        probe.seconds = e.modified;
        if (std::shared_ptr<std::vector<uint8_t>> bytes = fileBytes(dos, *outer, folder, e)) {
            const uint8_t* iso =
                bytes->size() >= size_t(IsoMarkAt) + 5 ? bytes->data() + IsoMarkAt : nullptr;
            probe.kind = kindOfBytes(bytes->data(), bytes->size(), iso);
            pack.sourceBytes = bytes->size();
            if (!probe.kind.empty()) pack.drive = openArchiveDrive(bytes, root, label, error);
        }
        if (pack.drive == nullptr) probe.kind.clear();
        pack.kind = probe.kind;
        if (packs.probes.size() >= ProbeLimit) packs.probes.clear();
        packs.probes[root] = probe;
    }
    ++packs.tablesRead;
    PackProbe& probe = packs.probes[root];
    probe.tableRead = true;
    if (pack.drive == nullptr) {
        probe.kind.clear();
        return nullptr;
    }
    // An archive inside another is held to the bounds of the one it lies in.
    if (outer != nullptr) {
        pack.drive->memoryLimit = outer->memoryLimit;
        pack.drive->entryLimit = outer->entryLimit;
    }
    pack.lastUse = ++packs.uses;
    packs.open[root] = std::move(pack);
    trimPacks(dos, root);
    return &packs.open[root];
}

void markPacks(DosState& dos, const DosDrive& drive, const std::string& folder,
               std::vector<DosEntry>& entries, std::string_view templ) {
    if (!dos.archiveFolders) return;
    const bool inArchive = archiveOf(dos, drive, folder) != nullptr;
    DosPacks& packs = packsOf(dos);
    for (DosEntry& e : entries) {
        if ((e.attributes & DosDirectory) || (!templ.empty() && !matchesTemplate(templ, e.dosName)))
            continue;
        // An archive whose table was read once is known by its probe: a folder listed again
        // opens none of its archives.
        const std::string path = folder + "/" + e.hostName;
        bool pack = false;
        if (!inArchive) probeHost(dos, drive, path);
        auto known = packs.probes.find(path);
        if (known != packs.probes.end() && known->second.tableRead)
            pack = !known->second.kind.empty();
        else if (inArchive || (known != packs.probes.end() && !known->second.kind.empty()))
            pack = enterPack(dos, drive, folder, e) != nullptr;
        if (!pack) continue;
        e.attributes = uint8_t((e.attributes & DosHidden) | DosDirectory | DosReadOnly);
        e.size = 0;
    }
}

void trimPacks(DosState& dos, const std::string& keep) {
    if (!dos.packs) return;
    auto& open = dos.packs->open;
    for (;;) {
        uint64_t bytes = 0;
        size_t files = 0;
        for (const auto& [root, pack] : open) {
            bytes += pack.drive->decodedBytes + pack.sourceBytes;
            files += pack.drive->decoded.size();
        }
        if (open.size() <= PackLimit && bytes <= ArchiveMemoryLimit && files <= PackFileLimit)
            return;
        auto oldest = open.end();
        for (auto it = open.begin(); it != open.end(); ++it) {
            if (it->first == keep || within(keep, it->first)) continue;
            if (oldest == open.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        if (oldest == open.end()) return;
        open.erase(oldest);
    }
}

uint16_t describeFolder(DosState& dos, std::string_view path, FolderFacts& out) {
    std::string asFolder(path.empty() ? "." : path);
    if (asFolder.back() != '\\' && asFolder.back() != '/') asFolder += '\\';
    const ResolvedPath r = resolvePath(dos, asFolder);
    if (r.error != 0) return r.error;
    const DosDrive& drive = dos.drives[r.drive];
    out = FolderFacts{};
    if (dos.packs) {
        if (auto it = dos.packs->open.find(r.folder); it != dos.packs->open.end()) {
            out.kind = it->second.kind;
            for (const archives::Entry& e : it->second.drive->archive->entries())
                ++(e.folder ? out.folders : out.files);
            return 0;
        }
    }
    out.kind = "DIR";
    for (const DosEntry& e : driveFolder(dos, drive, r.folder))
        ++((e.attributes & DosDirectory) ? out.folders : out.files);
    return 0;
}

}  // namespace pc::detail
