// The fonts by their SAUCE names and short names: the font each name draws, SAUCE's fallbacks
// without a warning, and the glyph a byte gets in a code page or in Topaz.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "art/fonts.h"
#include "pc/host/code_pages.h"
#include "pc/host/rom_fonts.h"
#include "png_reader.h"
#include "temp_dir.h"
#include "test_names.h"

namespace {

struct NameCase {
    const char* name;
    const char* drawn;
    int height;
    bool known;
};

class FontName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FontName, DrawsTheFontOrSaucesFallback) {
    const NameCase& c = GetParam();
    const art::FontChoice choice = art::chooseFont(c.name);
    EXPECT_EQ(choice.font.name, c.drawn);
    EXPECT_EQ(choice.font.height, c.height);
    EXPECT_EQ(choice.known, c.known);
    const art::Font& f = choice.font;
    EXPECT_EQ(f.glyphs, f.height == 16 ? f.glyphs16 : f.height == 8 ? f.glyphs8 : f.glyphs);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FontName,
    ::testing::Values(
        NameCase{"", "IBM VGA", 16, true}, NameCase{"IBM VGA", "IBM VGA", 16, true},
        NameCase{"ibm  VGA 437 ", "IBM VGA", 16, true}, NameCase{"IBM VGA50", "IBM VGA50", 8, true},
        NameCase{"IBM EGA", "IBM EGA", 14, true}, NameCase{"IBM EGA43", "IBM EGA43", 8, true},
        NameCase{"IBM VGA 866", "IBM VGA 866", 16, true},
        NameCase{"IBM VGA50 850", "IBM VGA50 850", 8, true},
        NameCase{"IBM EGA 852", "IBM EGA 852", 14, true},
        NameCase{"IBM EGA43 737", "IBM EGA43 737", 8, true},
        // SAUCE's fallbacks: no warning.
        NameCase{"IBM VGA25G", "IBM VGA", 16, true},
        NameCase{"IBM VGA25G 866", "IBM VGA 866", 16, true},
        NameCase{"IBM VGA 720", "IBM VGA", 16, true}, NameCase{"IBM VGA 864", "IBM VGA", 16, true},
        NameCase{"IBM EGA MIK", "IBM EGA", 14, true},
        NameCase{"Amiga Topaz 1", "Amiga Topaz 1", 16, true},
        NameCase{"Amiga Topaz 1+", "Amiga Topaz 1", 16, true},
        NameCase{"Amiga Topaz 2", "Amiga Topaz 1", 16, true},
        NameCase{"Amiga Topaz 2+", "Amiga Topaz 1", 16, true},
        NameCase{"Amiga P0T-NOoDLE", "Amiga Topaz 1", 16, true},
        NameCase{"Amiga MicroKnight+", "Amiga Topaz 1", 16, true},
        NameCase{"Amiga mOsOul", "Amiga Topaz 1", 16, true},
        NameCase{"C64 PETSCII shifted", "IBM VGA", 16, true},
        NameCase{"Atari ATASCII", "IBM VGA", 16, true},
        // The short names.
        NameCase{"866", "IBM VGA 866", 16, true}, NameCase{"cp850", "IBM VGA 850", 16, true},
        NameCase{"437", "IBM VGA", 16, true}, NameCase{"80x50", "IBM VGA50", 8, true},
        NameCase{"topaz", "Amiga Topaz 1", 16, true}, NameCase{"topaz+", "Amiga Topaz 1", 16, true},
        NameCase{"topaz500", "Amiga Topaz 1", 16, true},
        NameCase{"microknight", "Amiga Topaz 1", 16, true},
        NameCase{"pot-noodle", "Amiga Topaz 1", 16, true},
        // Outside the list: a warning, and the font without the unknown part.
        NameCase{"IBM VGA 999", "IBM VGA", 16, false}, NameCase{"IBM VGA66", "IBM VGA", 16, false},
        NameCase{"Amiga Helvetica", "Amiga Topaz 1", 16, false},
        NameCase{"Comic Sans", "IBM VGA", 16, false}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.name); });

