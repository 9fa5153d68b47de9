// The 16 colours of the file on view: its palette, or slots given to its colours of 24 bits as
// they come, shown in the DAC in the text modes and in the overview's blends.
#pragma once

#include <cstdint>

// The file's palette into the overview's blends (and the DAC in the text modes), where it has
// colours of its own.
void showFileColours();

// The slot of a colour of 24 bits (art::TrueColourBit and the colour): its own while slots are
// free, else the nearest.
uint8_t colourSlot(uint32_t colour);
