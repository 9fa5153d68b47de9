// The keyboard controller, IRQ 1, the BIOS keyboard handler and INT 16h.
#include <initializer_list>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "pc/host/clock.h"
#include "pc/interrupts.h"
#include "pc/ports.h"
#include "test_machine.h"

namespace {

using pc::Regs;

void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) pc::detail::keyboardReceive(b);
    // The serial line takes about a millisecond a byte.
    pc::delayMilliseconds(uint32_t(bytes.size()) * 2 + 2);
}

// Everything in the BIOS buffer, read with function `fn` (00h or 10h) until it is empty.
std::vector<uint16_t> drain(uint8_t fn) {
    std::vector<uint16_t> words;
    for (int i = 0; i < 40; ++i) {
        Regs r;
        r.ax = uint16_t((fn + 1) << 8);
        pc::int86(0x16, r);
        if (r.zero()) break;
        r.ax = uint16_t(fn << 8);
        pc::int86(0x16, r);
        words.push_back(r.ax);
    }
    return words;
}

using KeyboardTest = CoreTest;

struct Translation {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t enhanced;  // INT 16h 10h
    uint16_t standard;  // INT 16h 00h, 0 when dropped
};

TEST_F(KeyboardTest, ScanCodesBecomeBiosWords) {
    const Translation cases[] = {
        {"a", {0x1E, 0x9E}, 0x1E61, 0x1E61},
        {"Shift+a", {0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41, 0x1E41},
        {"right Shift+a", {0x36, 0x1E, 0x9E, 0xB6}, 0x1E41, 0x1E41},
        {"Ctrl+a", {0x1D, 0x1E, 0x9E, 0x9D}, 0x1E01, 0x1E01},
        {"Alt+a", {0x38, 0x1E, 0x9E, 0xB8}, 0x1E00, 0x1E00},
        {"right Ctrl+a", {0xE0, 0x1D, 0x1E, 0x9E, 0xE0, 0x9D}, 0x1E01, 0x1E01},
        {"Caps Lock a", {0x3A, 0xBA, 0x1E, 0x9E, 0x3A, 0xBA}, 0x1E41, 0x1E41},
        {"Shift+2", {0x2A, 0x03, 0x83, 0xAA}, 0x0340, 0x0340},
        {"Esc", {0x01, 0x81}, 0x011B, 0x011B},
        {"Enter", {0x1C, 0x9C}, 0x1C0D, 0x1C0D},
        {"Backspace", {0x0E, 0x8E}, 0x0E08, 0x0E08},
        {"F1", {0x3B, 0xBB}, 0x3B00, 0x3B00},
        {"Shift+F1", {0x2A, 0x3B, 0xBB, 0xAA}, 0x5400, 0x5400},
        {"Alt+F1", {0x38, 0x3B, 0xBB, 0xB8}, 0x6800, 0x6800},
        {"F11", {0x57, 0xD7}, 0x8500, 0},
        {"F12", {0x58, 0xD8}, 0x8600, 0},
        {"keypad Up", {0x48, 0xC8}, 0x4800, 0x4800},
        {"grey Up", {0xE0, 0x48, 0xE0, 0xC8}, 0x48E0, 0x4800},
        {"grey Up, keyboard's own shift",
         {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA},
         0x48E0,
         0x4800},
        {"grey Del", {0xE0, 0x53, 0xE0, 0xD3}, 0x53E0, 0x5300},
        {"Ctrl+grey Home", {0x1D, 0xE0, 0x47, 0xE0, 0xC7, 0x9D}, 0x77E0, 0x7700},
        {"Ctrl+grey Up", {0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0x9D}, 0x8DE0, 0},
        {"keypad Enter", {0xE0, 0x1C, 0xE0, 0x9C}, 0xE00D, 0x1C0D},
        {"keypad /", {0xE0, 0x35, 0xE0, 0xB5}, 0xE02F, 0x352F},
        {"Num Lock keypad 8", {0x45, 0xC5, 0x48, 0xC8, 0x45, 0xC5}, 0x4838, 0x4838},
        {"Num Lock grey Up", {0x45, 0xC5, 0xE0, 0x48, 0xE0, 0xC8, 0x45, 0xC5}, 0x48E0, 0x4800},
    };
    for (const Translation& c : cases) {
        for (uint8_t fn : {0x10, 0x00}) {
            SetUp();
            for (uint8_t b : c.bytes) pc::detail::keyboardReceive(b);
            pc::delayMilliseconds(40);
            std::vector<uint16_t> expected;
            uint16_t word = fn == 0x10 ? c.enhanced : c.standard;
            if (word != 0) expected.push_back(word);
            EXPECT_EQ(drain(fn), expected) << c.what << " with function " << int(fn);
        }
    }
}

TEST_F(KeyboardTest, ShiftStatesFollowMakeAndBreak) {
    send({0x2A, 0x1D});
    EXPECT_EQ(bda8(0x17) & 0x06, 0x06);
    send({0xAA});
    EXPECT_EQ(bda8(0x17) & 0x06, 0x04);
    send({0x9D});
    EXPECT_EQ(bda8(0x17) & 0x06, 0x00);
    // Left and right Ctrl held together: releasing one keeps Ctrl down.
    send({0x1D, 0xE0, 0x1D, 0x9D});
    EXPECT_EQ(bda8(0x17) & 0x04, 0x04);
    send({0xE0, 0x9D});
    EXPECT_EQ(bda8(0x17) & 0x04, 0x00);
}

TEST_F(KeyboardTest, HeldKeyRepeatsAfterHalfASecond) {
    pc::detail::keyboardReceive(0x1E);
    pc::delayMilliseconds(400);
    EXPECT_EQ(drain(0x10).size(), 1u);
    // Repeats at 500 ms and every 1/10.9 s after: 500, 592, 683, 775, 867, 959.
    pc::delayMilliseconds(600);
    EXPECT_EQ(drain(0x10), std::vector<uint16_t>(6, 0x1E61));
    pc::detail::keyboardReceive(0x9E);
    pc::delayMilliseconds(1000);
    EXPECT_TRUE(drain(0x10).empty());

    // Only the key pressed last repeats; releasing another key does not stop it.
    send({0x1E, 0x30, 0x9E});
    pc::delayMilliseconds(540);
    EXPECT_EQ(drain(0x10), (std::vector<uint16_t>{0x1E61, 0x3062, 0x3062}));
}

TEST_F(KeyboardTest, FullBufferDropsFurtherKeys) {
    for (int i = 0; i < 20; ++i) send({0x1E, 0x9E});
    EXPECT_EQ(drain(0x10).size(), 15u);
}

TEST_F(KeyboardTest, CtrlBreakEmptiesBufferAndSetsFlags) {
    send({0x1E, 0x9E, 0x30, 0xB0});
    EXPECT_FALSE(pc::detail::takeBreakFlag());
    send({0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D});
    EXPECT_TRUE(pc::detail::takeBreakFlag());
    EXPECT_FALSE(pc::detail::takeBreakFlag());
    EXPECT_EQ(bda8(0x71) & 0x80, 0x80);
    EXPECT_EQ(drain(0x10), (std::vector<uint16_t>{0x0000}));
}

// A program's own vector 9 handler, as the text view installs one.
std::vector<uint8_t> seen;
int handlerCalls = 0;
bool interruptsOffInHandler = true;

void recordingHandler() {
    ++handlerCalls;
    interruptsOffInHandler =
        interruptsOffInHandler && !pc::detail::machine().core.interruptsEnabled;
    seen.push_back(pc::inPort(0x60));
    uint8_t b = pc::inPort(0x61);
    pc::outPort(0x61, uint8_t(b | 0x80));
    pc::outPort(0x61, b);
    pc::outPort(0x20, 0x20);
}

class ProgramHandlerTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        seen.clear();
        handlerCalls = 0;
        interruptsOffInHandler = true;
    }
};

