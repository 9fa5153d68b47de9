// The VGA programmed for the look of the file on view, after the display mode is set: 8-dot
// cells where SAUCE or an Amiga font asks for them, the file's font or else the font SAUCE names
// in the character generator (a file's second bank through the character map select) and its
// palette in the DAC. The view's mode set at its end puts back the BIOS font and colours.
#pragma once

#include <cstdint>

// In the text modes only; the overview modes take the palette into their blends instead.
void showFileLook();

// One DAC entry, 6 bits a component.
void setDacColour(uint8_t index, const uint8_t* rgb6);
