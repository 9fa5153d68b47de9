// DOS paths inside the mounts of the drives, and the current drive and folders.
#include <sys/stat.h>

#include <ctime>

#include "dos/dos_fs.h"
#include "dos/dos_packs.h"

namespace pc::detail {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The entry a name given by a program names: the host name spelt exactly so when there is one
// (of two names that differ in case only, the one the program spelt), else the entry of its DOS
// form.
const DosEntry* findEntry(const std::vector<DosEntry>& entries, std::string_view given) {
    if (fitsShortName(given)) {
        for (const DosEntry& e : entries)
            if (e.hostName == given) return &e;
    }
    const std::string dosName = dosFormOfName(given);
    for (const DosEntry& e : entries)
        if (e.dosName == dosName) return &e;
    return nullptr;
}

constexpr size_t CacheLimit = 256;
// A folder whose time stamp is younger than this may still change within the same tick of
// the file system's clock (two seconds on FAT), so its time stamp proves nothing yet.
constexpr int64_t FreshSeconds = 3;

}  // namespace

const std::vector<DosEntry>& folderNames(DosState& dos, const std::string& mountRoot,
                                         const std::string& hostFolder, std::string_view wanted) {
    struct stat st {};
    const bool exists = ::stat(hostFolder.c_str(), &st) == 0;
    auto it = dos.folderCache.find(hostFolder);
    if (it != dos.folderCache.end()) {
        const DosState::CachedFolder& c = it->second;
        const bool unchanged = exists && c.root == mountRoot && c.device == uint64_t(st.st_dev) &&
                               c.inode == uint64_t(st.st_ino) &&
                               c.seconds == int64_t(st.st_mtim.tv_sec) &&
                               c.nanoseconds == int64_t(st.st_mtim.tv_nsec);
        // A listing too young to be trusted still answers for the names it holds: what may
        // have come since is missing from it, and a name it lacks lists the folder again. So
        // a folder that just changed is listed once for a run of opens, not once an open.
        if (unchanged &&
            (c.trusted || (!wanted.empty() && findEntry(c.entries, wanted) != nullptr))) {
            return c.entries;
        }
    } else {
        if (dos.folderCache.size() >= CacheLimit) dos.folderCache.clear();
        it = dos.folderCache.emplace(hostFolder, DosState::CachedFolder{}).first;
    }
    DosState::CachedFolder& c = it->second;
    c.root = mountRoot;
    c.entries = listFolder(mountRoot, hostFolder, false, &dos.aliases[hostFolder]);
    ++dos.folderListings;
    c.device = uint64_t(st.st_dev);
    c.inode = uint64_t(st.st_ino);
    c.seconds = int64_t(st.st_mtim.tv_sec);
    c.nanoseconds = int64_t(st.st_mtim.tv_nsec);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    c.trusted = exists && c.seconds + FreshSeconds < int64_t(now.tv_sec);
    return c.entries;
}

const std::vector<DosEntry>& driveFolder(DosState& dos, const DosDrive& drive,
                                         const std::string& folder, std::string_view wanted) {
    if (ArchiveDrive* archive = archiveOf(dos, drive, folder))
        return archiveFolder(*archive, folder);
    return folderNames(dos, drive.root, folder, wanted);
}

std::string hostFolder(DosState& dos, const DosDrive& drive, std::vector<std::string>& parts) {
    std::string host = drive.root;
    for (std::string& part : parts) {
        const std::vector<DosEntry>& entries = driveFolder(dos, drive, host, part);
        const DosEntry* found = findEntry(entries, part);
        if (found == nullptr) return {};
        const DosEntry e = *found;
        if (!(e.attributes & DosDirectory) && enterPack(dos, drive, host, e) == nullptr) return {};
        host += "/" + e.hostName;
        part = e.dosName;
    }
    return host;
}

ResolvedPath resolvePath(DosState& dos, std::string_view path) {
    ResolvedPath out;
    out.drive = dos.currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = path[0];
        if (letter >= 'a' && letter <= 'z') {
            out.drive = letter - 'a';
        } else if (letter >= 'A' && letter <= 'Z') {
            out.drive = letter - 'A';
        } else {
            out.error = DosPathNotFound;
            return out;
        }
        path.remove_prefix(2);
    }
    const DosDrive& drive = dos.drives[out.drive];
    if (!drive.mounted) {
        out.error = DosPathNotFound;
        return out;
    }
    std::vector<std::string> parts;
    if (path.empty() || !isSeparator(path.front())) parts = drive.cwd;

    // Split into parts; the last one is the name, the ones before it folders.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) pieces.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    const bool endsWithSeparator = !path.empty() && isSeparator(path.back());
    std::string last;
    if (!pieces.empty() && !endsWithSeparator) {
        last = std::string(pieces.back());
        pieces.pop_back();
    }
    for (std::string_view piece : pieces) {
        if (piece == ".") continue;
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::string(piece));
    }
    if (last == ".") {
        last.clear();
    } else if (last == "..") {
        if (!parts.empty()) parts.pop_back();
        last.clear();
    }
    out.folder = hostFolder(dos, drive, parts);
    if (out.folder.empty()) {
        out.error = DosPathNotFound;
        return out;
    }
    out.folderParts = std::move(parts);
    if (last.empty()) return out;
    out.name = dosFormOfName(last);
    const std::vector<DosEntry>& entries = driveFolder(dos, drive, out.folder, last);
    if (const DosEntry* e = findEntry(entries, last)) {
        out.name = e->dosName;
        out.found = true;
        out.entry = *e;
        if (archiveOf(dos, drive, out.folder) == nullptr) fillDetails(out.folder, out.entry);
        if (!(out.entry.attributes & DosDirectory)) {
            std::vector<DosEntry> one{out.entry};
            markPacks(dos, drive, out.folder, one);
            out.entry = one[0];
        }
    }
    return out;
}

void mountDrive(DosState& dos, int drive, const std::string& hostRoot) {
    DosDrive& d = dos.drives[drive];
    d.mounted = true;
    size_t end = hostRoot.size();
    while (end > 1 && hostRoot[end - 1] == '/') --end;
    d.root = end == 0 ? std::string(".") : hostRoot.substr(0, end);
    d.cwd.clear();
    d.archive.reset();
}

uint16_t changeFolder(DosState& dos, std::string_view path) {
    ResolvedPath r = resolvePath(dos, path);
    if (r.error != 0) return r.error;
    if (!r.name.empty()) {
        if (!r.found || !(r.entry.attributes & DosDirectory)) return DosPathNotFound;
        r.folderParts.push_back(r.entry.dosName);
    }
    dos.drives[r.drive].cwd = std::move(r.folderParts);
    return 0;
}

uint16_t currentFolder(const DosState& dos, int drive, std::string& out) {
    const int index = drive == 0 ? dos.currentDrive : drive - 1;
    if (index < 0 || index >= 26 || !dos.drives[index].mounted) return DosInvalidDrive;
    out.clear();
    for (const std::string& part : dos.drives[index].cwd) {
        if (!out.empty()) out += '\\';
        out += part;
    }
    return 0;
}

}  // namespace pc::detail
