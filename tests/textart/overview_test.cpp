// Overview colour blending: palette entries given out in order of first use, blended colours
// rounded down, entry 0 for the default blank, and a full palette; the shapes of the characters
// in each font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "art/fonts.h"
#include "graphics/modes.h"
#include "test_names.h"
#include "textart/overview.h"

namespace {

struct BlendCase {
    uint8_t fg, bg, weight;
    uint8_t r, g, b;
};

class OverviewBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(OverviewBlend, FirstCallOfAFileGivesEntryOne) {
    const BlendCase& c = GetParam();
    resetOverviewColours();
    ASSERT_EQ(overviewColour(c.fg, c.bg, c.weight), 1);
    EXPECT_EQ(paletteBuffer[3], c.r);
    EXPECT_EQ(paletteBuffer[4], c.g);
    EXPECT_EQ(paletteBuffer[5], c.b);
    EXPECT_EQ(nextPaletteEntry, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, OverviewBlend,
    ::testing::Values(BlendCase{12, 1, 1, 0x3F, 0x15, 0x94}, BlendCase{15, 0, 2, 0x7F, 0x7F, 0x7F},
                      BlendCase{7, 0, 1, 0x2A, 0x2A, 0x2A}, BlendCase{6, 9, 4, 0xAA, 0x55, 0x00},
                      BlendCase{6, 9, 0, 0x55, 0x55, 0xFF}, BlendCase{14, 5, 3, 0xE9, 0xBF, 0x6A}));

TEST(OverviewColours, EveryBlendRoundsDown) {
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 16; ++bg)
            for (int w = 0; w <= 4; ++w) {
                if (fg == 7 && bg == 0 && w == 0) continue;  // the black blank, no entry
                resetOverviewColours();
                uint8_t index = overviewColour(uint8_t(fg), uint8_t(bg), uint8_t(w));
                for (int i = 0; i < 3; ++i) {
                    int f = TextPalette16[fg][i], g = TextPalette16[bg][i];
                    ASSERT_EQ(paletteBuffer[index * 3 + i], (w * f + (4 - w) * g) / 4)
                        << fg << " on " << bg << " weight " << w;
                }
            }
}

TEST(OverviewColours, GreyOnBlackBlankIsBlackEntryZero) {
    std::memset(paletteBuffer, 0x11, sizeof paletteBuffer);
    resetOverviewColours();
    EXPECT_EQ(overviewColour(7, 0, 0), 0);
    EXPECT_EQ(paletteBuffer[0] | paletteBuffer[1] | paletteBuffer[2], 0);
    EXPECT_EQ(nextPaletteEntry, 1);
    EXPECT_EQ(overviewColour(7, 0, 1), 1);
}

TEST(OverviewColours, EntriesInOrderOfFirstUseAndAgainFromOneNextFile) {
    std::memset(paletteBuffer, 0x11, sizeof paletteBuffer);
    resetOverviewColours();
    EXPECT_EQ(overviewColour(1, 2, 3), 1);
    EXPECT_EQ(overviewColour(4, 5, 0), 2);
    EXPECT_EQ(overviewColour(1, 2, 3), 1);
    // Same colour, different key: an entry of its own.
    EXPECT_EQ(overviewColour(3, 9, 4), 3);
    EXPECT_EQ(overviewColour(9, 3, 0), 4);
    EXPECT_EQ(paletteBuffer[5 * 3], 0x11) << "entries past the last one given out are kept";
    resetOverviewColours();
    EXPECT_EQ(overviewColour(4, 5, 0), 1);
}

TEST(OverviewColours, FullPaletteGivesEntry255) {
    resetOverviewColours();
    uint8_t firstEntries[4] = {};
    int given = 0;
    // 255 combinations fill entries 1..255.
    for (int key = 0; given < 255; ++key) {
        uint8_t fg = uint8_t(key % 16), bg = uint8_t(key / 16 % 16), w = uint8_t(key / 256);
        if (fg == 7 && bg == 0 && w == 0) continue;
        uint8_t index = overviewColour(fg, bg, w);
        ASSERT_EQ(index, given + 1);
        if (given < 4) firstEntries[given] = index;
        ++given;
    }
    EXPECT_EQ(nextPaletteEntry, 256);
    uint8_t last[3] = {paletteBuffer[765], paletteBuffer[766], paletteBuffer[767]};
    // The 256th combination and any later one draw with entry 255, storing nothing.
    EXPECT_EQ(overviewColour(15, 15, 4), 255);
    EXPECT_EQ(overviewColour(14, 15, 4), 255);
    EXPECT_EQ(std::memcmp(last, paletteBuffer + 765, 3), 0);
    // Combinations that had entries keep them.
    EXPECT_EQ(overviewColour(0, 0, 0), firstEntries[0]);
    EXPECT_EQ(overviewColour(3, 0, 0), firstEntries[3]);
}

// The shapes by font: the bytes of each that are not plain glyphs, as "byte:shape" pairs. IBM
// VGA's are the blend's own list; a code page has its block characters where it draws them; Amiga
// text has none.
struct ShapeCase {
    const char* font;
    const char* shapes;
};

class OverviewShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(OverviewShapes, FollowTheGlyphsOfTheFont) {
    useOverviewShapes(art::chooseFont(GetParam().font).font);
    std::string got;
    for (int b = 0; b < 256; ++b) {
        if (overviewShapes[b] == Plain) continue;
        if (!got.empty()) got += ' ';
        got += std::to_string(b) + ':' + std::to_string(overviewShapes[b]);
    }
    EXPECT_EQ(got, GetParam().shapes);
}

// Blank 0, Full 2, Light 3, Medium 4, Dense 5, LowerHalf 6, UpperHalf 7.
INSTANTIATE_TEST_SUITE_P(
    Fonts, OverviewShapes,
    ::testing::Values(
        ShapeCase{"IBM VGA", "32:0 176:3 177:4 178:5 219:2 220:6 221:5 222:5 223:7"},
        ShapeCase{"IBM EGA43", "32:0 176:3 177:4 178:5 219:2 220:6 221:5 222:5 223:7"},
        // 850 has the broken bar and Ì where 437 has the side half blocks.
        ShapeCase{"IBM VGA 850", "32:0 176:3 177:4 178:5 219:2 220:6 223:7"},
        ShapeCase{"IBM VGA 866", "32:0 176:3 177:4 178:5 219:2 220:6 221:5 222:5 223:7"},
        ShapeCase{"Amiga Topaz 1", "32:0"}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.font); });

}  // namespace
