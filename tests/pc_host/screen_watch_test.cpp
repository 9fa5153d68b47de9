// The screen's change count: it goes up for what shows, and stays for what does not, so that a
// front end can skip the frames that would look the same.
#include <gtest/gtest.h>

#include <functional>

#include "pc/host/clock.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

#include "test_names.h"

namespace {

using pc::FarPtr;
using pc::Regs;

void video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::int86(0x10, r);
}

void crtc(uint8_t index, uint8_t value) {
    pc::outPort(0x3D4, index);
    pc::outPort(0x3D5, value);
}

void dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    pc::outPort(0x3C8, index);
    pc::outPort(0x3C9, r);
    pc::outPort(0x3C9, g);
    pc::outPort(0x3C9, b);
}

void setVesaWindow(uint16_t position) {
    video(0x4F05, 0, 0, position);
}

// Lets frames pass until the blink phase has turned once.
void turnBlinkPhase() {
    const bool phase = pc::screen::blinkPhaseVisible();
    for (int i = 0; i < 40 && pc::screen::blinkPhaseVisible() == phase; ++i)
        pc::delayMilliseconds(15);
}

struct WatchCase {
    const char* what;
    std::function<void()> setUp;  // before the first look
    std::function<void()> act;    // between the looks
    bool shows;
};

void textScreen() {
    video(0x0003);
    video(0x0100, 0, 0x2000);  // cursor off
}

void vesaScreen() {
    video(0x4F02, 0x101);
}

const WatchCase watchCases[] = {
    {"a character on the screen", textScreen,
     [] {
         pc::pokeByte(FarPtr{pc::TextSegment, 2 * 81}, 'A');
     },
     true},
    {"an attribute on the screen", textScreen,
     [] {
         pc::pokeByte(FarPtr{pc::TextSegment, 2 * 1999 + 1}, 0x1E);
     },
     true},
    {"text below the shown rows", textScreen,
     [] {
         pc::pokeByte(FarPtr{pc::TextSegment, 2 * 2000}, 'A');
     },
     false},
    {"the start address", textScreen, [] { crtc(0x0D, 80); }, true},
    {"the start address written again", textScreen, [] { crtc(0x0D, 0); }, false},
    {"a DAC colour of the text palette", textScreen, [] { dac(1, 63, 0, 0); }, true},
    {"a DAC colour text cannot select", textScreen, [] { dac(200, 63, 0, 0); }, false},
    {"the cursor turned on", textScreen, [] { video(0x0100, 0, 0x0607); }, true},
    {"the 8x8 font", textScreen, [] { video(0x1112); }, true},
    {"frames with nothing blinking", textScreen, turnBlinkPhase, false},
    {"frames with a blinking cell",
     [] {
         textScreen();
         pc::pokeByte(FarPtr{pc::TextSegment, 1}, 0x87);
     },
     turnBlinkPhase, true},
    {"frames with the cursor shown", [] { video(0x0003); }, turnBlinkPhase, true},
    {"a mode set", textScreen, [] { video(0x0013); }, true},
    {"a pixel of mode 13h", [] { video(0x0013); },
     [] {
         pc::pokeByte(FarPtr{pc::GraphicsSegment, 320 * 199 + 319}, 5);
     },
     true},
    {"a VESA pixel in the window", vesaScreen,
     [] {
         pc::pokeByte(FarPtr{pc::GraphicsSegment, 9}, 5);
     },
     true},
    {"a VESA pixel in a window left before the look", vesaScreen,
     [] {
         setVesaWindow(2);
         pc::pokeByte(FarPtr{pc::GraphicsSegment, 9}, 5);
         setVesaWindow(4);
     },
     true},
    {"VESA windows moved over unchanged bytes", vesaScreen,
     [] {
         for (uint16_t bank = 0; bank < 4; ++bank) setVesaWindow(bank);
     },
     false},
};

class ScreenWatch : public ::testing::TestWithParam<WatchCase> {};

TEST_P(ScreenWatch, CountsWhatShows) {
    pc::testing::boot({"--keys=wait 1000000"});
    GetParam().setUp();
    const uint64_t before = pc::screen::changeCount();
    // Asked again with nothing in between, the count stays.
    ASSERT_EQ(pc::screen::changeCount(), before);
    GetParam().act();
    pc::outPort(0x80, 0);  // a call point: the program has run since the first look
    EXPECT_EQ(pc::screen::changeCount() != before, GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenWatch, ::testing::ValuesIn(watchCases),
                         [](const auto& p) { return testsupport::caseName(p.param.what); });

}  // namespace
