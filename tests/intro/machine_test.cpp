// The intro on a machine: the start-up checks and their failure lines, the palette animation
// frame by frame, the keys, the end, and every line of the multitasker report.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "message.h"
#include "multitasker.h"
#include "pc/console.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "prelude.h"
#include "test_machine.h"
#include "test_names.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testsupport::caseName;
using testsupport::exitCodeOf;
using testsupport::textRow;

// The line of a message: the prefix and a blank in attribute 7, the text in 9.
void expectMessageLine(int row, const std::string& text) {
    EXPECT_EQ(textRow(row), "\xFE " + text);
    EXPECT_EQ(pc::screen::cell(row, 0).attr, 0x07);
    EXPECT_EQ(pc::screen::cell(row, 1).attr, 0x07);
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(pc::screen::cell(row, int(2 + i)).attr, 0x09) << "column " << 2 + i;
}

bool keyboardBufferEmpty() {
    return pc::peekWord({0x40, 0x1A}) == pc::peekWord({0x40, 0x1C});
}

// Stores a key word (scan code high, character low) at the tail of the BIOS keyboard buffer
// (0040:001E to 0040:003D), as the BIOS keyboard handler does for a key typed.
void storeKey(uint16_t word) {
    uint16_t tail = pc::peekWord({0x40, 0x1C});
    pc::pokeWord({0x40, tail}, word);
    pc::pokeWord({0x40, 0x1C}, uint16_t(tail + 2 >= 0x3E ? 0x1E : tail + 2));
}

Bytes readArt(const char* name) {
    std::ifstream in(std::string(INTRO_ART_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The DAC as the hardware holds it, 6-bit values, three a colour.
Bytes readDac() {
    Bytes dac(768);
    pc::outPort(0x3C7, 0);
    for (uint8_t& v : dac) v = pc::inPort(0x3C9);
    return dac;
}

// ---- Start-up checks ----

struct FailureCase {
    const char* name;
    std::vector<std::string> options;
    int exitCode;
    std::string line;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

const FailureCase failureCases[] = {
    {"1000 bytes free", {"--free-memory=1000"}, 1, "(0K) of additional memory REQUIRED"},
    {"no memory free", {"--free-memory=0"}, 1, "(1K) of additional memory REQUIRED"},
    {"no VGA", {"--video=ega"}, 1, "VGA REQUIRED"},
};

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, EndsWithItsLineInTextMode) {
    const FailureCase& c = GetParam();
    pc::testing::boot(c.options);
    EXPECT_EQ(exitCodeOf([] { preludeMain(1, nullptr); }), c.exitCode);
    EXPECT_EQ(pc::screen::mode(), 0x03);
    expectMessageLine(0, c.line);  // the bell shows nothing
    EXPECT_EQ(textRow(1), "");
}

INSTANTIATE_TEST_SUITE_P(Checks, FailureTest, ::testing::ValuesIn(failureCases),
                         [](const auto& p) { return caseName(p.param.name); });

TEST(StartTest, JustEnoughMemoryGoesOnToTheAnimation) {
    pc::testing::boot({"--free-memory=1440", "--keys=wait 60; key Esc"});
    EXPECT_EQ(exitCodeOf([] { EXPECT_EQ(preludeMain(1, nullptr), 0); }), -1);
    EXPECT_GE(animation.setNumber, 1);
    expectMessageLine(0, CreditLine);
}

TEST(StartTest, NoMultitaskerWritesNothingBeforeTheChecks) {
    pc::testing::boot({"--free-memory=0"});
    exitCodeOf([] { preludeMain(1, nullptr); });
    EXPECT_EQ(multitaskerKind, MultitaskerKind::None);
    expectMessageLine(0, "(1K) of additional memory REQUIRED");
}

TEST(StartTest, ReportComesBeforeTheMemoryLine) {
    pc::testing::boot({"--free-memory=0", "--multitasker=WindowsNt"});
    exitCodeOf([] { preludeMain(1, nullptr); });
    expectMessageLine(0, "Windows NT Detected");
    expectMessageLine(1, "(1K) of additional memory REQUIRED");
}

TEST(StartTest, PictureAndFixedColoursAreInPlaceBeforeTheFirstFrame) {
    pc::testing::boot({"--keys=wait 100000"});
    ASSERT_EQ(exitCodeOf([] { startIntro(); }), -1);
    EXPECT_EQ(pc::screen::mode(), 0x13);
    Bytes picture = readArt("picture.raw");
    const uint8_t* frame = pc::farPtr(pc::GraphicsSegment, 0);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), frame));
    Bytes palette = readArt("palette.raw");
    Bytes dac = readDac();
    for (int i = 0; i < 3 * 241; ++i) ASSERT_EQ(dac[size_t(i)], 0) << "component " << i;
    for (int i = 3 * 241; i < 768; ++i) EXPECT_EQ(dac[size_t(i)], palette[size_t(i)]) << i;
    EXPECT_EQ(dac[3 * 255 + 2], 0) << "colour 255's blue";
}