TEST(FontName, UnknownWarningNamesTheNameAndTheFontDrawn) {
    const art::FontChoice choice = art::chooseFont("Amiga Helvetica");
    EXPECT_EQ(art::unknownFontWarning("Amiga Helvetica", choice.font),
              "no font \"Amiga Helvetica\": drawn with Amiga Topaz 1");
}

// The byte of a code page that the chart gives a code point.
int byteOf(int codePage, char32_t point) {
    for (const pc::CodePageTable& t : pc::CodePageTables)
        if (t.number == codePage)
            for (int i = 0; i < 128; ++i)
                if (t.upper[i] == point) return 0x80 + i;
    return -1;
}

std::vector<uint8_t> glyph(const char* name, int byte, int height) {
    const art::Font f = art::chooseFont(name).font;
    const uint8_t* g = height == 16 ? f.glyphs16 : height == 8 ? f.glyphs8 : f.glyphs;
    return {g + byte * height, g + (byte + 1) * height};
}

TEST(FontGlyphs, CodePagesDrawTheirOwnCharacters) {
    // 866 80h is the Cyrillic capital A, the glyph 855 has for it; 437 has Ç there.
    const int a855 = byteOf(855, U'\u0410');
    ASSERT_GT(a855, 0);
    for (int height : {16, 8}) {
        SCOPED_TRACE(height);
        EXPECT_EQ(glyph("IBM VGA 866", 0x80, height), glyph("IBM VGA 855", a855, height));
        EXPECT_NE(glyph("IBM VGA 866", 0x80, height), glyph("IBM VGA", 0x80, height));
    }
    EXPECT_EQ(glyph("IBM EGA 866", 0x80, 14), glyph("IBM EGA 855", a855, 14));
    // 850 9Bh is ø, as 865 draws it, where 437 has ¢ (850's BDh).
    EXPECT_EQ(glyph("IBM VGA 850", 0x9B, 16), glyph("IBM VGA 865", byteOf(865, U'ø'), 16));
    EXPECT_NE(glyph("IBM VGA 850", 0x9B, 16), glyph("IBM VGA", 0x9B, 16));
    EXPECT_EQ(glyph("IBM VGA 850", byteOf(850, U'¢'), 16), glyph("IBM VGA", 0x9B, 16));
    // The lower half and the IBM VGA itself are the ROM font's.
    EXPECT_EQ(glyph("IBM VGA 866", 'A', 16), glyph("IBM VGA", 'A', 16));
    EXPECT_EQ(std::memcmp(art::chooseFont("IBM VGA").font.glyphs, pc::RomFont8x16, 4096), 0);
}

// The character a byte stands for, which the viewer's overview blends by.
struct PointCase {
    const char* font;
    uint8_t byte;
    char32_t point;
};

class FontCodePoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(FontCodePoint, IsTheCodePagesOrLatinOnes) {
    const PointCase& c = GetParam();
    EXPECT_EQ(uint32_t(art::codePointOf(art::chooseFont(c.font).font, c.byte)), uint32_t(c.point));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FontCodePoint,
    ::testing::Values(PointCase{"IBM VGA", 0xDB, U'\u2588'}, PointCase{"IBM VGA", 0x01, U'\u263A'},
                      PointCase{"IBM EGA43", 0x9B, U'¢'}, PointCase{"IBM VGA 866", 0x80, U'А'},
                      PointCase{"IBM VGA 866", 0x01, U'\u263A'},
                      PointCase{"IBM VGA 850", 0x9B, U'ø'}, PointCase{"IBM VGA 850", 0xDD, U'¦'},
                      PointCase{"IBM VGA 869", 0x80, 0}, PointCase{"Amiga Topaz 1", 0xE9, U'é'},
                      PointCase{"Amiga Topaz 1", 0xDB, U'Û'}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.font); });

