// Drawn art as text: UTF-8 with colours for today's terminals, and plain CP437 ANSI for an
// 80-column DOS terminal. Both start from the cells and the look a picture is made of.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "render.h"

namespace exporter {

// How a cell shows: its character, its two colours and whether it blinks.
struct CellLook {
    uint8_t ch = 0;
    png::Rgb fg, bg;
    bool blink = false;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The look of cell (row, column) as the picture shows it: the look's colours or the cell's own,
// bright backgrounds under iCE colours, else attribute bit 7 blinks.
CellLook cellLook(const DrawnArt& art, int32_t row, int32_t column);

// The Unicode characters of a code page: 437, another IBM code page the SAUCE font name ends
// in ("IBM VGA 850"), or Latin-1 for Amiga fonts. The symbols of 01h-1Fh and 7Fh are the
// VGA's in every IBM code page.
using CodePage = std::array<char32_t, 256>;
CodePage codePageOf(std::string_view fontName);

// The font name that decides a file's code page: the one given, else the SAUCE record's.
std::string textFontName(const DrawOptions& options, const art::Sauce& sauce);

// One line a row, every cell in its colours, colours reset at each line end.
std::string utf8Text(const DrawnArt& art, const CodePage& codePage, TextColours colours);

// The characters that a DOS terminal takes as controls, drawn instead as the glyph nearest in
// look: NUL as a blank, BEL, BS, TAB, LF, CR, Ctrl-Z and ESC.
uint8_t safeAnsiCharacter(uint8_t ch);

// The first 80 columns as CP437 ANSI: rows from column 0, one CR LF a row (a full row wraps by
// itself), blanks at row ends left out, the 16 standard colours nearest, and a SAUCE record
// with the width and rows when the file had one or draws bright backgrounds.
std::string ansiText(const DrawnArt& art);

}  // namespace exporter
