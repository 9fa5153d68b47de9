// Whole runs: the probe program as a subprocess (options, exit status, the headless end with
// 124 and the exit snapshot), and the key script's runner and pacing on in-process machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/host/clock.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

#include "files.h"
#include "png_reader.h"
#include "run_program.h"
#include "temp_dir.h"
#include "test_names.h"

namespace {

namespace fs = std::filesystem;

using testsupport::RunResult;

class ProbeRun : public ::testing::Test {
  protected:
    RunResult run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {SNAP_PROBE, "--home=" + (dir_ / "home").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::runProgram(argv, dir_.path());
    }

    testsupport::TempDir dir_;
};

TEST_F(ProbeRun, HeadlessWaitWithTheScriptUsedUpEndsWith124AndTheExitSnapshot) {
    const RunResult r = run({"--display=none", "--snap-at-exit=final", "--snap-dir=snaps"});
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_NE(r.err.find("waits for a key"), std::string::npos) << r.err;

    const testsupport::Png png = testsupport::readPng((dir_ / "snaps" / "final.png").string());
    ASSERT_TRUE(png.error.empty()) << png.error;
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 200);
    // Pixel (x, y) has colour x / 20 + (y / 25) * 16, DAC (i, i / 4, 63 - i) of 6-bit values.
    auto expected = [](int x, int y) {
        const int i = x / 20 + (y / 25) * 16;
        const int rgb[3] = {i & 63, (i >> 2) & 63, 63 - (i & 63)};
        uint32_t p = 0;
        for (int v : rgb) p = (p << 8) | uint32_t((v * 255 + 31) / 63);
        return p;
    };
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {25, 30}, {319, 199}, {160, 100}})
        EXPECT_EQ(png.pixels[size_t(y) * 320 + size_t(x)], expected(x, y)) << x << "," << y;

    const auto lines = testsupport::readLines(dir_ / "snaps" / "final.txt");
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0].rfind("mode 13h", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1 + 0x41], "41 01 10 3E");
}

struct ExitCase {
    std::vector<std::string> args;
    int status;
    const char* output;  // expected in stdout or stderr
};

class ProbeExit : public ProbeRun, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ProbeExit, Status) {
    const RunResult r = run(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(GetParam().output), std::string::npos) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProbeExit,
    ::testing::Values(
        ExitCase{{"--display=none", "--keys=wait 5; key x"}, 7, ""},
        ExitCase{{"--display=none", "spin"}, 124, "10 virtual seconds"},
        // A snapshot that cannot be written ends the run with its own status.
        ExitCase{
            {"--display=none", "--snap-dir=/dev/null/snaps", "--keys=snap shot; wait 5; key x"},
            125,
            "shot.png: Not a directory; ending with exit status 125"},
        ExitCase{{"--display=none", "--snap-dir=/dev/null/snaps", "--snap-at-exit=final",
                  "--keys=key x"},
                 125,
                 "final.png: Not a directory; ending with exit status 125"},
        ExitCase{
            {"--display=none", "--keys=key Esc; hop"}, 1, "line 1, column 10: unknown command"},
        ExitCase{{"--display=none", "--bogus"}, 1, "unknown option --bogus"},
        // Control bytes in a message are shown, not acted on by the terminal.
        ExitCase{{"--display=none", "--video=\x1b[2J"}, 1, "\"\\x1b[2J\" is not"},
        ExitCase{{"--display=none", "--keys=key \x1b]0;X\x07"}, 1, "unknown key \"\\x1b]0\""},
        ExitCase{{"--help"}, 0, "usage: snapprobe"}, ExitCase{{"--help"}, 0, "--multitasker=KIND"},
        ExitCase{{"--display=auto"}, 1, "--display=none"}),
    [](const auto& p) {
        std::string args;
        for (const std::string& a : p.param.args) args += a + " ";
        return testsupport::caseName(p.index, args);
    });

// In-process machines: the runner against the BIOS keyboard and the clock at maximum speed.

uint16_t readKey() {
    pc::Regs r;
    r.ax = 0x1000;
    pc::int86(0x16, r);
    return r.ax;
}

