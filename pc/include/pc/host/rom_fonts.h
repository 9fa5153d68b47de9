// The ROM fonts of the VGA BIOS in code page 437 order, generated at build time from the
// IBM VGA 8x16, IBM EGA 8x14 and IBM BIOS 8x8 outlines (tools/fontgen). Byte j of glyph c is scan line j,
// bit 7 the leftmost dot.
#pragma once

#include <cstdint>

namespace pc {

extern const uint8_t RomFont8x16[256 * 16];
extern const uint8_t RomFont8x14[256 * 14];
extern const uint8_t RomFont8x8[256 * 8];

}  // namespace pc
