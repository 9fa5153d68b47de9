// The fonts text art is drawn in, by the names a SAUCE record gives them: the IBM fonts in
// their code pages and the Amiga's Topaz, with the fallbacks SAUCE prescribes for a font this
// build does not have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace art {

struct Font {
    std::string name;  // the font drawn, by its SAUCE name ("IBM VGA 866", "Amiga Topaz 1")
    int height = 16;   // scan lines a glyph in the cell the name asks for: 16, 14 or 8
    const uint8_t* glyphs = nullptr;    // 256 glyphs of `height` lines, bit 7 the leftmost dot
    const uint8_t* glyphs16 = nullptr;  // the same font for a 16-line cell (80x25 text)
    const uint8_t* glyphs14 = nullptr;  // for a 14-line cell (80x25 text on an EGA)
    const uint8_t* glyphs8 = nullptr;   // and for an 8-line cell (80x50 text)
    int codePage = 437;                 // the IBM code page; 0 for Amiga text (ISO-8859-1)
    bool eightDots = false;             // an Amiga font: 8 dots wide, never a ninth column

    // The glyphs for a text cell of `lines` scan lines (16, 14 or 8); nullptr for another.
    const uint8_t* glyphsFor(int lines) const {
        return lines == 16 ? glyphs16 : lines == 14 ? glyphs14 : lines == 8 ? glyphs8 : nullptr;
    }
    // The ROM fonts of the VGA and EGA BIOS: what a text mode shows without a font loaded.
    bool isRomFont() const { return codePage == 437; }
};

// The character a byte stands for in the font: its code page's, or ISO-8859-1's for Amiga
// text. 0 for a byte the code page leaves unassigned.
char32_t codePointOf(const Font& font, uint8_t byte);

struct FontChoice {
    Font font;
    // The name is empty, one SAUCE lists or a short name. A listed font this build does not
    // have is drawn in SAUCE's fallback without a warning; any other name deserves one.
    bool known = true;
};

// The font of a SAUCE font name or a short name (437, cp850, 866, 80x50, topaz, topaz+,
// topaz500, topaz500+, microknight, microknight+, mosoul, pot-noodle, amiga). Case and runs of
// spaces do not matter. An empty name is IBM VGA.
FontChoice chooseFont(std::string_view name);

// The warning line for a name outside the list: the name and the font drawn instead.
std::string unknownFontWarning(std::string_view name, const Font& drawn);

// Every SAUCE font name and short name, with the font each is drawn in.
struct FontListing {
    std::string name;
    std::string drawnAs;
    bool shortName = false;
};
std::vector<FontListing> fontListing();

}  // namespace art
