// DOS names of host files: 8.3 names, short aliases of long names, search templates.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>

#include "dos/dos_fs.h"

namespace pc::detail {

namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool validNameChar(char c) {
    const unsigned char u = static_cast<unsigned char>(upper(c));
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(char(u)) != std::string_view::npos;
}

bool allValid(std::string_view s) {
    return std::all_of(s.begin(), s.end(), validNameChar);
}

std::string upperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

// The characters of a long name that an alias keeps: blanks and dots dropped, anything not
// valid in DOS names (a UTF-8 sequence counting as one character) as "_".
std::string aliasChars(std::string_view s, size_t limit) {
    std::string out;
    for (size_t i = 0; i < s.size() && out.size() < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '.') continue;
        if (c >= 0x80) {
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
            out += '_';
        } else {
            out += validNameChar(char(c)) ? upper(char(c)) : '_';
        }
    }
    return out;
}

// The path a descriptor stands for, every link on the way followed, as the kernel has it.
std::string descriptorPath(int fd) {
    char path[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// Whether `path` is `folder` or lies in it; both are resolved absolute paths.
bool within(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

// A link of a listed folder, followed by the kernel in one open: whether it leads to something
// beneath `resolvedRoot` (found on first need: the drive's root with its links followed), and
// the state of what it leads to. A dangling link leads nowhere.
bool linkInsideMount(int folderFd, const char* name, const std::string& mountRoot,
                     std::string& resolvedRoot, struct stat& st) {
    if (resolvedRoot.empty()) {
        const int root = ::open(mountRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return false;
        resolvedRoot = descriptorPath(root);
        ::close(root);
        if (resolvedRoot.empty()) return false;
    }
    const int fd = ::openat(folderFd, name, O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    const bool inside = ::fstat(fd, &st) == 0 && within(descriptorPath(fd), resolvedRoot);
    ::close(fd);
    return inside;
}

int64_t modifiedSeconds(const struct stat& st) {
    return int64_t(st.st_mtime);
}

// Size, time and the read-only attribute of `name` in a folder (a descriptor, or AT_FDCWD with
// the whole path as the name).
void fillDetailsAt(int folderFd, const char* name, DosEntry& entry) {
    struct stat st {};
    if (::fstatat(folderFd, name, &st, 0) != 0) return;
    if (S_ISREG(st.st_mode)) {
        entry.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
    }
    entry.modified = modifiedSeconds(st);
    // No write permission bit, or none for us: DOS's read-only attribute.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(folderFd, name, W_OK, 0) != 0) {
        entry.attributes |= DosReadOnly;
    }
}

}  // namespace

bool fitsShortName(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    if (base.empty() || base.size() > 8 || !allValid(base)) return false;
    if (dot == std::string_view::npos) return true;
    const std::string_view ext = name.substr(dot + 1);
    return !ext.empty() && ext.size() <= 3 && allValid(ext);
}

std::string dosFormOfName(std::string_view name) {
    if (name == "." || name == "..") return std::string(name);
    const size_t dot = name.find('.');
    std::string out = upperCase(name.substr(0, std::min<size_t>(dot, 8)));
    if (dot != std::string_view::npos) {
        const std::string_view ext = name.substr(dot + 1, 3);
        if (!ext.empty()) out += "." + upperCase(ext);
    }
    return out;
}

std::string searchTemplate(std::string_view mask) {
    std::string out(11, ' ');
    auto fill = [&](std::string_view part, size_t start, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                std::fill(out.begin() + long(start + i), out.begin() + long(start + width), '?');
                return;
            }
            out[start + i] = upper(part[i]);
        }
    };
    if (mask == "." || mask == "..") {
        std::copy(mask.begin(), mask.end(), out.begin());
        return out;
    }
    const size_t dot = mask.find('.');
    fill(mask.substr(0, dot), 0, 8);
    if (dot != std::string_view::npos) fill(mask.substr(dot + 1), 8, 3);
    return out;
}

bool matchesTemplate(std::string_view templ, std::string_view dosName) {
    std::string name(11, ' ');
    if (dosName == "." || dosName == "..") {
        std::copy(dosName.begin(), dosName.end(), name.begin());
    } else {
        const size_t dot = dosName.find('.');
        const std::string_view base = dosName.substr(0, std::min<size_t>(dot, 8));
        std::copy(base.begin(), base.end(), name.begin());
        if (dot != std::string_view::npos) {
            const std::string_view ext = dosName.substr(dot + 1, 3);
            std::copy(ext.begin(), ext.end(), name.begin() + 8);
        }
    }
    for (size_t i = 0; i < 11; ++i) {
        const char t = i < templ.size() ? templ[i] : ' ';
        if (t != '?' && t != name[i]) return false;
    }
    return true;
}

void fillDetails(const std::string& hostFolder, DosEntry& entry) {
    fillDetailsAt(AT_FDCWD, (hostFolder + "/" + entry.hostName).c_str(), entry);
}

std::vector<DosEntry> listFolder(const std::string& mountRoot, const std::string& hostFolder,
                                 bool details, DosAliases* kept) {
    std::vector<DosEntry> entries;
    // The folder is opened beneath the drive's root, as a file is: one swapped for a link out
    // of the drive since its path was found lists nothing.
    const std::string below =
        hostFolder.size() > mountRoot.size() ? hostFolder.substr(mountRoot.size() + 1) : "";
    const int folderFd = openBeneath(mountRoot, below, O_RDONLY | O_DIRECTORY);
    if (folderFd < 0) return entries;
    std::string resolvedRoot;
    auto take = [&](const char* name, unsigned char type) {
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
        if (std::string_view(name).substr(0, DosTemporaryPrefix.size()) == DosTemporaryPrefix)
            return;
        // The entry type comes with the name; only links and file systems that do not give
        // it need a look at the file itself.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            st.st_mode = S_IFLNK;
            if (type == DT_UNKNOWN && ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return;
            if (S_ISLNK(st.st_mode) &&
                !linkInsideMount(folderFd, name, mountRoot, resolvedRoot, st))
                return;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_DIR && type != DT_REG) return;
        DosEntry entry;
        entry.hostName = name;
        entry.attributes = type == DT_DIR ? DosDirectory : DosArchive;
        if (entry.hostName[0] == '.') entry.attributes |= DosHidden;
        entries.push_back(std::move(entry));
    };
    // The folder's entries read straight into a buffer here, without a DIR and the buffer it
    // allocates.
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t n = ::getdents64(folderFd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            take(d->d_name, d->d_type);
        }
    }
    if (details) {
        for (DosEntry& e : entries) fillDetailsAt(folderFd, e.hostName.c_str(), e);
    }
    ::close(folderFd);
    assignDosNames(entries, kept);
    return entries;
}