// ---- The animation ----

class AnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::testing::boot({"--keys=wait 100000"});
        ASSERT_EQ(exitCodeOf([] {
                      startIntro();
                      startAnimation();
                  }),
                  -1);
    }
};

TEST_F(AnimationTest, EverySetFadesInHoldsAndFadesOutWhileItsRampsTurn) {
    const Bytes sets = readArt("ramps.raw");
    const Bytes palette = readArt("palette.raw");
    const int brightness[16] = {0,   63,  127, 191, 255, 255, 255, 255,
                                255, 255, 255, 255, 192, 128, 64,  0};
    // Sets 1 to 6, then set 1 again from its stored order.
    for (int shown = 0; shown < 7; ++shown) {
        const int set = shown % 6;
        for (int k = 1; k <= 16; ++k) {
            ASSERT_TRUE(animationFrame());
            Bytes dac = readDac();
            for (int r = 0; r < 15; ++r)
                for (int c = 0; c < 16; ++c) {
                    // Frame k shows the set rotated left by k places.
                    uint8_t entry = sets[size_t(240 * set + 16 * r + (c + k) % 16)];
                    for (int comp = 0; comp < 3; ++comp) {
                        int v = palette[size_t(3 * entry + comp)] * brightness[k - 1] / 255;
                        int colour = 16 * r + c + 1;
                        ASSERT_EQ(dac[size_t(3 * colour + comp)], v)
                            << "set " << set + 1 << " frame " << k << " colour " << colour;
                    }
                }
            for (int i = 3 * 241; i < 768; ++i)
                ASSERT_EQ(dac[size_t(i)], palette[size_t(i)]) << "fixed colours stay";
            ASSERT_EQ(dac[0] | dac[1] | dac[2], 0) << "colour 0 stays black";
        }
    }
}

