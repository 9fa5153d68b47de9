// Small files of the text art formats, built from readable recipes: rows of characters with
// their attributes, a font whose glyphs say which character and bank they belong to, a palette
// of distinct colours, and SAUCE records. The reader tests, the exporter's and the viewer's
// tests and the seeds of the formats' fuzz target are made from these.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace recipes {

// Character and attribute pairs. `text` gives the characters; `attrs` one attribute for every
// character as hex digit pairs ("1F4E07"), or a single pair for all of them.
inline std::string pairs(const std::string& text, const std::string& attrs) {
    auto hex = [&](size_t i) { return uint8_t(std::stoi(attrs.substr(i * 2, 2), nullptr, 16)); };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        out += char(attrs.size() == 2 ? hex(0) : hex(i));
    }
    return out;
}

inline std::string word(uint16_t v) {
    return std::string{char(v & 0xFF), char(v >> 8)};
}

inline std::string bigEndian32(uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Glyph row `line` of character `ch` in bank `bank`: the character's code, complemented in the
// second bank, with its line number in the low bits of the last lines, so that no two glyphs of
// the font are alike and none is a ROM glyph.
inline uint8_t glyphRow(int ch, int bank, int line, int height) {
    uint8_t v = uint8_t(ch);
    if (line >= height - 2) v = uint8_t(v ^ (line + 1));
    return bank == 0 ? v : uint8_t(~v);
}

inline std::string font(int height, int banks = 1) {
    std::string out;
    for (int bank = 0; bank < banks; ++bank)
        for (int ch = 0; ch < 256; ++ch)
            for (int line = 0; line < height; ++line) out += char(glyphRow(ch, bank, line, height));
    return out;
}

// Colour i of the recipe palette, 6-bit red, green and blue: unlike any standard colour.
inline uint8_t paletteComponent(int i, int c) {
    const uint8_t v[3] = {uint8_t(i * 4 + 1), uint8_t(62 - i * 3), uint8_t((i * 9 + 5) % 64)};
    return v[c];
}

inline std::string palette() {
    std::string out;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) out += char(paletteComponent(i, c));
    return out;
}

// A SAUCE record, with the Ctrl-Z before it and a comment block of `comments` lines.
struct Sauce {
    uint8_t dataType = 1;
    uint8_t fileType = 1;
    uint16_t tInfo1 = 0;
    uint16_t tInfo2 = 0;
    uint8_t flags = 0;
    std::string fontName;
    uint32_t fileSize = 0;
    int comments = 0;
    bool commentMark = true;  // "COMNT" before the comment lines
    bool endMark = true;      // a Ctrl-Z before it all
};

inline std::string sauce(const Sauce& s) {
    std::string out = s.endMark ? "\x1A" : "";
    if (s.comments > 0) {
        if (s.commentMark) out += "COMNT";
        for (int i = 0; i < s.comments; ++i) {
            std::string line = "comment line " + std::to_string(i + 1);
            line.resize(64, ' ');
            out += line;
        }
    }
    std::string r = "SAUCE00";
    std::string title = "Recipe";
    title.resize(35, ' ');
    r += title;
    r += std::string(20, ' ') + std::string(20, ' ') + "19961224";
    r += char(s.fileSize) +
         std::string{char(s.fileSize >> 8), char(s.fileSize >> 16), char(s.fileSize >> 24)};
    r += char(s.dataType);
    r += char(s.fileType);
    r += word(s.tInfo1) + word(s.tInfo2) + word(0) + word(0);
    r += char(s.comments);
    r += char(s.flags);
    std::string name = s.fontName;
    name.resize(22, '\0');
    r += name;
    return out + r;
}

// XBin: the header and its flags, the optional palette and font, the cells plain or in runs.
struct XBin {
    uint16_t width = 4;
    uint16_t height = 2;
    int fontHeight = 16;
    bool withPalette = false;
    bool withFont = false;
    bool compress = false;
    bool nonBlink = false;
    bool twoBanks = false;
    std::string cells;  // pairs, row after row
};

