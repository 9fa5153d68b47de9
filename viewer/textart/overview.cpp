// Overview colour blending. Each combination is worked out once per file; later pixels of the
// same combination cost one table read.
#include "textart/overview.h"

#include <algorithm>
#include <cstring>

#include "graphics/modes.h"

const uint8_t TextPalette16[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

uint8_t overviewPalette16[16][3];
uint16_t colourCache[1280];
uint16_t nextPaletteEntry = 1;
uint8_t overviewShapes[256];

namespace {

constexpr uint16_t PaletteFull = 256;
// Grey on black with no coverage: the blank of an untouched cell, black entry 0.
constexpr uint16_t DefaultBlankKey = (0 * 16 + 7) * 5 + 0;

// floor((weight * f + (4 - weight) * g) / 4), worked from the smaller component up so that
// every blend rounds down.
uint8_t blend(uint8_t f, uint8_t g, uint8_t weight) {
    uint8_t low = std::min(f, g);
    unsigned share = f > g ? weight : 4u - weight;
    return uint8_t(low + share * unsigned(std::max(f, g) - low) / 4);
}

}  // namespace

void useOverviewShapes(const art::Font& font) {
    for (int b = 0; b < 256; ++b) {
        uint8_t shape = Plain;
        switch (art::codePointOf(font, uint8_t(b))) {
            case U' ':
                shape = Blank;
                break;
            case U'\u2588':
                shape = Full;
                break;
            case U'\u2591':
                shape = Light;
                break;
            case U'\u2592':
                shape = Medium;
                break;
            case U'\u2593':
            case U'\u258C':
            case U'\u2590':
                shape = Dense;
                break;
            case U'\u2584':
                shape = LowerHalf;
                break;
            case U'\u2580':
                shape = UpperHalf;
                break;
        }
        overviewShapes[b] = shape;
    }
}

void resetOverviewColours() {
    std::memcpy(overviewPalette16, TextPalette16, sizeof overviewPalette16);
    nextPaletteEntry = 1;
    std::memset(colourCache, 0, sizeof colourCache);
    paletteBuffer[0] = paletteBuffer[1] = paletteBuffer[2] = 0;
    colourCache[DefaultBlankKey] = 1;
}

uint8_t newOverviewColour(uint8_t foreground, uint8_t background, uint8_t weight) {
    // The interpreter never passes more; the mask keeps any other caller inside the cache.
    foreground &= 0x0F;
    background &= 0x0F;
    weight = std::min<uint8_t>(weight, 4);
    unsigned key = (background * 16u + foreground) * 5u + weight;
    if (colourCache[key] != 0) return uint8_t(colourCache[key] - 1);
    if (nextPaletteEntry >= PaletteFull) return 255;
    uint8_t* entry = paletteBuffer + nextPaletteEntry * 3;
    for (int i = 0; i < 3; ++i)
        entry[i] =
            blend(overviewPalette16[foreground][i], overviewPalette16[background][i], weight);
    colourCache[key] = uint16_t(nextPaletteEntry + 1);
    return uint8_t(nextPaletteEntry++);
}

uint16_t overviewPixels(uint8_t shape, uint8_t fg, uint8_t bg) {
    static constexpr uint8_t Weights[6] = {0, 2, 4, 1, 2, 3};
    uint8_t top, bottom;
    if (shape == LowerHalf) {
        top = overviewColour(0, bg, 0);
        bottom = overviewColour(fg, 0, 4);
    } else if (shape == UpperHalf) {
        top = overviewColour(fg, 0, 4);
        bottom = overviewColour(0, bg, 0);
    } else {
        uint8_t weight = shape == Plain && fg == bg ? 0 : Weights[shape];
        top = bottom = overviewColour(fg, bg, weight);
    }
    return uint16_t(top | bottom << 8);
}
