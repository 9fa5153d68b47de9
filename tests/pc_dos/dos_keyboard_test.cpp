// Keyboard input through DOS: 07h and 08h without echo, 0Bh, and Ctrl-Break.
#include "dos_fixture.h"
#include "pc/console.h"
#include "pc/host/clock.h"
#include "pc/host/screen.h"
#include "test_machine.h"

using pc::Regs;

namespace {

uint8_t dosKey(uint8_t function) {
    return DosTest::call(Regs{.ax = uint16_t(function << 8)}).al();
}

}  // namespace

TEST_F(DosTest, KeysComeOneByteAtATimeWithExtendedKeysInTwo) {
    boot({"--keys=type a; key Up; key F1; key Home; key Ctrl+Z; key F11"});
    const std::vector<uint8_t> expected = {'a', 0, 0x48, 0, 0x3B, 0, 0x47, 0x1A, 0, 0x85};
    std::vector<uint8_t> got;
    for (size_t i = 0; i < expected.size(); ++i) got.push_back(dosKey(i % 2 ? 0x08 : 0x07));
    EXPECT_EQ(got, expected);
}

TEST_F(DosTest, KeyStatusSeesWaitingKeysAndTheSecondHalf) {
    boot({"--keys=idle; key Right"});
    EXPECT_EQ(dosKey(0x0B), 0x00);
    EXPECT_EQ(dosKey(0x07), 0x00);  // waits for the key
    EXPECT_EQ(dosKey(0x0B), 0xFF);  // its scan code is still to come
    EXPECT_EQ(dosKey(0x07), 0x4D);
    EXPECT_EQ(dosKey(0x0B), 0x00);
}

TEST_F(DosTest, CtrlBreakEndsTheProgramAtAKeyReadThatChecksIt) {
    boot({"--keys=key Ctrl+Break; type x"});
    pc::con::start();
    try {
        dosKey(0x08);
        ADD_FAILURE() << "08h went on after Ctrl-Break";
    } catch (const pc::testing::ProgramExit& e) {
        EXPECT_EQ(e.code, 255);
    }
    EXPECT_EQ(testsupport::textRow(0), "^C");
}

TEST_F(DosTest, KeyReadWithoutBreakCheckGoesOn) {
    boot({"--keys=key Ctrl+Break; type x"});
    uint8_t key = 0;
    while (key == 0) key = dosKey(0x07);  // the break may leave a 0000h word before the x
    EXPECT_EQ(key, 'x');
}

TEST_F(DosTest, KeyStatusLoopWaitsAFrameAtATime) {
    // A menu's loop: nothing but 0Bh until a key comes. Each test after the first waits for the
    // next frame or key instead of spinning, and the key is seen as soon as it arrives.
    boot({"--keys=wait 5; key a"});
    const uint64_t start = pc::frameNumber();
    int tests = 0;
    while (dosKey(0x0B) == 0x00) ++tests;
    const uint64_t frames = pc::frameNumber() - start;
    EXPECT_GE(frames, 5u);
    EXPECT_LE(frames, 6u);
    EXPECT_LE(tests, 8);
    EXPECT_EQ(dosKey(0x07), 'a');
}
