// prelude, the pack's intro: the start-up checks, the palette animation and the end. The
// program's state lives in the globals below; the text messages are in message.h.
#pragma once

#include <array>
#include <cstdint>

// ---- Colour data ----

constexpr int RampCount = 15;
constexpr int RampLength = 16;
constexpr int RampSetBytes = RampCount * RampLength;
constexpr int RampSetCount = 6;

// 15 ramps of 16 entries; entry c (1-16) of ramp r (1-15) is byte 16 (r - 1) + (c - 1), a
// colour number into `palette`.
using RampSet = std::array<uint8_t, RampSetBytes>;

extern uint8_t palette[768];  // 256 colours of 6-bit red, green, blue
extern uint8_t* rampSets;     // 6 RampSets from the heap, while the graphics stage runs
extern RampSet ramps;         // the working copy of the current set, rotated in place

// ---- Animation state ----

struct AnimationState {
    uint16_t frameNumber = 1;  // 1 to 16 within a set
    uint16_t setNumber = 1;    // 1 to 6
    uint8_t brightness = 0;    // 0 to 255
    int8_t frameDelay = 75;    // milliseconds
    uint8_t lastKey = 0;
};
extern AnimationState animation;

// ---- Checks and screen ----

// Ends the program with the memory line and exit code 1 unless `bytes` of heap are free.
void requireMemory(int32_t bytes);
// Sets mode 13h; ends the program with "VGA REQUIRED" and exit code 1 (back in mode 03h)
// when the mode did not take.
void requireVga();
void setVideoMode(uint8_t mode);

// ---- Animation ----

void loadRampSet();
void rotateRamps();
void writeRampPalette();

// Start-up steps after the detection: the report, the checks, the unpacking, the first DAC
// load and the picture. Ends the program on a failure.
void startIntro();
// Set 1, frame 1, brightness 0.
void startAnimation();
// One frame of the animation; false once Esc (or a scan code of 1Bh) has been read.
bool animationFrame();
// Back to text mode with the credit line; the keyboard is emptied.
void endIntro();

extern const char* const CreditLine;

int preludeMain(int argc, char** argv);