TEST_F(ProgramHandlerTest, SeesEveryByteAndNothingReachesTheBuffer) {
    pc::FarPtr bios = pc::getVector(9);
    pc::FarPtr mine = pc::handlerEntry(recordingHandler);
    EXPECT_EQ(pc::handlerEntry(recordingHandler), mine);
    EXPECT_NE(mine, bios);
    pc::setVector(9, mine);
    EXPECT_EQ(pc::getVector(9), mine);
    EXPECT_EQ(pc::peekByte(mine), 0xCF);

    send({0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0x1C, 0x9C});
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0x1C, 0x9C}));
    EXPECT_TRUE(interruptsOffInHandler);
    EXPECT_TRUE(pc::detail::machine().core.interruptsEnabled);
    EXPECT_TRUE(pc::detail::biosKeyBufferEmpty());
    // Port 61h keeps its speaker bits; bit 7 is not stored.
    EXPECT_EQ(pc::inPort(0x61) & 0x80, 0);

    pc::setVector(9, bios);
    send({0x1E, 0x9E});
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(drain(0x10), (std::vector<uint16_t>{0x1E61}));
}

void forgetfulHandler() {
    ++handlerCalls;
    seen.push_back(pc::inPort(0x60));
}

// The Pause key holds the machine in the BIOS's pause loop until the next key, which ends it
// and is not kept.
TEST(PauseKey, HoldsTheMachineUntilTheNextKey) {
    pc::testing::boot({"--speed=max", "--keys=key Pause; wait 60; key a; key b; wait 1000000"});
    const uint64_t start = pc::frameNumber();
    for (int i = 0; i < 10; ++i) pc::delayMilliseconds(1);
    EXPECT_GE(pc::frameNumber() - start, 60u) << "the program ran during the pause";
    EXPECT_EQ(pc::peekByte(pc::FarPtr{0x40, 0x18}) & 0x08, 0) << "the pause is over";
    Regs r;
    r.ax = 0x1000;
    pc::int86(0x16, r);
    EXPECT_EQ(r.ax, 0x3062) << "the key that ended the pause is not kept";
}