void assignDosNames(std::vector<DosEntry>& entries, DosAliases* kept) {
    std::sort(entries.begin(), entries.end(),
              [](const DosEntry& a, const DosEntry& b) { return a.hostName < b.hostName; });
    DosAliases fresh;
    DosAliases& names = kept != nullptr ? *kept : fresh;

    // Names had before keep them; new names that fit claim their upper-case form, in sorted
    // order; the rest get aliases.
    std::vector<DosEntry*> needAlias;
    for (DosEntry& e : entries) {
        if (auto had = names.byHost.find(e.hostName); had != names.byHost.end()) {
            e.dosName = had->second;
        } else if (fitsShortName(e.hostName) && names.taken.insert(upperCase(e.hostName)).second) {
            e.dosName = upperCase(e.hostName);
            names.byHost.emplace(e.hostName, e.dosName);
        } else {
            needAlias.push_back(&e);
        }
    }
    // Numbers below a group's last one are all taken, so each group goes on from there.
    std::map<std::string, unsigned> nextNumber;
    for (DosEntry* e : needAlias) {
        std::string_view name = e->hostName;
        while (!name.empty() && name.front() == '.') name.remove_prefix(1);
        const size_t dot = name.rfind('.');
        const std::string_view basePart =
            dot == std::string_view::npos ? name : name.substr(0, dot);
        std::string base = aliasChars(basePart, 8);
        std::string ext = dot == std::string_view::npos ? "" : aliasChars(name.substr(dot + 1), 3);
        if (base.empty()) base = "_";
        unsigned& n = nextNumber.try_emplace(base + "." + ext, 1).first->second;
        for (;; ++n) {
            const std::string tail = "~" + std::to_string(n);
            std::string alias = base.substr(0, 8 - tail.size()) + tail;
            if (!ext.empty()) alias += "." + ext;
            if (names.taken.insert(alias).second) {
                e->dosName = alias;
                names.byHost.emplace(e->hostName, std::move(alias));
                ++n;
                break;
            }
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const DosEntry& a, const DosEntry& b) { return a.dosName < b.dosName; });
}

}  // namespace pc::detail
