// The text view: shows one text art file in the display mode of the settings.
#pragma once

#include <cstdint>

#include "textart/view_keys.h"

// Byte offset into the page buffer of the first shown row.
extern uint16_t scrollOffset;

void viewTextFile(const char* name);

// The keyboard interrupt handler (vector 9) while a view runs.
void viewKeyHandler();

// Shows the rendered page buffer every frame and scrolls it while keys are held, until Stop.
void showPageBuffer(uint16_t usedRows);