// A key other than Esc is read in the frame that finds it (an extended key's scan code in the
// next one) and dropped; a scan code of 1Bh, like Esc's character, ends the loop.
struct KeyCase {
    const char* name;
    uint16_t key;  // scan code high, character low
    struct Frame {
        bool goesOn;
        uint8_t lastKey;
    };
    std::vector<Frame> frames;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

const KeyCase keyCases[] = {
    {"other key is read and dropped", 0x1E61, {{true, 'a'}, {true, 'a'}}},
    {"extended key is read in two frames", 0x4800, {{true, 0}, {true, 0x48}, {true, 0x48}}},
    // Alt+]: character 0, scan code 1Bh.
    {"scan code of 1Bh ends the loop as Esc does", 0x1B00, {{true, 0}, {false, 0x1B}}},
};

class AnimationKeyTest : public AnimationTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AnimationKeyTest, IsReadFrameByFrame) {
    const KeyCase& c = GetParam();
    storeKey(c.key);
    for (size_t k = 0; k < c.frames.size(); ++k) {
        EXPECT_EQ(animationFrame(), c.frames[k].goesOn) << "frame " << k + 1;
        EXPECT_EQ(animation.lastKey, c.frames[k].lastKey) << "frame " << k + 1;
        if (k == 0) {
            EXPECT_TRUE(keyboardBufferEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, AnimationKeyTest, ::testing::ValuesIn(keyCases),
                         [](const auto& p) { return caseName(p.param.name); });

TEST_F(AnimationTest, EscEndsTheLoopAfterItsFrame) {
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(animationFrame());
    storeKey(0x011B);  // Esc
    Bytes before = readDac();
    EXPECT_FALSE(animationFrame());
    EXPECT_NE(readDac(), before) << "the frame in which Esc is read is still written";
}

TEST(AnimationStartTest, EscTypedBeforeTheAnimationEndsItAfterTheFirstBlackFrame) {
    pc::testing::boot({"--keys=key Esc; wait 100000"});
    ASSERT_EQ(exitCodeOf([] {
                  startIntro();
                  startAnimation();
              }),
              -1);
    EXPECT_FALSE(animationFrame());
    Bytes dac = readDac();
    for (int i = 0; i < 3 * 241; ++i) ASSERT_EQ(dac[size_t(i)], 0) << "component " << i;
}

// ---- The end ----

TEST(EndTest, CreditLineInTextModeAndTheKeyboardEmptied) {
    pc::testing::boot({"--keys=wait 100000"});
    ASSERT_EQ(exitCodeOf([] {
                  startIntro();
                  startAnimation();
                  animationFrame();
              }),
              -1);
    for (uint16_t key : {0x2D78, 0x1579, 0x2C7A}) storeKey(key);  // x y z
    endIntro();
    EXPECT_EQ(pc::screen::mode(), 0x03);
    expectMessageLine(0, CreditLine);
    EXPECT_EQ(pc::screen::cursorRow(), 1);
    EXPECT_EQ(pc::screen::cursorColumn(), 0);
    EXPECT_TRUE(keyboardBufferEmpty());
    EXPECT_EQ(rampSets, nullptr);
}

TEST(EndTest, WholeRunEndsWithExitCode0) {
    pc::testing::boot({"--keys=wait 80; key x; wait 20; key Esc"});
    int code = exitCodeOf([] { EXPECT_EQ(preludeMain(1, nullptr), 0); });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(pc::screen::mode(), 0x03);
    expectMessageLine(0, CreditLine);
}

TEST(EndTest, CtrlBreakEndsAtOnceInGraphicsMode) {
    pc::testing::boot({"--keys=wait 80; key Ctrl+Break; wait 100000"});
    EXPECT_EQ(exitCodeOf([] { preludeMain(1, nullptr); }), 255);
    EXPECT_EQ(pc::screen::mode(), 0x13);
}

// ---- The multitasker report ----

struct ReportCase {
    const char* name;
    std::vector<std::string> options;
    MultitaskerKind kind;
    std::string line;  // empty: no line at all
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

const ReportCase reportCases[] = {
    {"plain DOS", {}, MultitaskerKind::None, ""},
    {"DESQview 2.26",
     {"--multitasker=DesqView:2.26"},
     MultitaskerKind::DesqView,
     "DESQview v2.26 Detected"},
    {"DESQview 2.00 leaves it to TopView's test",
     {"--multitasker=DesqView:2.0", "--multitasker=TopView:1.10"},
     MultitaskerKind::TopView,
     "TaskView, DESQview 2.00-2.25, OmniView, or Compatible Detected"},
    {"DESQview 2.00 answers TopView's call",
     {"--multitasker=DesqView:2.0"},
     MultitaskerKind::TopView,
     "TaskView, DESQview 2.00-2.25, OmniView, or Compatible Detected"},
    {"TopView answering 0001h",
     {"--multitasker=TopView:1.0"},
     MultitaskerKind::TopView,
     "TaskView, DESQview 2.00-2.25, OmniView, or Compatible Detected"},
    {"TopView answering 0A01h",
     {"--multitasker=TopView:1.10"},
     MultitaskerKind::TopView,
     "TaskView, DESQview 2.00-2.25, OmniView, or Compatible Detected"},
    {"TopView 1.3",
     {"--multitasker=TopView:1.3"},
     MultitaskerKind::TopView,
     "TopView v1.3 Detected"},
    {"OS/2 20.10", {"--multitasker=Os2:20.10"}, MultitaskerKind::Os2, "OS/2 v2.1 Detected"},
    {"OS/2 20.00", {"--multitasker=Os2:20.0"}, MultitaskerKind::Os2, "OS/2 v2.0 Detected"},
    {"OS/2 20.30", {"--multitasker=Os2:20.30"}, MultitaskerKind::Os2, "OS/2 v2.3 Detected"},
    {"OS/2 2.1", {"--multitasker=Os2:2.1"}, MultitaskerKind::Os2, "OS/2 v2.1 Detected"},
    {"OS/2 1.3 is DOS 10.30, which the intro does not take for OS/2",
     {"--multitasker=Os2:1.3"},
     MultitaskerKind::None,
     ""},
    {"OS/2 asked before Windows NT",
     {"--multitasker=WindowsNt,Os2:2.11"},
     MultitaskerKind::Os2,
     "OS/2 v2.11 Detected"},
    {"Windows 3.10 enhanced",
     {"--multitasker=WindowsEnhanced:3.10"},
     MultitaskerKind::WindowsEnhanced,
     "Windows v3.10 (Enhanced Mode) Detected"},
    {"Windows 4.00 enhanced",
     {"--multitasker=WindowsEnhanced:4.0"},
     MultitaskerKind::WindowsEnhanced,
     "Windows v3.0 (Enhanced Mode) Detected"},
    {"enhanced answering AL 01h", {"--multitasker=WindowsEnhanced:1.0"}, MultitaskerKind::None, ""},
    {"enhanced answering AL FFh",
     {"--multitasker=WindowsEnhanced:255.0"},
     MultitaskerKind::None,
     ""},
    {"DoubleDOS", {"--multitasker=DoubleDos"}, MultitaskerKind::DoubleDos, "DoubleDOS Detected"},
    {"DoubleDOS answering AL 02h",
     {"--multitasker=DoubleDos:2.0"},
     MultitaskerKind::DoubleDos,
     "DoubleDOS Detected"},
    {"DoubleDOS answering AL 03h", {"--multitasker=DoubleDos:3.0"}, MultitaskerKind::None, ""},
    {"Windows standard",
     {"--multitasker=WindowsStandard"},
     MultitaskerKind::WindowsStandard,
     "Windows 2.xx or 3.x (Standard Mode) Detected"},
    {"task switcher",
     {"--multitasker=DosTaskSwitcher"},
     MultitaskerKind::DosTaskSwitcher,
     "DOS 5.0 Task Switcher or Compatible Detected"},
    {"MultiDos Plus",
     {"--multitasker=MultiDosPlus"},
     MultitaskerKind::MultiDosPlus,
     "MultiDos Plus Detected"},
    {"VMiX", {"--multitasker=Vmix:2.5"}, MultitaskerKind::Vmix, "VMiX v2.5 Detected"},
    {"Windows NT", {"--multitasker=WindowsNt"}, MultitaskerKind::WindowsNt, "Windows NT Detected"},
    {"kind names in any case",
     {"--multitasker=windowsnt"},
     MultitaskerKind::WindowsNt,
     "Windows NT Detected"},
    {"two environments: the earlier test decides",
     {"--multitasker=TopView:1.3", "--multitasker=DesqView:2.26"},
     MultitaskerKind::DesqView,
     "DESQview v2.26 Detected"},
};

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTest, NamesTheEnvironment) {
    const ReportCase& c = GetParam();
    pc::testing::boot(c.options);
    setMessageStyle();
    detectMultitasker();
    EXPECT_EQ(multitaskerKind, c.kind);
    reportMultitasker();
    if (c.line.empty()) {
        EXPECT_EQ(textRow(0), "");
        return;
    }
    expectMessageLine(0, c.line);
    EXPECT_EQ(pc::screen::cursorRow(), 1);
    EXPECT_EQ(pc::con::attribute(), 0x09) << "left at the message colour";
}

INSTANTIATE_TEST_SUITE_P(Environments, ReportTest, ::testing::ValuesIn(reportCases),
                         [](const auto& p) { return caseName(p.param.name); });

// MultiDos Plus is told by the five bytes before the INT 21h entry point.
TEST(ReportTest, MultiDosMarkMustBeUpperCase) {
    struct Mark {
        const char* bytes;
        MultitaskerKind kind;
    };
    for (Mark mark :
         {Mark{"mdos+", MultitaskerKind::None}, Mark{"MDOS+", MultitaskerKind::MultiDosPlus},
          Mark{"MDOS-", MultitaskerKind::None}}) {
        pc::testing::boot();
        pc::FarPtr entry = pc::getVector(0x21);
        uint32_t address = (entry.linear() - 5) & 0xFFFFF;
        uint8_t* before = pc::farPtr(uint16_t(address >> 4), uint16_t(address & 0xF));
        std::copy(mark.bytes, mark.bytes + 5, before);
        detectMultitasker();
        EXPECT_EQ(multitaskerKind, mark.kind) << mark.bytes;
    }
}

}  // namespace
