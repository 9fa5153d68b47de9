// A fresh machine for each test of the core units, built from options.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine.h"
#include "pc/memory.h"
#include "pc/options.h"

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override { boot(pc::Options{}); }

    void boot(pc::Options options) {
        options.display = pc::Display::None;
        options.speed = pc::Speed::Max;
        std::string dir = std::filesystem::temp_directory_path().string();
        pc::detail::resetMachine(options, "coretest", "CORETEST.EXE", dir, dir);
    }

    static pc::detail::Machine& m() { return pc::detail::machine(); }
    static pc::detail::VgaState& vga() { return m().core.vga; }
    static uint8_t bda8(uint16_t off) { return pc::peekByte(pc::FarPtr{0x40, off}); }
    static uint16_t bda16(uint16_t off) { return pc::peekWord(pc::FarPtr{0x40, off}); }
};