// A program's own keyboard handler gets the Pause key's bytes, and nothing holds the machine.
TEST_F(ProgramHandlerTest, SeesThePauseSequence) {
    pc::setVector(9, pc::handlerEntry(recordingHandler));
    const uint64_t start = pc::frameNumber();
    send({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
    EXPECT_LE(pc::frameNumber() - start, 2u);
}

TEST_F(ProgramHandlerTest, NextByteWaitsForEndOfInterrupt) {
    pc::setVector(9, pc::handlerEntry(forgetfulHandler));
    send({0x1E, 0x9E, 0x30});
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E}));
    pc::outPort(0x20, 0x20);
    pc::delayMilliseconds(10);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E}));
}

TEST_F(ProgramHandlerTest, KeyInterruptWaitsWhileInterruptsAreDisabled) {
    pc::setVector(9, pc::handlerEntry(recordingHandler));
    pc::disableInterrupts();
    pc::detail::keyboardReceive(0x1E);
    pc::delayMilliseconds(100);
    for (int i = 0; i < 10; ++i) pc::inPort(0x3DA);
    EXPECT_EQ(handlerCalls, 0);
    pc::enableInterrupts();
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E}));
}

TEST_F(KeyboardTest, StatusPollWaitsForTheByte) {
    // With interrupts off, a program polls the controller's status for the next byte: the
    // polling waits for the keyboard rather than spinning through the frames.
    boot({"--keys=wait 3; key a"});
    pc::disableInterrupts();
    const uint64_t start = pc::frameNumber();
    int reads = 0;
    while ((pc::inPort(0x64) & 0x01) == 0) ++reads;
    EXPECT_EQ(pc::inPort(0x60), 0x1E);
    pc::enableInterrupts();
    EXPECT_GE(pc::frameNumber() - start, 3u);
    EXPECT_LE(pc::frameNumber() - start, 4u);
    EXPECT_LE(reads, 10);
}

TEST_F(KeyboardTest, ReadWaitsForTheKeyboard) {
    pc::detail::keyboardReceive(0x1E);
    pc::detail::keyboardReceive(0x9E);
    Regs r;
    r.ax = 0x0000;
    pc::int86(0x16, r);
    EXPECT_EQ(r.ax, 0x1E61);

    // With nothing coming, a test for a key costs little time; a test loop with nothing else in
    // it waits a frame at a time.
    int64_t before = pc::virtualNanos();
    for (int i = 0; i < 10; ++i) {
        r.ax = 0x0100;
        pc::int86(0x16, r);
        EXPECT_TRUE(r.zero());
    }
    EXPECT_GE(pc::virtualNanos() - before, 7 * pc::detail::framePeriod());
    EXPECT_LE(pc::virtualNanos() - before, 10 * pc::detail::framePeriod());
}

}  // namespace

namespace {

using testsupport::exitCodeOf;

using IdleTest = CoreTest;

TEST_F(IdleTest, WaitingForAKeyWithTheScriptUsedUpEndsTheRun) {
    boot({}, false);
    Regs r;
    r.ax = 0x0000;
    EXPECT_EQ(exitCodeOf([&r] { pc::int86(0x16, r); }), 124);

    // A key test finds nothing for a whole frame: idle, too.
    boot({}, false);
    int64_t start = pc::virtualNanos();
    EXPECT_EQ(exitCodeOf([] {
                  for (int i = 0; i < 1000; ++i) {
                      Regs t;
                      t.ax = 0x0100;
                      pc::int86(0x16, t);
                  }
              }),
              124);
    EXPECT_LE(pc::virtualNanos() - start, 3 * pc::detail::framePeriod());

    // A key that comes first is read.
    boot({"--keys=key a"}, false);
    r.ax = 0x0000;
    pc::int86(0x16, r);
    EXPECT_EQ(r.ax, 0x1E61);
}

}  // namespace