// Frames until INT 16h 01h reports a key.
int64_t framesUntilKey(int64_t limit) {
    const uint64_t start = pc::frameNumber();
    for (;;) {
        pc::Regs r;
        r.ax = 0x0100;
        pc::int86(0x16, r);
        if (!r.zero()) return int64_t(pc::frameNumber() - start);
        if (int64_t(pc::frameNumber() - start) > limit) return -1;
        pc::halt();
    }
}

TEST(ScriptRunner, MaxSpeedKeepsVirtualTimeAndFrames) {
    pc::testing::boot({"--speed=max"});
    const int64_t t0 = pc::virtualNanos();
    const uint64_t f0 = pc::frameNumber();
    pc::delayMilliseconds(1000);
    const int64_t elapsed = pc::virtualNanos() - t0;
    EXPECT_GE(elapsed, 1'000'000'000);
    EXPECT_LT(elapsed, 1'020'000'000);
    const int64_t frames = int64_t(pc::frameNumber() - f0);
    EXPECT_GE(frames, 69);
    EXPECT_LE(frames, 71) << "70.086 frames a second";
}

struct WaitCase {
    const char* script;
    int64_t minFrames;
    int64_t maxFrames;
};

class ScriptWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ScriptWaits, KeyArrivesAfterTheWait) {
    pc::testing::boot({std::string("--keys=") + GetParam().script});
    const int64_t frames = framesUntilKey(1000);
    EXPECT_GE(frames, GetParam().minFrames) << GetParam().script;
    EXPECT_LE(frames, GetParam().maxFrames) << GetParam().script;
    EXPECT_EQ(readKey() & 0xFF, 'q');
}

INSTANTIATE_TEST_SUITE_P(Script, ScriptWaits,
                         ::testing::Values(WaitCase{"key q", 0, 1},
                                           WaitCase{"wait 35; key q", 35, 36},
                                           WaitCase{"wait 500ms; key q", 34, 36}),
                         [](const auto& p) {
                             return testsupport::caseName(p.index, p.param.script);
                         });

bool keyWaiting() {
    pc::Regs r;
    r.ax = 0x0100;
    pc::int86(0x16, r);
    return !r.zero();
}

TEST(ScriptRunner, IdleWaitsUntilTheProgramWaitsForAKey) {
    pc::testing::boot({"--keys=idle; type ok"});
    pc::delayMilliseconds(500);
    EXPECT_FALSE(keyWaiting()) << "a busy program is not idle";
    EXPECT_EQ(readKey() & 0xFF, 'o') << "the wait for a key meets the idle";
    EXPECT_EQ(readKey() & 0xFF, 'k');
}

TEST(ScriptRunner, ModifiedAndGreyKeysReachTheBios) {
    pc::testing::boot({"--keys=key Ctrl+a; key A; key Up; key Alt+x; key F1"});
    EXPECT_EQ(readKey(), 0x1E01);
    EXPECT_EQ(readKey(), 0x1E41);
    EXPECT_EQ(readKey(), 0x48E0);
    EXPECT_EQ(readKey(), 0x2D00);
    EXPECT_EQ(readKey(), 0x3B00);
}

TEST(ScriptRunner, HeadlessWaitWithNothingLeftEndsWith124) {
    pc::testing::boot({"--keys=key a"});
    EXPECT_EQ(readKey() & 0xFF, 'a');
    try {
        readKey();
        FAIL() << "the wait should end the program";
    } catch (const pc::testing::ProgramExit& e) {
        EXPECT_EQ(e.code, 124);
    }
}

// A last press of a key that takes several scan codes reaches the program before the wait for
// the next key ends the run.
struct LastPressCase {
    const char* script;
    uint16_t word;
};

class LastPress : public ::testing::TestWithParam<LastPressCase> {};

TEST_P(LastPress, IsDeliveredBeforeTheRunEnds) {
    pc::testing::boot({std::string("--keys=") + GetParam().script});
    EXPECT_EQ(readKey(), GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(Script, LastPress,
                         ::testing::Values(LastPressCase{"press Shift+a", 0x1E41},
                                           LastPressCase{"press Ctrl+Break", 0x0000},
                                           LastPressCase{"press Up", 0x48E0}),
                         [](const auto& p) {
                             return testsupport::caseName(p.index, p.param.script);
                         });

// A wait of milliseconds ends at its time while the program sits in a delay, not at the next
// frame: the key comes within a millisecond of it.
int64_t keyInterruptAt = -1;

void noteKeyInterrupt() {
    if (keyInterruptAt < 0) keyInterruptAt = pc::virtualNanos();
    pc::inPort(0x60);
    pc::outPort(0x20, 0x20);
}

TEST(ScriptRunner, WaitOfMillisecondsEndsOnTime) {
    for (const int ms : {5, 20, 31}) {
        pc::testing::boot({"--keys=wait " + std::to_string(ms) + "ms; key a; wait 1000000"});
        keyInterruptAt = -1;
        pc::setVector(0x09, pc::handlerEntry(noteKeyInterrupt));
        const int64_t start = pc::virtualNanos();
        pc::delayMilliseconds(100);
        EXPECT_GE(keyInterruptAt - start, ms * 1'000'000LL) << ms;
        EXPECT_LT(keyInterruptAt - start, (ms + 1) * 1'000'000LL) << ms;
    }
}

TEST(ScriptRunner, IdleThatNeverComesEndsWith124) {
    // The program polls the retrace for ever and never waits for a key.
    pc::testing::boot({"--keys=idle; key a"});
    try {
        for (int i = 0; i < 2000; ++i)
            while ((pc::inPort(0x3DA) & 8) == 0) {
            }
        FAIL() << "the idle step should end the run";
    } catch (const pc::testing::ProgramExit& e) {
        EXPECT_EQ(e.code, 124);
        EXPECT_GE(pc::virtualNanos(), 10'000'000'000);
    }
}

// A text view's way of waiting: its own keyboard handler keeps a flag, and the view copies
// its page to the screen after every retrace until the flag is set.
volatile bool escSeen = false;

void escWatcher() {
    if (pc::inPort(0x60) == 0x01) escSeen = true;
    pc::outPort(0x20, 0x20);
}

struct StillCase {
    const char* script;
    bool screenChanges;  // the page differs in every frame
    bool idles;          // the idle step is met (otherwise the run ends with 124)
};

class OwnHandlerIdle : public ::testing::TestWithParam<StillCase> {};

TEST_P(OwnHandlerIdle, StillScreenWithAQuietKeyboardIsIdle) {
    const StillCase& c = GetParam();
    pc::testing::boot({std::string("--keys=") + c.script});
    escSeen = false;
    pc::setVector(0x09, pc::handlerEntry(escWatcher));
    static uint8_t page[4000];
    std::fill(std::begin(page), std::end(page), uint8_t(0x41));
    const uint64_t start = pc::frameNumber();
    int code = -1;
    try {
        while (!escSeen) {
            while ((pc::inPort(0x3DA) & 8) == 0) {
            }
            while ((pc::inPort(0x3DA) & 8) != 0) {
            }
            if (c.screenChanges) ++page[0];
            pc::farCopy(pc::FarPtr{0xB800, 0}, page, sizeof page);
        }
    } catch (const pc::testing::ProgramExit& e) {
        code = e.code;
    }
    if (c.idles) {
        EXPECT_EQ(code, -1) << "the view ended by its Esc";
        EXPECT_LE(pc::frameNumber() - start, 6u);
    } else {
        EXPECT_EQ(code, 124);
        EXPECT_GE(pc::virtualNanos(), 10'000'000'000);
    }
}

INSTANTIATE_TEST_SUITE_P(Script, OwnHandlerIdle,
                         ::testing::Values(StillCase{"idle; key Esc", false, true},
                                           StillCase{"idle; key Esc", true, false},
                                           StillCase{"press Down; idle; key Esc", false, false}),
                         [](const auto& p) {
                             return testsupport::caseName(
                                 p.index, std::string(p.param.script) +
                                              (p.param.screenChanges ? " changing" : " still"));
                         });

TEST(ScriptRunner, KeysAddedLaterRun) {
    pc::testing::boot();
    pc::testing::addKeys("key Esc");
    EXPECT_EQ(readKey(), 0x011B);
    EXPECT_THROW(pc::testing::addKeys("key Nope"), std::runtime_error);
}

}  // namespace
