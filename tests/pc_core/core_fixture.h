// A fresh headless machine for each test of the core units.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.h"
#include "pc/host/testing.h"
#include "pc/memory.h"

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override { boot(); }

    // A headless run ends when the program idles with its key script used up; the long wait
    // keeps these machines running unless a test asks for that end.
    static void boot(std::vector<std::string> options = {}, bool scriptPending = true) {
        options.push_back("--speed=max");
        if (scriptPending) options.push_back("--keys=wait 1000000");
        pc::testing::boot(options);
    }

    static pc::detail::Machine& m() { return pc::detail::machine(); }
    static pc::detail::VgaState& vga() { return m().core.vga; }
    static uint8_t bda8(uint16_t off) { return pc::peekByte(pc::FarPtr{0x40, off}); }
    static uint16_t bda16(uint16_t off) { return pc::peekWord(pc::FarPtr{0x40, off}); }
};
