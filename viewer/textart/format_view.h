// The text view's side of the other formats (BIN, XBin, ADF, IDF, TundraDraw, PCBoard, Avatar)
// and of SAUCE's hints: what a file is, the font and palette it brings into the VGA, and its
// cells through the shared readers into the same targets as ANSI files.
#pragma once

#include <cstdint>

#include "textart/ansi.h"

// Reads what the file is: its SAUCE record, its format and the layout of its parts. Gives
// false, with artLook.message saying why, for a file that cannot be shown; keeps the file
// open for the view otherwise.
bool lookAtArt(const char* name);

// After the display mode is set: 8-dot cells where SAUCE asks for them, the file's font into
// the character generator (its second bank through the character map select) and its palette
// into the DAC in the text modes, or its palette into the blends of the overview modes.
void showArtLook();

// Draws a file of a format other than ANSI into `target`; gives usedRows as renderAnsi does.
uint16_t renderFormat(RenderTarget target);

// Closes the file.
void endArtLook();
