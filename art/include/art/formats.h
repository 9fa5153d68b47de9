// The formats of text art: how a file's format is told and where the parts of a file lie. The
// readers of the formats besides ANSI (art/src) hand their cells to art::draw.
//
//   ANSI         code page 437 text with ANSI escape sequences (and plain text)
//   BIN          character and attribute pairs, as text memory holds them
//   XBin         a header, a palette, a font of 256 or 512 glyphs, plain or compressed pairs
//   ArtWorx ADF  a version byte, a palette of 64 colours, a font, then 80 columns of pairs
//   iCE Draw IDF a header with the width, run-length pairs, then a font and a palette
//   TundraDraw   a header, then characters with codes for positions and 24-bit colours
//   PCBoard      text with @X colour codes and @CLS@
//   Avatar       text with ^V sequences and ^Y repeats
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "art/canvas.h"
#include "art/input.h"
#include "art/sauce.h"

namespace art {

enum class ArtFormat : uint8_t { Ansi, Bin, XBin, ArtWorx, IceDraw, Tundra, PcBoard, Avatar };

// The name of a format in messages: "BIN", "XBin", "ArtWorx ADF" and so on.
const char* formatName(ArtFormat format);

// The format of a file. The IDs that XBin, TundraDraw and iCE Draw files begin with decide
// first (a SAUCE record of the wrong type must not make them ANSI); then the SAUCE data type and
// file type; then the extension of `name` (BIN, XB, ADF, IDF, TND, PCB, AVT, any case); else
// ANSI, which also stands for plain text.
ArtFormat chooseFormat(const Sauce& sauce, std::string_view name, ByteInput& file);

// Where the parts of a file lie and how its art is meant to be shown, as its header says. A
// data-only record, so that the viewer keeps it as one of its globals.
struct FormatLayout {
    ArtFormat format = ArtFormat::Ansi;
    int32_t columns = 80;  // the art's width
    int32_t rows = 0;      // the height its header gives (XBin); 0: as many as the data fills
    // A font of the file: `glyphCount` glyphs (256, or 512 for XBin's two banks) of
    // `fontHeight` bytes each, bit 7 the leftmost dot, from `fontAt` in the file.
    uint16_t glyphCount = 0;
    uint8_t fontHeight = 0;
    uint64_t fontAt = 0;
    bool hasPalette = false;
    Palette16 palette;
    // Bright backgrounds instead of blinking: XBin's non-blink flag, and the formats of iCE
    // editors (ADF, IDF, TundraDraw), which only know bright backgrounds.
    bool iceColours = false;
    bool compressed = false;  // XBin's runs
    uint64_t dataAt = 0;      // the cells' bytes, up to dataEnd
    uint64_t dataEnd = 0;
};

// Glyph bytes a layout's font takes.
constexpr uint32_t fontBytes(const FormatLayout& layout) {
    return uint32_t(layout.glyphCount) * layout.fontHeight;
}

// The layout of a file of `format`, its art being the file's first `sauce.artBytes` bytes (for
// ANSI: its SAUCE width, 80 without one, and those bytes). Gives false with a reason that names
// what is wrong when a part does not fit the file.
bool readLayout(ByteInput& file, const Sauce& sauce, ArtFormat format, FormatLayout& layout,
                std::string& error);

}  // namespace art
