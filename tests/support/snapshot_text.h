// The text half of a snapshot, NAME.txt: a first line naming the mode, then in text modes the
// rows as shown (UTF-8) followed by as many rows of attributes (two hex digits a cell), and in
// graphics modes the 256 DAC entries ("NN RR GG BB", 6-bit values).
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "text_lines.h"

namespace testsupport {

struct SnapshotText {
    bool found = false;  // the file has its first line
    std::string modeLine;
    std::vector<std::string> rows;  // text modes
    std::vector<std::vector<uint8_t>> attrs;
    std::vector<std::array<uint8_t, 3>> dac;  // graphics modes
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

}  // namespace detail

inline SnapshotText readSnapshotText(const std::string& path) {
    SnapshotText snap;
    std::vector<std::string> lines = readLines(path);
    if (lines.empty()) return snap;
    snap.found = true;
    snap.modeLine = lines[0];
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string n, r, g, b, rest;
        if (fields >> n >> r >> g >> b && !(fields >> rest) && detail::isHexText(n, 2) &&
            detail::isHexText(r, 2) && detail::isHexText(g, 2) && detail::isHexText(b, 2))
            snap.dac.push_back(
                {detail::hexByte(r, 0), detail::hexByte(g, 0), detail::hexByte(b, 0)});
    }
    if (snap.dac.size() == 256) return snap;
    snap.dac.clear();
    // The attribute rows are the first run of lines of 160 hex digits; as many text rows
    // stand right before them.
    size_t firstAttr = lines.size();
    for (size_t i = 1; i < lines.size(); ++i)
        if (detail::isHexText(lines[i], 160)) {
            firstAttr = i;
            break;
        }
    size_t count = 0;
    while (firstAttr + count < lines.size() && detail::isHexText(lines[firstAttr + count], 160))
        ++count;
    if (count == 0 || firstAttr < 1 + count) return snap;
    for (size_t i = 0; i < count; ++i) {
        snap.rows.push_back(lines[firstAttr - count + i]);
        std::vector<uint8_t> attrs;
        for (size_t c = 0; c < 80; ++c)
            attrs.push_back(detail::hexByte(lines[firstAttr + i], c * 2));
        snap.attrs.push_back(attrs);
    }
    return snap;
}

}  // namespace testsupport
