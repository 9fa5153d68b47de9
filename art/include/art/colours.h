// Colours beyond the 16 text colours of an attribute: 24-bit colours of cells, the palettes of
// 16 colours that some formats bring, and the way back to the nearest standard colour.
#pragma once

#include <cstdint>

#include "pc/host/colours.h"

namespace art {

using pc::Rgb;

// Colours of a cell beyond the 16 of its attribute (24-bit and 256-colour art). Each is 0 for
// the attribute's colour, or TrueColourBit with red, green and blue in bits 16-23, 8-15, 0-7.
struct TrueColours {
    uint32_t fg = 0;
    uint32_t bg = 0;
    friend constexpr bool operator==(TrueColours, TrueColours) = default;
};

constexpr uint32_t TrueColourBit = uint32_t(1) << 24;

constexpr uint32_t trueColour(Rgb c) {
    return TrueColourBit | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

constexpr Rgb rgbOf(uint32_t colour) {
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
}

// The 16 colours of a palette: 6-bit red, green and blue, as the VGA's DAC takes them.
struct Palette16 {
    uint8_t colour[16][3] = {};
};

// The standard text colours as a palette.
extern const Palette16 StandardPalette;

// The standard text colour (0-15) nearest to a 24-bit colour.
uint8_t nearestStandardColour(Rgb colour);

// The colour of xterm's 256-colour index n (16-255: a cube of 6x6x6, then 24 greys).
constexpr Rgb xtermColour(int n) {
    if (n >= 232) {
        const uint8_t grey = uint8_t(8 + 10 * (n - 232));
        return {grey, grey, grey};
    }
    const int i = n - 16;
    auto level = [](int v) { return uint8_t(v == 0 ? 0 : 55 + 40 * v); };
    return {level(i / 36), level(i / 6 % 6), level(i % 6)};
}

}  // namespace art
