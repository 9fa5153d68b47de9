#include "snapshot.h"

#include <cstdlib>

#include "png_reader.h"
#include "snapshot_text.h"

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
    const testsupport::SnapshotText text = testsupport::readSnapshotText(dir + "/" + name + ".txt");
    if (!text.found || text.modeLine.rfind("mode ", 0) != 0) return s;
    s.mode = uint16_t(std::strtoul(text.modeLine.c_str() + 5, nullptr, 16));
    for (const auto& d : text.dac) s.dac.push_back(Rgb{d[0], d[1], d[2]});
    s.textRows = text.rows;
    s.found = readPicture(dir + "/" + name + ".png", s);
    return s;
}

}  // namespace gifsnap