// Each font has its glyphs for the three text cells, the height its name asks for among them.
TEST(FontGlyphs, EveryFontHasGlyphsForEachTextCell) {
    for (const art::FontListing& l : art::fontListing()) {
        const art::Font f = art::chooseFont(l.name).font;
        for (int lines : {16, 14, 8}) EXPECT_NE(f.glyphsFor(lines), nullptr) << l.name << lines;
        EXPECT_EQ(f.glyphsFor(f.height), f.glyphs) << l.name;
        EXPECT_EQ(f.glyphsFor(9), nullptr);
        EXPECT_EQ(f.eightDots, f.codePage == 0) << l.name;
    }
}

// Amiga text is ISO-8859-1: E9h is é. The rows are Kickstart 1.x's Topaz, doubled in 16 lines.
TEST(FontGlyphs, TopazDrawsLatinOne) {
    const std::vector<uint8_t> e = {0x0C, 0x10, 0x3C, 0x66, 0x7E, 0x60, 0x3C, 0x00};
    const std::vector<uint8_t> a = {0x18, 0x3C, 0x3C, 0x66, 0x7E, 0xC3, 0xC3, 0x00};
    EXPECT_EQ(glyph("Amiga Topaz 1", 0xE9, 8), e);
    EXPECT_EQ(glyph("Amiga Topaz 1", 'A', 8), a);
    std::vector<uint8_t> doubled;
    for (uint8_t row : e) doubled.insert(doubled.end(), {row, row});
    EXPECT_EQ(glyph("Amiga Topaz 1", 0xE9, 16), doubled);
}

// ansilove draws Kickstart 1.x's Topaz ("topaz500") from the ROM bitmap, rows doubled. The
// outline this build samples agrees but in nine glyphs a dot or two apart, and has nothing for
// 7Fh-9Fh (the ROM's box for a character it lacks).
TEST(FontGlyphs, TopazIsAnsilovesKickstartOneTopaz) {
    if (std::system("command -v ansilove >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ansilove is not installed";
    testsupport::TempDir dir;
    std::string text;  // 20h-FFh, 16 a line
    for (int line = 2; line < 16; ++line) {
        for (int c = 0; c < 16; ++c) text += char(line * 16 + c);
        text += "\r\n";
    }
    dir.write("latin1.txt", text);
    const std::string png = (dir / "latin1.png").string();
    const std::string command = "ansilove -q -f topaz500 -o '" + png + "' '" +
                                (dir / "latin1.txt").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const testsupport::Png theirs = testsupport::readPng(png);
    ASSERT_TRUE(theirs.error.empty()) << theirs.error;
    ASSERT_GE(theirs.height, 14 * 16);
    const uint8_t* ours = art::chooseFont("Amiga Topaz 1").font.glyphs16;
    std::string differ;
    for (int code = 0x20; code < 0x100; ++code) {
        const int x0 = (code % 16) * 8, y0 = (code / 16 - 2) * 16;
        bool same = true;
        for (int r = 0; r < 16; ++r) {
            uint8_t bits = 0;
            for (int c = 0; c < 8; ++c)
                if (theirs.pixels[size_t((y0 + r) * theirs.width + x0 + c)] != 0)
                    bits |= uint8_t(0x80 >> c);
            same = same && bits == ours[code * 16 + r];
        }
        if (!same && (code < 0x7F || code > 0x9F)) differ += char(code);
    }
    EXPECT_EQ(differ, "&@`q{\xB4\xB8\xD1\xE4");
}

TEST(FontListing, EveryNameIsKnownAndDrawnAsChosen) {
    const std::vector<art::FontListing> list = art::fontListing();
    bool microKnight = false;
    for (const art::FontListing& l : list) {
        const art::FontChoice c = art::chooseFont(l.name);
        EXPECT_TRUE(c.known) << l.name;
        EXPECT_EQ(l.drawnAs, c.font.name) << l.name;
        microKnight =
            microKnight || (l.name == "Amiga MicroKnight" && l.drawnAs == "Amiga Topaz 1");
    }
    EXPECT_TRUE(microKnight);
}

}  // namespace
