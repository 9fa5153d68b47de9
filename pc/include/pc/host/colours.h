// The VGA's colours, one model for the machine, the viewer's readers and the exporter: 6-bit DAC
// values and the 8 bits a monitor shows of them, the 64 colours of the EGA palette the BIOS
// loads, and the 16 text colours that the attribute palette of the text modes picks from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// 8-bit value of a 6-bit DAC value: v * 255 / 63, rounded.
constexpr uint8_t dacTo8(uint8_t v) {
    return uint8_t((v * 255 + 31) / 63);
}

// A colour as the DAC holds it: red, green and blue of 6 bits each.
using Dac6 = std::array<uint8_t, 3>;

// One of the 64 EGA colours: index bits 5..0 are r g b R G B (capitals 2/3 of full, small
// letters 1/3).
constexpr Dac6 egaColour(uint8_t index) {
    return {uint8_t(((index >> 2) & 1) * 0x2A + ((index >> 5) & 1) * 0x15),
            uint8_t(((index >> 1) & 1) * 0x2A + ((index >> 4) & 1) * 0x15),
            uint8_t((index & 1) * 0x2A + ((index >> 3) & 1) * 0x15)};
}

// The attribute palette a text mode set loads: the DAC entry of each of the 16 text colours
// (brown is entry 14h, the EGA's dark yellow made brown).
inline constexpr std::array<uint8_t, 16> TextAttributePalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The 16 text colours as the DAC holds them after a mode set.
inline constexpr std::array<Dac6, 16> TextColours6 = [] {
    std::array<Dac6, 16> colours{};
    for (std::size_t i = 0; i < 16; ++i) colours[i] = egaColour(TextAttributePalette[i]);
    return colours;
}();

// The same as the scanout shows them.
inline constexpr std::array<Rgb, 16> TextColours = [] {
    std::array<Rgb, 16> colours{};
    for (std::size_t i = 0; i < 16; ++i)
        colours[i] = {dacTo8(TextColours6[i][0]), dacTo8(TextColours6[i][1]),
                      dacTo8(TextColours6[i][2])};
    return colours;
}();

}  // namespace pc
