// The fonts of the IBM code pages and the Amiga's Topaz, generated at build time like the ROM
// fonts (tools/fontgen). Byte j of glyph c is scan line j, bit 7 the leftmost dot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// One code page's glyphs in the three cell heights of the IBM fonts. Code page 437 is the ROM
// fonts themselves.
struct CodePageFont {
    int codePage;
    const uint8_t* font8x16;
    const uint8_t* font8x14;
    const uint8_t* font8x8;
};

// 437 first, then the code pages of code_pages.h in its order.
inline constexpr size_t CodePageFontCount = 15;
extern const CodePageFont CodePageFonts[CodePageFontCount];

// Topaz, the Amiga's Workbench font of Kickstart 1.x, in ISO-8859-1 order: its own 8x8 bitmap
// and the same with each row doubled, as an Amiga's tall pixels show it in an 8x16 cell. In the
// 14-line cell of an EGA six rows are doubled and two single, each line the row nearest it.
extern const uint8_t Topaz8x8[256 * 8];
extern const uint8_t Topaz8x14[256 * 14];
extern const uint8_t Topaz8x16[256 * 16];

}  // namespace pc