// The runs of XBin's compression: a byte of type (bits 6-7) and count - 1, then what the type
// leaves to each cell. Every type is used where it fits.
inline std::string xbinRuns(const std::string& cells) {
    const size_t n = cells.size() / 2;
    auto ch = [&](size_t i) { return cells[i * 2]; };
    auto at = [&](size_t i) { return cells[i * 2 + 1]; };
    std::string out;
    size_t i = 0;
    while (i < n) {
        size_t same = 1;
        while (i + same < n && same < 64 && ch(i + same) == ch(i) && at(i + same) == at(i)) ++same;
        size_t sameCh = 1;
        while (i + sameCh < n && sameCh < 64 && ch(i + sameCh) == ch(i)) ++sameCh;
        size_t sameAt = 1;
        while (i + sameAt < n && sameAt < 64 && at(i + sameAt) == at(i)) ++sameAt;
        if (same >= 2) {
            out += char(0xC0 | (same - 1));
            out += ch(i);
            out += at(i);
            i += same;
        } else if (sameCh >= 2) {
            out += char(0x40 | (sameCh - 1));
            out += ch(i);
            for (size_t k = 0; k < sameCh; ++k) out += at(i + k);
            i += sameCh;
        } else if (sameAt >= 2) {
            out += char(0x80 | (sameAt - 1));
            out += at(i);
            for (size_t k = 0; k < sameAt; ++k) out += ch(i + k);
            i += sameAt;
        } else {
            out += char(0x00);
            out += ch(i);
            out += at(i);
            ++i;
        }
    }
    return out;
}

inline std::string xbin(const XBin& x) {
    std::string out = "XBIN\x1A" + word(x.width) + word(x.height);
    out += char(x.fontHeight);
    out += char((x.withPalette ? 1 : 0) | (x.withFont ? 2 : 0) | (x.compress ? 4 : 0) |
                (x.nonBlink ? 8 : 0) | (x.twoBanks ? 16 : 0));
    if (x.withPalette) out += palette();
    if (x.withFont) out += font(x.fontHeight, x.twoBanks ? 2 : 1);
    out += x.compress ? xbinRuns(x.cells) : x.cells;
    return out;
}

// ArtWorx ADF: version 1, 64 colours of which the text colours use 16, a font of 16 lines,
// then the pairs of 80 columns.
inline std::string artworx(const std::string& cells) {
    static const int textIndex[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::string colours(64 * 3, '\0');
    for (int i = 0; i < 64; ++i) colours[size_t(i * 3)] = char(i);  // unused ones: a red ramp
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            colours[size_t(textIndex[i] * 3 + c)] = char(paletteComponent(i, c));
    return "\x01" + colours + font(16) + cells;
}

// iCE Draw IDF 1.4: the header with the last column and row, pairs where a run is 01 00, the
// count in a word and the pair, then the font and the palette.
inline std::string iceDrawTo(uint16_t lastColumn, uint16_t lastRow, const std::string& data) {
    return std::string(
               "\x04"
               "1.4") +
           word(0) + word(0) + word(lastColumn) + word(lastRow) + data + font(16) + palette();
}

inline std::string iceDraw(uint16_t columns, const std::string& data) {
    return iceDrawTo(uint16_t(columns - 1), 0, data);
}

inline std::string iceDrawRun(uint16_t count, char ch, uint8_t attr) {
    return std::string("\x01\x00", 2) + word(count) + ch + char(attr);
}

// TundraDraw: the header, then characters and codes.
inline std::string tundra(const std::string& data) {
    return "\x18TUNDRA24" + data;
}

inline std::string tundraColour(uint32_t rgb) {
    return bigEndian32(rgb & 0xFFFFFF);
}

inline std::string tundraPosition(uint32_t row, uint32_t column) {
    return "\x01" + bigEndian32(row) + bigEndian32(column);
}

}  // namespace recipes
