// The text view: shows one text art file in the display mode of the settings.
#pragma once

#include <cstdint>

// Held-key bits of KeyState.
constexpr uint8_t KeyStop = 0x01;  // Esc, Enter or Space
constexpr uint8_t KeyDown = 0x02;
constexpr uint8_t KeyUp = 0x04;
constexpr uint8_t KeyPageDown = 0x08;
constexpr uint8_t KeyPageUp = 0x10;
constexpr uint8_t KeyHome = 0x20;
constexpr uint8_t KeyEnd = 0x40;

// Written by viewKeyHandler at interrupt time, read afresh on every pass of a polling loop.
extern volatile uint8_t KeyState;
extern volatile uint8_t pauseHeld;  // 1 while Enter or Space is held
// The KeyState bits of keys pressed since the display loop last looked, so that a key tapped
// and let go between two frames still acts once.
extern volatile uint8_t keyTaps;

// Byte offset into the page buffer of the first shown row.
extern uint16_t scrollOffset;

void viewTextFile(const char* name);

// The keyboard interrupt handler (vector 9) while a view runs.
void viewKeyHandler();

// Shows the rendered page buffer every frame and scrolls it while keys are held, until Stop.
void showPageBuffer(uint16_t usedRows);
