// The fonts a picture is drawn with: the fonts SAUCE names (the IBM fonts in their code pages,
// the Amiga's Topaz), chosen by the shared table of names, and the fonts that art files bring.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exporter {

struct Font {
    std::string_view name;  // the SAUCE name of the font drawn
    int height;             // scan lines a glyph
    const uint8_t* glyphs;  // 256 glyphs a bank of `height` bytes, bit 7 the leftmost dot
    // Two banks (XBin's 512 characters): attribute bit 3 picks the bank, so the foreground
    // has the eight colours of bits 0-2 only.
    int banks = 1;
    // An Amiga font: 8 dots wide, never the VGA's ninth column.
    bool eightDots = false;
};

// IBM VGA, the 8x16 font of text mode 03h.
const Font& vgaFont();

// The font of a SAUCE font name or a short name (437, 866, topaz, ...), or SAUCE's fallback for
// a font this build does not have. A name outside SAUCE's list adds one warning.
const Font& chooseFont(std::string_view name, std::vector<std::string>& warnings);

// What --list-fonts prints: every name and the font it is drawn in, and where the glyphs come
// from.
std::string fontList();

}  // namespace exporter
