// Reads back the snapshots a key script takes with "snap NAME": the mode, the text rows or the
// DAC from NAME.txt and the picture from NAME.png.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gifsnap {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

struct Snapshot {
    bool found = false;
    uint16_t mode = 0;
    std::vector<std::string> textRows;  // text modes: the rows as shown (UTF-8)
    std::vector<Rgb> dac;               // graphics modes: the 256 entries, 6-bit values
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // the scanout, row after row
    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The colour the scanout shows for a palette index (6-bit DAC values made 8-bit).
    Rgb colourOf(uint8_t index) const;
    // Whether some text row holds the text.
    bool shows(const std::string& text) const;
};

Snapshot readSnapshot(const std::string& dir, const std::string& name);

}  // namespace gifsnap
