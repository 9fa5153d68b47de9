// Reads back the snapshots a key script takes with `snap NAME` (and --snap-at-exit): NAME.txt,
// a first line naming the mode, then in text modes the rows as shown (UTF-8) followed by as
// many rows of attributes (two hex digits a cell), in graphics modes the 256 DAC entries ("NN
// RR GG BB", 6-bit values); and NAME.png, the scanout as shown.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "pc/host/screen.h"
#include "png_reader.h"

namespace testsupport {

using pc::Rgb;

struct Snapshot {
    bool found = false;  // both files were there and readable
    std::string modeLine;
    uint16_t mode = 0;                        // the number of modeLine
    std::vector<std::string> rows;            // text modes: the rows as shown (UTF-8)
    std::vector<std::vector<uint8_t>> attrs;  // text modes: the attributes, row after row
    std::vector<Rgb> dac;                     // graphics modes: the 256 entries, 6-bit values
    int width = 0;                            // the scanout
    int height = 0;
    std::vector<Rgb> pixels;

    // The cells of a text row from `column`, as UTF-8 text of `count` characters.
    std::string text(int row, int column = 0, int count = 80) const;
    uint8_t attr(int column, int row) const { return attrs.at(size_t(row)).at(size_t(column)); }
    // Whether some text row holds the text.
    bool shows(const std::string& text) const {
        for (const std::string& row : rows)
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
    // All text rows, one a line, for failure messages.
    std::string screenText() const {
        std::string out;
        for (const std::string& row : rows) out += row + "\n";
        return out;
    }
    Rgb at(int x, int y) const { return pixels.at(size_t(y) * size_t(width) + size_t(x)); }
    // The colour the scanout shows for a palette index.
    Rgb colourOf(uint8_t index) const {
        const Rgb& d = dac.at(index);
        return Rgb{pc::dacTo8(d.r), pc::dacTo8(d.g), pc::dacTo8(d.b)};
    }
};

namespace detail {

inline bool isHexText(const std::string& s, size_t size) {
    if (s.size() != size) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

inline uint8_t hexByte(const std::string& s, size_t at) {
    return uint8_t(std::stoul(s.substr(at, 2), nullptr, 16));
}

// The UTF-8 characters of a line.
inline std::vector<std::string> characters(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

inline void readText(const std::vector<std::string>& lines, Snapshot& snap) {
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string n, r, g, b, rest;
        if (fields >> n >> r >> g >> b && !(fields >> rest) && isHexText(n, 2) && isHexText(r, 2) &&
            isHexText(g, 2) && isHexText(b, 2))
            snap.dac.push_back(Rgb{hexByte(r, 0), hexByte(g, 0), hexByte(b, 0)});
    }
    if (snap.dac.size() == 256) return;
    snap.dac.clear();
    // The attribute rows are the first run of lines of 160 hex digits; as many text rows
    // stand right before them.
    size_t firstAttr = lines.size();
    for (size_t i = 1; i < lines.size(); ++i)
        if (isHexText(lines[i], 160)) {
            firstAttr = i;
            break;
        }
    size_t count = 0;
    while (firstAttr + count < lines.size() && isHexText(lines[firstAttr + count], 160)) ++count;
    if (count == 0 || firstAttr < 1 + count) return;
    for (size_t i = 0; i < count; ++i) {
        snap.rows.push_back(lines[firstAttr - count + i]);
        std::vector<uint8_t> attrs;
        for (size_t c = 0; c < 80; ++c) attrs.push_back(hexByte(lines[firstAttr + i], c * 2));
        snap.attrs.push_back(attrs);
    }
}

}  // namespace detail

inline std::string Snapshot::text(int row, int column, int count) const {
    const std::vector<std::string> cells = detail::characters(rows.at(size_t(row)));
    std::string out;
    for (int c = column; c < column + count && c < int(cells.size()); ++c) out += cells[size_t(c)];
    return out;
}

// The snapshot NAME in `dir`.
inline Snapshot readSnapshot(const std::filesystem::path& dir, const std::string& name) {
    Snapshot snap;
    const std::vector<std::string> lines = readLines(dir / (name + ".txt"));
    if (lines.empty() || lines[0].rfind("mode ", 0) != 0) return snap;
    snap.modeLine = lines[0];
    snap.mode = uint16_t(std::strtoul(lines[0].c_str() + 5, nullptr, 16));
    detail::readText(lines, snap);
    const Png png = readPng((dir / (name + ".png")).string());
    if (!png.error.empty()) return snap;
    snap.width = png.width;
    snap.height = png.height;
    snap.pixels.reserve(png.pixels.size());
    for (uint32_t p : png.pixels)
        snap.pixels.push_back(Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    snap.found = true;
    return snap;
}

}  // namespace testsupport
