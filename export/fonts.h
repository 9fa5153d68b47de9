// The fonts a picture is drawn with: the ROM fonts of the VGA BIOS, by their SAUCE names, and
// the fonts that art files bring.
#pragma once

#include <cstdint>
#include <string_view>

namespace exporter {

struct Font {
    std::string_view name;  // the SAUCE name
    int height;             // scan lines a glyph
    const uint8_t* glyphs;  // 256 glyphs a bank of `height` bytes, bit 7 the leftmost dot
    // Two banks (XBin's 512 characters): attribute bit 3 picks the bank, so the foreground
    // has the eight colours of bits 0-2 only.
    int banks = 1;
};

// IBM VGA, the 8x16 font of text mode 03h.
const Font& vgaFont();

// The font of a SAUCE font name (case and a trailing code page 437 do not matter); nullptr
// for a font this build does not have.
const Font* findFont(std::string_view name);

}  // namespace exporter
