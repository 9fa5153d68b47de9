// TundraDraw: a version byte and "TUNDRA24", then characters; a code byte before a character
// sets its foreground (2), background (4) or both (6) to colours of 24 bits, and code 1 moves
// to a row and column given in big-endian 32-bit numbers.
#include <cstring>

#include "format_parts.h"

namespace art::detail {

namespace {

constexpr size_t TundraHeaderBytes = 9;
constexpr uint8_t TundraPosition = 1;
constexpr uint8_t TundraForeground = 2;
constexpr uint8_t TundraBackground = 4;
constexpr uint8_t TundraBoth = 6;
constexpr uint8_t CtrlZ = 26;

// Rows beyond this are far past any art and past every sink's limit.
constexpr uint32_t TundraRowLimit = 1u << 24;

// A big-endian 32-bit number, or -1 when the data ends first.
int64_t bigEndian32(InputCursor& in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int b = in.next();
        if (b < 0) return -1;
        v = v << 8 | uint32_t(b);
    }
    return v;
}

// A colour of four bytes: an unused one, then red, green and blue.
bool colour(InputCursor& in, uint32_t& out) {
    const int64_t v = bigEndian32(in);
    if (v < 0) return false;
    out = TrueColourBit | (uint32_t(v) & 0xFFFFFF);
    return true;
}

}  // namespace

bool tundraLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error) {
    const uint64_t size = sauce.artBytes;
    uint8_t h[TundraHeaderBytes];
    if (size < TundraHeaderBytes || !readExactly(file, 0, h, TundraHeaderBytes)) {
        error = pastTheEnd("header", TundraHeaderBytes, 0, size);
        return false;
    }
    if (std::memcmp(h, "\x18TUNDRA24", TundraHeaderBytes) != 0) {
        error = "no TundraDraw header (Ctrl-X and TUNDRA24)";
        return false;
    }
    layout.columns = 80;
    if (sauce.present && sauce.dataType == uint8_t(SauceDataType::Character) &&
        sauce.fileType == uint8_t(SauceCharacterType::TundraDraw) && sauce.tInfo1 != 0)
        layout.columns = sauce.tInfo1;
    layout.iceColours = true;
    layout.dataAt = TundraHeaderBytes;
    layout.dataEnd = size;
    // The Ctrl-Z that ends the art before a SAUCE record is no character of it.
    uint8_t last = 0;
    if (sauce.present && size > TundraHeaderBytes && file.read(size - 1, &last, 1) == 1 &&
        last == CtrlZ)
        layout.dataEnd = size - 1;
    return true;
}

std::string decodeTundra(ByteInput& file, const FormatLayout& layout, Cells& sink) {
    InputCursor in(file, layout.dataAt, layout.dataEnd);
    uint32_t fg = TrueColourBit | 0xAAAAAA, bg = TrueColourBit;
    int32_t row = 0, column = 0;
    for (;;) {
        if (sink.full()) return {};
        const uint64_t at = in.offset();
        int b = in.next();
        if (b < 0) return {};
        if (b == TundraPosition) {
            const int64_t r = bigEndian32(in), c = bigEndian32(in);
            if (c < 0)
                return "the position at byte " + number(at) + " runs past the end of the data";
            if (r >= TundraRowLimit || c >= layout.columns)
                return "the position at byte " + number(at) + " (row " + number(uint64_t(r)) +
                       ", column " + number(uint64_t(c)) + ") lies outside the art (" +
                       number(uint64_t(layout.columns)) + " columns)";
            row = int32_t(r);
            column = int32_t(c);
            continue;
        }
        if (b == TundraForeground || b == TundraBackground || b == TundraBoth) {
            const int ch = in.next();
            const bool ok = ch >= 0 && (b == TundraBackground || colour(in, fg)) &&
                            (b == TundraForeground || colour(in, bg));
            if (!ok) return "the colour at byte " + number(at) + " runs past the end of the data";
            b = ch;
        }
        const uint8_t attr =
            uint8_t(nearestStandardColour(rgbOf(bg)) << 4 | nearestStandardColour(rgbOf(fg)));
        sink.putTrue(row, column, Cell{uint8_t(b), attr}, TrueColours{fg, bg});
        if (++column == layout.columns) {
            column = 0;
            if (++row >= int32_t(TundraRowLimit)) return {};
        }
    }
}

}  // namespace art::detail
