// The generated ROM fonts against rows of the IBM VGA, EGA and BIOS character ROMs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/rom_fonts.h"

#include "test_names.h"

namespace {

using pc::RomFont8x14;
using pc::RomFont8x16;
using pc::RomFont8x8;

struct GlyphCase {
    const char* what;
    int height;  // 16, 14 or 8
    uint8_t code;
    std::vector<uint8_t> rows;
};

class RomGlyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(RomGlyph, MatchesTheRom) {
    const GlyphCase& c = GetParam();
    const uint8_t* font = c.height == 16 ? RomFont8x16 : c.height == 14 ? RomFont8x14 : RomFont8x8;
    const uint8_t* glyph = font + c.code * c.height;
    std::vector<uint8_t> rows(glyph, glyph + c.height);
    EXPECT_EQ(rows, c.rows) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, RomGlyph,
    ::testing::Values(
        GlyphCase{"VGA A",
                  16,
                  0x41,
                  {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00,
                   0x00, 0x00, 0x00}},
        GlyphCase{"VGA g, descender",
                  16,
                  0x67,
                  {0x00, 0x00, 0x00, 0x00, 0x00, 0x76, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x7C, 0x0C,
                   0xCC, 0x78, 0x00}},
        GlyphCase{"VGA smiley 01h",
                  16,
                  0x01,
                  {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0x00,
                   0x00, 0x00, 0x00}},
        GlyphCase{"VGA C4h line", 16, 0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        GlyphCase{"VGA C5h cross",
                  16,
                  0xC5,
                  {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0xFF, 0x18, 0x18, 0x18, 0x18, 0x18,
                   0x18, 0x18, 0x18}},
        GlyphCase{"VGA DBh block", 16, 0xDB, std::vector<uint8_t>(16, 0xFF)},
        GlyphCase{"VGA 00h blank", 16, 0x00, std::vector<uint8_t>(16, 0x00)},
        GlyphCase{"VGA FFh blank", 16, 0xFF, std::vector<uint8_t>(16, 0x00)},
        GlyphCase{
            "EGA A",
            14,
            0x41,
            {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
        GlyphCase{
            "EGA g, descender",
            14,
            0x67,
            {0x00, 0x00, 0x00, 0x00, 0x00, 0x76, 0xCC, 0xCC, 0xCC, 0x7C, 0x0C, 0xCC, 0x78, 0x00}},
        GlyphCase{"EGA DBh block", 14, 0xDB, std::vector<uint8_t>(14, 0xFF)},
        GlyphCase{"BIOS A", 8, 0x41, {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
        GlyphCase{"BIOS smiley 01h", 8, 0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
        GlyphCase{"BIOS C5h cross", 8, 0xC5, {0x18, 0x18, 0x18, 0x18, 0xFF, 0x18, 0x18, 0x18}},
        GlyphCase{"BIOS house 7Fh", 8, 0x7F, {0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0x00}}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.what); });

// Every CP437 position from 01h to FEh but the space has a glyph: a wrong code point in the
// table would leave a hole.
TEST(RomFonts, OnlyBlankCodesAreEmpty) {
    for (int code = 0; code < 256; ++code) {
        bool empty16 = true, empty8 = true;
        for (int r = 0; r < 16; ++r) empty16 = empty16 && RomFont8x16[code * 16 + r] == 0;
        for (int r = 0; r < 8; ++r) empty8 = empty8 && RomFont8x8[code * 8 + r] == 0;
        const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
        EXPECT_EQ(empty16, blank) << "VGA code " << code;
        EXPECT_EQ(empty8, blank) << "BIOS code " << code;
    }
}

}  // namespace
