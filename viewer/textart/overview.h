// Overview colours: a foreground, a background and a coverage weight become one palette entry
// whose colour blends the two, given out in the order the combinations first occur in a file.
#pragma once

#include <cstdint>

#include "art/fonts.h"

// The 16 text colours as 8-bit red, green and blue.
extern const uint8_t TextPalette16[16][3];

// The 16 colours the blends take: the text colours, set again at the start of every file, or
// the palette of a file that brings its own.
extern uint8_t overviewPalette16[16][3];

// (background * 16 + foreground) * 5 + weight -> palette index + 1; 0 while not given out.
extern uint16_t colourCache[1280];
// The next palette entry to give out, 1..256 (256: the palette is full).
extern uint16_t nextPaletteEntry;

void resetOverviewColours();

// Gives a combination without a cache entry the next palette entry, filled with its blend.
uint8_t newOverviewColour(uint8_t foreground, uint8_t background, uint8_t weight);

// Foreground and background 0-15 (bold and blink applied), weight 0 (only background) to 4
// (only foreground). Fills paletteBuffer as it goes; a combination seen before costs one
// table read.
inline uint8_t overviewColour(uint8_t foreground, uint8_t background, uint8_t weight) {
    if (foreground < 16 && background < 16 && weight <= 4) {
        uint16_t entry = colourCache[(background * 16u + foreground) * 5u + weight];
        if (entry != 0) return uint8_t(entry - 1);
    }
    return newOverviewColour(foreground, background, weight);
}

// What a character covers of its cell, for the blend.
enum OverviewShape : uint8_t { Blank, Plain, Full, Light, Medium, Dense, LowerHalf, UpperHalf };

// The shape of each byte in the font of the file on view: the space is blank, the block
// characters cover what they draw wherever the font has them, every other glyph is plain.
extern uint8_t overviewShapes[256];

// The shapes of `font`'s bytes into overviewShapes, by the characters they stand for.
void useOverviewShapes(const art::Font& font);

// The two pixels of a cell of a shape in a foreground and a background: the top one in the low
// byte, the bottom one in the high byte.
uint16_t overviewPixels(uint8_t shape, uint8_t fg, uint8_t bg);
