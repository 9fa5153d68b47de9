#include "snapshot.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "png_reader.h"

namespace gifsnap {

namespace {

// The scanout picture: the shared reader's 0x00RRGGBB pixels as colours.
bool readPicture(const std::string& path, Snapshot& s) {
    const testsupport::Png png = testsupport::readPng(path);
    if (!png.error.empty()) return false;
    s.width = png.width;
    s.height = png.height;
    s.pixels.clear();
    s.pixels.reserve(png.pixels.size());
    for (uint32_t p : png.pixels)
        s.pixels.push_back(Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return true;
}

bool isHex(const std::string& t) {
    if (t.size() != 2) return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

Rgb Snapshot::colourOf(uint8_t index) const {
    auto to8 = [](uint8_t v) { return uint8_t((v * 255 + 31) / 63); };
    const Rgb& d = dac[index];
    return Rgb{to8(d.r), to8(d.g), to8(d.b)};
}

bool Snapshot::shows(const std::string& text) const {
    for (const std::string& row : textRows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

Snapshot readSnapshot(const std::string& dir, const std::string& name) {
    Snapshot s;
    std::ifstream txt(dir + "/" + name + ".txt");
    std::string line;
    if (!std::getline(txt, line) || line.rfind("mode ", 0) != 0) return s;
    s.mode = uint16_t(std::strtoul(line.c_str() + 5, nullptr, 16));
    std::vector<std::string> lines;
    while (std::getline(txt, line)) lines.push_back(line);
    for (const std::string& l : lines) {
        std::istringstream fields(l);
        std::string n, r, g, b, rest;
        if (fields >> n >> r >> g >> b && !(fields >> rest) && isHex(n) && isHex(r) && isHex(g) &&
            isHex(b)) {
            s.dac.push_back(Rgb{uint8_t(std::stoul(r, nullptr, 16)),
                                uint8_t(std::stoul(g, nullptr, 16)),
                                uint8_t(std::stoul(b, nullptr, 16))});
        }
    }
    if (s.dac.size() != 256) {
        s.dac.clear();
        // Text modes: the character rows come first, then as many rows of attribute digits.
        size_t rows = lines.size() / 2;
        for (size_t i = 0; i < rows && i < lines.size(); ++i) s.textRows.push_back(lines[i]);
    }
    s.found = readPicture(dir + "/" + name + ".png", s);
    return s;
}

}  // namespace gifsnap
