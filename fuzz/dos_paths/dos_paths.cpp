// DOS paths and masks from anywhere: whatever a program passes to INT 21h, nothing outside the
// drive's folder is opened, found, created or changed to, and nothing crashes. The input is a
// list of paths separated by NUL bytes, each tried as a folder change, an open, a create and a
// find.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../fuzz_folder.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace fs = std::filesystem;

namespace {

// A DOS block for the path (offset 0), the DTA (80h), what a read gives (C0h) and the current
// folder (100h).
constexpr uint16_t PathOffset = 0x00, DtaOffset = 0x80, ReadOffset = 0xC0, FolderOffset = 0x100;

void check(bool ok) {
    if (!ok) std::abort();
}

struct Tree {
    FuzzFolder folder{"pcdos-fuzz"};
    fs::path base = folder.path, drive = base / "drive";
    // The time stamp every file and folder of the tree is given: one a create or a write
    // changes shows at once, and the machine trusts its listings of folders this old.
    fs::file_time_type longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::vector<fs::path> outside;       // the files and folders around the drive
    std::vector<fs::path> driveFolders;  // the drive's own folders, not the links to them
    std::set<fs::path> driveEntries;
    uint16_t block = 0;
    Tree() {
        fs::create_directories(drive / "Art" / "Old");
        fs::create_directories(base / "outside");
        std::ofstream(base / "secret.txt") << "outside";
        std::ofstream(base / "outside" / "x.txt") << "outside";
        std::ofstream(drive / "art.ans") << "inside";
        std::ofstream(drive / "Long File Name.ansi") << "inside";
        std::ofstream(drive / "Art" / "Old" / "deep.txt") << "inside";
        fs::create_symlink(base / "secret.txt", drive / "link.txt");
        fs::create_symlink(base / "outside", drive / "away");
        fs::create_symlink(drive / "Art", drive / "near");
        outside = {base, base / "secret.txt", base / "outside", base / "outside" / "x.txt"};
        driveFolders = {drive, drive / "Art", drive / "Art" / "Old"};
        for (const auto& e : fs::recursive_directory_iterator(drive)) driveEntries.insert(e.path());
        for (const fs::path& p : outside) fs::last_write_time(p, longAgo);
        for (const fs::path& p : driveFolders) fs::last_write_time(p, longAgo);
        // One machine for the whole run; its script outlasts any number of inputs.
        pc::testing::boot({"--keys=wait 100000000"}, drive.string());
        pc::Regs r;
        r.ax = 0x4800;
        r.bx = 0x20;
        pc::int86(0x21, r);
        check(!r.carry());
        block = r.ax;
    }
    // Nothing outside the drive was created or written; whatever a create made inside is
    // removed again, its folder's time stamp put back.
    void checkAndRestore() const {
        for (const fs::path& p : outside) check(fs::last_write_time(p) == longAgo);
        for (const fs::path& f : driveFolders) {
            if (fs::last_write_time(f) == longAgo) continue;
            std::vector<fs::path> made;
            for (const auto& e : fs::directory_iterator(f))
                if (driveEntries.count(e.path()) == 0) made.push_back(e.path());
            for (const fs::path& p : made) fs::remove_all(p);
            fs::last_write_time(f, longAgo);
        }
    }
};

// Names that only the folders around the drive hold.
bool outsideName(const char* dosName) {
    for (const char* name : {"SECRET.TXT", "X.TXT", "OUTSIDE", "DRIVE"})
        if (std::strcmp(dosName, name) == 0) return true;
    return false;
}

pc::Regs dosCall(const Tree& tree, uint16_t ax, uint16_t dxOffset = PathOffset) {
    pc::Regs r;
    r.ax = ax;
    r.ds = tree.block;
    r.dx = dxOffset;
    return r;
}

void findAll(const Tree& tree, uint16_t attributes) {
    pc::Regs r = dosCall(tree, 0x4E00);
    r.cx = attributes;
    for (pc::int86(0x21, r); !r.carry(); pc::int86(0x21, r = dosCall(tree, 0x4F00))) {
        const char* name = reinterpret_cast<const char*>(pc::farPtr(tree.block, DtaOffset + 0x1E));
        check(name[12] == 0);
        check(!outsideName(name));
    }
}

std::string currentFolder(const Tree& tree) {
    pc::Regs r = dosCall(tree, 0x4700);
    r.dx = 0;
    r.si = FolderOffset;
    pc::int86(0x21, r);
    return reinterpret_cast<const char*>(pc::farPtr(tree.block, FolderOffset));
}

void setPath(const Tree& tree, const std::string& path) {
    std::memcpy(pc::farPtr(tree.block, PathOffset), path.c_str(), path.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Tree tree;
    pc::Regs r = dosCall(tree, 0x1A00, DtaOffset);
    pc::int86(0x21, r);
    setPath(tree, "C:\\");
    pc::int86(0x21, r = dosCall(tree, 0x3B00));

    const std::string input(reinterpret_cast<const char*>(data), size);
    // A path that follows itself and left the current folder where it was would only do what
    // it did again (what a create made is gone again): it is tried once.
    std::string previous, folder;
    bool moved = true;
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos) end = input.size();
        const std::string path = input.substr(start, std::min<size_t>(end - start, 127));
        start = end + 1;
        if (path == previous && !moved) continue;
        previous = path;

        setPath(tree, path);
        pc::int86(0x21, r = dosCall(tree, 0x3B00));
        moved = false;
        if (!r.carry()) {
            const std::string now = currentFolder(tree);
            moved = now != folder;
            folder = now;
            setPath(tree, "*.*");
            findAll(tree, 0x16);
            setPath(tree, path);
        }

        pc::int86(0x21, r = dosCall(tree, 0x3D00));
        if (!r.carry()) {
            const uint16_t handle = r.ax;
            r = dosCall(tree, 0x3F00, ReadOffset);
            r.bx = handle;
            r.cx = 16;
            pc::int86(0x21, r);
            if (!r.carry())
                check(std::string(reinterpret_cast<const char*>(pc::farPtr(tree.block, ReadOffset)),
                                  r.ax) != "outside");
            r = dosCall(tree, 0x3E00);
            r.bx = handle;
            pc::int86(0x21, r);
        }

        r = dosCall(tree, 0x3C00);
        r.cx = 0;
        pc::int86(0x21, r);
        if (!r.carry()) {
            const uint16_t handle = r.ax;
            r = dosCall(tree, 0x3E00);
            r.bx = handle;
            pc::int86(0x21, r);
            tree.checkAndRestore();
        }

        findAll(tree, 0x16);
    }
    return 0;
}
