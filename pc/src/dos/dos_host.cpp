// Host files beneath a drive's folder, found at the moment of use by a walk that opens one
// folder after the other without following links, and follows each link it meets only while
// it stays beneath the folder. A folder swapped for a link after a listing cannot lead a program
// out of its drive, and a link inside the drive (relative or absolute) works as it would.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <random>
#include <vector>

#include "dos/dos_fs.h"

namespace pc::detail {

namespace {

constexpr int MaxLinks = 40;  // as the kernel allows in one path

// Keeps errno across the closing of a descriptor.
void closeKeepingError(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

std::string procPath(int fd) {
    char path[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void splitInto(const std::string& path, std::deque<std::string>& parts) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (i > start) pieces.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.insert(parts.begin(), pieces.begin(), pieces.end());
}

// The length of `folder` when `path` lies in it (or is it), else 0; `folder` is an absolute path.
size_t prefixLength(const std::string& path, const std::string& folder) {
    if (folder.empty() || folder[0] != '/' || path.compare(0, folder.size(), folder) != 0) return 0;
    if (path.size() > folder.size() && path[folder.size()] != '/' && folder != "/") return 0;
    return folder.size();
}

// The folders from the drive's root down to where the walk stands.
struct Walk {
    std::vector<int> folders;
    ~Walk() {
        for (int fd : folders) ::close(fd);
    }
    int current() const { return folders.back(); }
    // The folder the walk stands in, handed to the caller.
    int release() {
        const int fd = folders.back();
        folders.pop_back();
        return fd;
    }
    void backToRoot() {
        while (folders.size() > 1) {
            ::close(folders.back());
            folders.pop_back();
        }
    }
};

// The last entry of a path, reached beneath its drive's root: the folder it is in, its name
// there (never a link) and its state.
struct Entry {
    int folderFd = -1;  // owned by the caller
    std::string name;   // empty: the path names the root itself
    bool exists = false;
    bool throughLink = false;  // a link was followed to reach it
    struct stat st {};
};

// Walks `relative` below `root`. Gives 0 or an errno value: EXDEV for a path that would leave
// the root, ELOOP for too many links.
int findBeneath(const std::string& root, const std::string& relative, Entry& out) {
    const int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return errno;
    Walk walk;
    walk.folders.push_back(rootFd);
    std::string rootPath;  // the root's own path, looked up at the first absolute link
    std::deque<std::string> parts;
    splitInto(relative, parts);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = parts.front();
        parts.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (walk.folders.size() == 1) return EXDEV;
            ::close(walk.folders.back());
            walk.folders.pop_back();
            continue;
        }
        const int fd = ::openat(walk.current(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int error = errno;
            if (fd >= 0) ::close(fd);
            if (error != ENOENT || !parts.empty()) return error;
            out.folderFd = walk.release();
            out.name = part;
            out.exists = false;
            out.throughLink = links > 0;
            return 0;
        }
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(fd, "", target, sizeof target - 1);
            ::close(fd);
            if (n <= 0) return EACCES;
            if (++links > MaxLinks) return ELOOP;
            std::string to(target, size_t(n));
            if (to[0] == '/') {
                // An absolute link stays beneath when it goes through the root by its own path
                // or by the path the drive was given.
                if (rootPath.empty()) rootPath = procPath(walk.folders.front());
                const size_t inside = std::max(prefixLength(to, rootPath), prefixLength(to, root));
                if (inside == 0) return EXDEV;
                to.erase(0, inside);
                walk.backToRoot();
            }
            splitInto(to, parts);
            continue;
        }
        if (parts.empty()) {
            ::close(fd);
            out.folderFd = walk.release();
            out.name = part;
            out.exists = true;
            out.throughLink = links > 0;
            out.st = st;
            return 0;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            return ENOTDIR;
        }
        walk.folders.push_back(fd);
    }
    // The path ends in the folder the walk stands in.
    out.folderFd = walk.release();
    out.name.clear();
    out.exists = true;
    out.throughLink = links > 0;
    if (::fstat(out.folderFd, &out.st) == 0) return 0;
    const int error = errno;
    ::close(out.folderFd);
    out.folderFd = -1;
    return error;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The path of a host file below its drive's root, "" for the root itself.
std::string belowRoot(const std::string& root, const std::string& hostPath) {
    if (hostPath.size() <= root.size()) return {};
    return hostPath.substr(root.size() + 1);
}

}  // namespace

int openBeneath(const std::string& root, const std::string& relative, int flags, unsigned mode) {
    Entry entry;
    const int error = findBeneath(root, relative, entry);
    if (error != 0) {
        errno = error;
        return -1;
    }
    if (!entry.exists && (flags & O_CREAT) == 0) {
        ::close(entry.folderFd);
        errno = ENOENT;
        return -1;
    }
    // The entry is opened without following a link: one put there since the walk is refused.
    const char* name = entry.name.empty() ? "." : entry.name.c_str();
    const int fd = ::openat(entry.folderFd, name, flags | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    closeKeepingError(entry.folderFd);
    return fd;
}

uint16_t openRegularBeneath(const std::string& root, const std::string& hostPath, int& fd) {
    fd = openBeneath(root, belowRoot(root, hostPath), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? DosFileNotFound : DosAccessDenied;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return DosAccessDenied;
    }
    return 0;
}

uint16_t writeTarget(const std::string& root, const std::string& hostFolder,
                     const std::string& name, WriteTarget& out) {
    const std::string folder = belowRoot(root, hostFolder);
    Entry entry;
    const int error = findBeneath(root, folder.empty() ? name : folder + "/" + name, entry);
    if (error == ENOENT || error == ENOTDIR) return DosPathNotFound;
    if (error != 0) return DosAccessDenied;
    // A link leads to the file replaced, as it leads a read to the file read; a link that
    // dangles, or anything but a regular file, is not replaced.
    const bool usable = entry.exists ? S_ISREG(entry.st.st_mode) : !entry.throughLink;
    if (!usable || entry.name.empty()) {
        ::close(entry.folderFd);
        return DosAccessDenied;
    }
    out.folderFd = entry.folderFd;
    out.name = entry.name;
    out.hostPath = entry.throughLink ? procPath(entry.folderFd) + "/" + entry.name
                                     : hostFolder + "/" + entry.name;
    // Only the read and write bits: never a set-user-ID or an executable file.
    const mode_t keep = entry.exists ? entry.st.st_mode & 0666 : 0666;
    out.mode = keep & ~currentUmask();
    return 0;
}

int makeTemporary(int folderFd, std::string& name) {
    static std::minstd_rand random{std::random_device{}()};
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate(DosTemporaryPrefix);
        for (int i = 0; i < 6; ++i) candidate += Letters[random() % (sizeof Letters - 1)];
        const int fd =
            ::openat(folderFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace pc::detail
