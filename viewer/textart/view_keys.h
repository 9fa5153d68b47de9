// The keys held while a text view runs. The view's keyboard interrupt handler (textview.cpp)
// writes these records at interrupt time; the display loop and the interpreter read them
// afresh on every pass of a polling loop.
#pragma once

#include <cstdint>

// Held-key bits of keyState.
constexpr uint8_t KeyStop = 0x01;  // Esc, Enter or Space
constexpr uint8_t KeyDown = 0x02;
constexpr uint8_t KeyUp = 0x04;
constexpr uint8_t KeyPageDown = 0x08;
constexpr uint8_t KeyPageUp = 0x10;
constexpr uint8_t KeyHome = 0x20;
constexpr uint8_t KeyEnd = 0x40;

extern volatile uint8_t keyState;
extern volatile uint8_t pauseHeld;  // 1 while Enter or Space is held
// The keyState bits of keys pressed since the display loop last looked, so that a key tapped
// and let go between two frames still acts once.
extern volatile uint8_t keyTaps;
// A keyTaps bit of its own: Esc pressed, told from Enter and Space, whose taps pause.
constexpr uint8_t EscTapped = 0x80;
// Left and Right pressed since playback last looked: -1 for each Left, +1 for each Right.
extern volatile int8_t rateSteps;
