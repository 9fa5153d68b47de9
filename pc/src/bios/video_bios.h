// The video BIOS's calls between INT 10h (video_bios.cpp) and its VESA functions
// (vesa_bios.cpp).
#pragma once

#include "pc/types.h"

namespace pc::detail {

struct VgaState;

// Where the video ROM keeps the ROM fonts (INT 10h 1130h points at them).
constexpr uint16_t Font8x16Off = 0x1000;
constexpr uint16_t Font8x8Off = 0x2000;
constexpr uint16_t Font8x14Off = 0x3000;

// The attribute controller and DAC of the 256-colour modes (13h and the VESA modes).
void set256ColourPalettes(VgaState& v);

// INT 10h 4Fh: the VESA BIOS Extensions. Without VBE the registers stay as they were.
void vesaService(Regs& r);
// The video ROM at C000:0000: signature, ROM fonts, the VBE strings and mode list.
void initVideoRom();

}  // namespace pc::detail
