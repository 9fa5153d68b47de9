// Archives from anywhere as drive C:, seen through INT 21h as a program sees it: whatever the
// archive holds, every folder lists, every file opens or fails with a DOS error, reads stay
// within what was decoded, nothing can be created, and nothing crashes. The input is the
// archive; the drive gets small bounds, so that a bomb costs little. It is walked twice: as it
// is, and with the archives inside it shown as folders, which are held to the same bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../fuzz_folder.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace fs = std::filesystem;

namespace {

// Where the strings and buffers passed in registers go.
constexpr uint16_t Scratch = 0x9800;
constexpr uint16_t DtaOffset = 0x0200;
constexpr uint16_t BufferOffset = 0x1000;
constexpr uint16_t BufferBytes = 4096;

constexpr uint64_t KeptBytes = 1 << 20;
constexpr uint64_t FileBytes = 1 << 19;

// DOS's error codes.
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t NotEnoughMemory = 8;
constexpr uint16_t WriteProtected = 19;
constexpr uint16_t ReadFault = 30;

void check(bool ok) {
    if (!ok) std::abort();
}

pc::Regs callDos(pc::Regs r) {
    pc::int86(0x21, r);
    return r;
}

// INT 21h with DS:DX at a copy of `text`.
pc::Regs withText(uint16_t ax, const std::string& text, pc::Regs r = {}) {
    std::memcpy(pc::farPtr(Scratch, 0), text.c_str(), text.size() + 1);
    r.ax = ax;
    r.ds = Scratch;
    r.dx = 0;
    return callDos(r);
}

pc::Regs withHandle(uint16_t ax, uint16_t handle) {
    pc::Regs r;
    r.ax = ax;
    r.bx = handle;
    return r;
}

// A file opened and read whole; its end where the reads ended, unless a read failed.
void readThrough(const std::string& path) {
    pc::Regs create;
    create.cx = 0;
    create = withText(0x3C00, path, create);
    check(create.carry() && create.ax == WriteProtected);
    const pc::Regs forWriting = withText(0x3D02, path);
    check(forWriting.carry() && forWriting.ax == WriteProtected);
    const pc::Regs opened = withText(0x3D00, path);
    if (opened.carry()) {
        check(opened.ax == AccessDenied || opened.ax == NotEnoughMemory);
        return;
    }
    const uint16_t handle = opened.ax;
    uint32_t total = 0;
    bool fault = false;
    for (;;) {
        pc::Regs read = withHandle(0x3F00, handle);
        read.cx = BufferBytes;
        read.ds = Scratch;
        read.dx = BufferOffset;
        read = callDos(read);
        if (read.carry()) {
            check(read.ax == ReadFault);
            fault = true;
            break;
        }
        if (read.ax == 0) break;
        check(read.ax <= BufferBytes);
        total += read.ax;
    }
    const pc::Regs end = callDos(withHandle(0x4202, handle));
    check(!end.carry());
    check(fault || (uint32_t(end.dx) << 16 | end.ax) == total);
    check(!callDos(withHandle(0x3E00, handle)).carry());
}

// Every entry of a DOS folder ("" is the root), each file read whole.
void walk(const std::string& folder, int depth, int& budget) {
    std::vector<std::pair<std::string, uint8_t>> found;
    pc::Regs dta;
    dta.ax = 0x1A00;
    dta.ds = Scratch;
    dta.dx = DtaOffset;
    callDos(dta);
    pc::Regs search;
    search.cx = 0x16;
    for (search = withText(0x4E00, folder + "*.*", search); !search.carry() && budget > 0;
         --budget) {
        const uint8_t* entry = pc::farPtr(Scratch, DtaOffset);
        check(entry[0x1E + 12] == 0);
        found.emplace_back(reinterpret_cast<const char*>(entry + 0x1E), entry[0x15]);
        search = pc::Regs{};
        search.ax = 0x4F00;
        search = callDos(search);
    }
    for (const auto& [name, attributes] : found) {
        const std::string path = folder + name;
        if (attributes & 0x10) {
            if (name != "." && name != ".." && depth < 8) walk(path + "\\", depth + 1, budget);
            continue;
        }
        readThrough(path);
    }
}

// The archive's file, an empty start folder for inputs that are no archive, and a home.
struct Folder : FuzzFolder {
    Folder() : FuzzFolder("pcdos-archive") {
        fs::create_directory(path / "empty");
        fs::create_directory(path / "home");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    const fs::path file = folder.path / "input.zip";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    try {
        pc::testing::boot({file.string()}, (folder.path / "empty").string(),
                          (folder.path / "home").string());
    } catch (const std::runtime_error&) {
        // An archive whose table cannot be read: the program would not start.
        return 0;
    }
    if (!pc::testing::setArchiveBounds(KeptBytes, FileBytes)) return 0;
    for (uint16_t archiveFolders : {0xE500, 0xE501}) {
        pc::Regs shown;
        shown.ax = archiveFolders;
        callDos(shown);
        int budget = 2000;
        walk("", 0, budget);
        check(pc::testing::archiveBytesKept() <= KeptBytes);
    }
    return 0;
}
