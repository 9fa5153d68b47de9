// A fresh DOS over temporary folders for each test: drive C: and drive D: (the program's own
// folder, not made until something is written there).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/dos_fs.h"
#include "machine.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
  public:
    // Where the tests put the strings and buffers they pass in registers.
    static constexpr uint16_t ScratchSegment = 0x9800;

    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "pcdos-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        base = templ;
        startDir = base / "c";
        homeDir = base / "d";
        fs::create_directories(startDir);
        boot();
    }

    void TearDown() override {
        pc::detail::dosCloseAll();
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    // A fresh machine with layer options as on a command line ("--free-memory=1000").
    void boot(const std::vector<std::string>& options = {}) {
        pc::testing::boot(options, startDir.string(), homeDir.string());
    }

    static void put(const fs::path& p, const std::string& content) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    static std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // INT 21h with AH = `ah` and DS:DX at a copy of `text`.
    static pc::Regs callWithText(uint16_t ax, const std::string& text, pc::Regs r = {}) {
        uint8_t* p = pc::farPtr(ScratchSegment, 0);
        std::memcpy(p, text.c_str(), text.size() + 1);
        r.ax = ax;
        r.ds = ScratchSegment;
        r.dx = 0;
        pc::int86(0x21, r);
        return r;
    }

    static pc::Regs call(pc::Regs r) {
        pc::int86(0x21, r);
        return r;
    }

    // Opens (AL = mode) and gives the handle, or fails the test.
    static uint16_t openHandle(const std::string& name, uint8_t mode = 0) {
        const pc::Regs r = callWithText(uint16_t(0x3D00 | mode), name);
        EXPECT_FALSE(r.carry()) << name << ": error " << r.ax;
        return r.carry() ? 0 : r.ax;
    }

    static std::string readAll(uint16_t handle) {
        std::string out;
        for (;;) {
            pc::Regs r;
            r.ax = 0x3F00;
            r.bx = handle;
            r.cx = 1000;
            r.ds = ScratchSegment;
            r.dx = 0x1000;
            pc::int86(0x21, r);
            if (r.carry() || r.ax == 0) return out;
            out.append(reinterpret_cast<const char*>(pc::farPtr(ScratchSegment, 0x1000)), r.ax);
        }
    }

    static pc::Regs writeBytes(uint16_t handle, const std::string& bytes) {
        std::memcpy(pc::farPtr(ScratchSegment, 0x1000), bytes.data(), bytes.size());
        pc::Regs r;
        r.ax = 0x4000;
        r.bx = handle;
        r.cx = uint16_t(bytes.size());
        r.ds = ScratchSegment;
        r.dx = 0x1000;
        pc::int86(0x21, r);
        return r;
    }

    static pc::Regs closeHandle(uint16_t handle) {
        pc::Regs r;
        r.ax = 0x3E00;
        r.bx = handle;
        pc::int86(0x21, r);
        return r;
    }

    fs::path base, startDir, homeDir;
};

struct Found {
    std::string name;
    uint8_t attributes;
    uint32_t size;
};

// Every entry find first / find next give for a mask.
inline std::vector<Found> findAll(const std::string& mask, uint8_t attributes,
                                  uint16_t* lastError) {
    std::vector<Found> out;
    pc::Regs r;
    r.ax = 0x1A00;
    r.ds = 0x9000;
    r.dx = 0;
    pc::int86(0x21, r);
    pc::Regs f;
    f.cx = attributes;
    uint8_t* mem = pc::farPtr(0x9800, 0);
    std::memcpy(mem, mask.c_str(), mask.size() + 1);
    f.ax = 0x4E00;
    f.ds = 0x9800;
    f.dx = 0;
    for (pc::int86(0x21, f); !f.carry(); pc::int86(0x21, f)) {
        const uint8_t* dta = pc::farPtr(0x9000, 0);
        out.push_back({reinterpret_cast<const char*>(dta + 0x1E), dta[0x15],
                       uint32_t(dta[0x1A] | dta[0x1B] << 8 | dta[0x1C] << 16 | dta[0x1D] << 24)});
        f = pc::Regs{};
        f.ax = 0x4F00;
    }
    if (lastError != nullptr) *lastError = f.ax;
    return out;
}

inline std::vector<std::string> namesOf(const std::vector<Found>& found) {
    std::vector<std::string> out;
    for (const Found& f : found) out.push_back(f.name);
    return out;
}

inline std::string currentFolder(uint8_t drive) {
    pc::Regs r;
    r.ax = 0x4700;
    r.dx = drive;
    r.ds = 0x9800;
    r.si = 0x2000;
    pc::int86(0x21, r);
    if (r.carry()) return "error " + std::to_string(r.ax);
    return reinterpret_cast<const char*>(pc::farPtr(0x9800, 0x2000));
}
