// Pictures of the other formats and of SAUCE's hints through the whole exporter: a file's own
// font (two banks), palette and bright backgrounds, colours beyond the 16 up to truecolour, the
// regressions other renderers have with SAUCE, broken files, and ansilove's pictures of the
// XBin files that bring their font.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "art/fonts.h"
#include "files.h"
#include "format_recipes.h"
#include "inputs.h"
#include "picture.h"
#include "png_decode.h"
#include "render.h"
#include "temp_dir.h"
#include "test_names.h"

namespace fs = std::filesystem;

namespace {

using exporter::DrawOptions;
using exporttest::Decoded;

struct Output {
    bool ok = false;
    Decoded picture;
    std::string error;
    std::vector<std::string> warnings;
};

Output render(const std::string& file, const std::string& name, const DrawOptions& options = {}) {
    Output out;
    std::string png;
    out.ok = exporter::exportArt(
        {reinterpret_cast<const uint8_t*>(file.data()), file.size()}, name, options,
        [&png](const uint8_t* d, size_t n) {
            png.append(reinterpret_cast<const char*>(d), n);
            return true;
        },
        out.warnings, out.error);
    if (out.ok) out.picture = exporttest::decodePng(png);
    return out;
}

uint32_t recipeColour(int i) {
    uint32_t v = 0;
    for (int c = 0; c < 3; ++c) v = v << 8 | pc::dacTo8(recipes::paletteComponent(i, c));
    return v;
}

// The dots of glyph row `line` of a cell at (column, row) in a picture of 8-dot cells, as a
// byte: bit 7 the leftmost, set where the pixel has the colour `ink`.
uint8_t dotsOf(const Decoded& d, int column, int row, int height, int line, uint32_t ink) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x)
        if (d.pixel(uint32_t(column * 8 + x), uint32_t(row * height + line)) == ink)
            bits = uint8_t(bits | 0x80 >> x);
    return bits;
}

TEST(FormatPicture, XBinDrawsWithItsTwoBanksAndPalette) {
    recipes::XBin x;
    x.width = 3;
    x.height = 1;
    x.fontHeight = 8;
    x.withFont = x.withPalette = x.twoBanks = x.compress = x.nonBlink = true;
    // 'A' in colour 2 from the first bank, 'A' in colour 10 = bank two in colour 2, on bright
    // background 12 (non-blink), then a blank.
    x.cells = recipes::pairs("AA ", "02CA07");
    // A pixel of the second cell's background: bright colour 12 of the file's palette by the
    // terminal rules; colour 4 by the viewer's, as the VGA shows it when its palette gives
    // colours 8-15 the colours of 0-7 for the second bank's foregrounds, backgrounds alike.
    struct Case {
        art::RuleSet rules;
        int background;
    };
    for (const Case& c : {Case{art::RuleSet::Terminal, 12}, Case{art::RuleSet::Viewer, 4}}) {
        SCOPED_TRACE(c.rules == art::RuleSet::Viewer ? "viewer" : "terminal");
        DrawOptions eight;
        eight.dots = 8;
        eight.rules = c.rules;
        eight.columns = 3;
        const Output out = render(recipes::xbin(x), "ART.XB", eight);
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_TRUE(out.warnings.empty());
        const Decoded& d = out.picture;
        ASSERT_EQ(d.width, 3u * 8);
        ASSERT_EQ(d.height, 8u);
        for (int line = 0; line < 8; ++line) {
            EXPECT_EQ(dotsOf(d, 0, 0, 8, line, recipeColour(2)), recipes::glyphRow('A', 0, line, 8))
                << "line " << line;
            EXPECT_EQ(dotsOf(d, 1, 0, 8, line, recipeColour(2)), recipes::glyphRow('A', 1, line, 8))
                << "line " << line;
        }
        uint32_t dot = 0;
        while (recipes::glyphRow('A', 1, 0, 8) & (0x80 >> dot)) ++dot;
        ASSERT_LT(dot, 8u);
        EXPECT_EQ(d.pixel(8 + dot, 0), recipeColour(c.background));
        EXPECT_EQ(d.pixel(16, 0), recipeColour(0));
    }
}

TEST(FormatPicture, TheFilesOwnFontAtNineDotsOrEightOrAnyFontByName) {
    const std::string file = recipes::artworx(recipes::pairs("A", "0F"));
    DrawOptions eight;
    eight.dots = 8;
    EXPECT_EQ(render(file, "ART.ADF").picture.width, 80u * 9);
    EXPECT_EQ(render(file, "ART.ADF", eight).picture.width, 80u * 8);
    DrawOptions rom;
    rom.font = "IBM VGA50";
    const Output out = render(file, "ART.ADF", rom);
    EXPECT_EQ(out.picture.width, 80u * 9);
    EXPECT_EQ(out.picture.height, 8u);
}

// The compressed file carries a font, a copy of the PC font that other editors and renderers
// use, which differs from the VGA's ROM in 33 glyphs; the plain one has none. In one font the
// two give one picture.
TEST(FormatPicture, CompressedAndPlainXBinOfOnePieceGiveOnePicture) {
    const std::string packed =
        testsupport::readBytes(fs::path(CORPUS_DIR) / "formats" / "om-nouchka2-compressed.xb");
    if (packed.empty()) GTEST_SKIP() << "the shared art corpus is not there";
    const std::string plain =
        testsupport::readBytes(fs::path(CORPUS_DIR) / "formats" / "om-nouchka2-plain.xb");
    for (int dots : {8, 9}) {
        DrawOptions options;
        options.dots = dots;
        options.font = "IBM VGA";
        const Output a = render(packed, "a.xb", options), b = render(plain, "b.xb", options);
        ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
        EXPECT_EQ(a.picture.width, 205u * uint32_t(dots));
        EXPECT_EQ(a.picture.height, 138u * 16);
        EXPECT_TRUE(a.picture.rgb == b.picture.rgb) << "at " << dots << " dots";
    }
}

TEST(FormatPicture, TundraColoursGiveAPaletteOrTruecolourBeyond256) {
    std::string few, many;
    for (int i = 0; i < 20; ++i)
        few += "\x02" + std::string(1, char(0xDB)) + recipes::tundraColour(uint32_t(i * 0x0A0B0C));
    for (int i = 0; i < 300; ++i)
        many += "\x02" + std::string(1, char(0xDB)) + recipes::tundraColour(uint32_t(i * 0x010203));
    DrawOptions eight;
    eight.dots = 8;
    const Output a = render(recipes::tundra(few), "A.TND", eight);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.picture.colourType, 3);     // indexed
    EXPECT_EQ(a.picture.paletteSize, 20u);  // their first is the black of the background
    EXPECT_EQ(a.picture.pixel(8 * 5 + 3, 3), uint32_t(5 * 0x0A0B0C));
    // A blank in a colour of its own shows only its background, TundraDraw's black, which is
    // the black of the cells nothing wrote.
    const Output blank =
        render(recipes::tundra("\x02 " + recipes::tundraColour(0x123456)), "A.TND");
    ASSERT_TRUE(blank.ok) << blank.error;
    EXPECT_EQ(blank.picture.paletteSize, 1u);
    const Output b = render(recipes::tundra(many), "A.TND", eight);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.picture.colourType, 2);  // truecolour
    EXPECT_EQ(b.picture.pixel(3 * 8 + 3, 16 + 3), uint32_t(83 * 0x010203));
}

TEST(FormatPicture, AnsiInTwentyFourBitColours) {
    const Output out = render("\x1b[38;2;200;100;50;48;5;21m\xDB\xDC", "ART.ANS");
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.picture.pixel(2, 2), 0xC86432u);
    EXPECT_EQ(out.picture.pixel(9 + 2, 2), 0x0000FFu);   // top half of the lower half block
    EXPECT_EQ(out.picture.pixel(9 + 2, 14), 0xC86432u);  // its lower half
}

TEST(FormatPicture, BrokenCellsAreDrawnAsFarAsTheyGoWithAWarning) {
    recipes::XBin x;
    x.width = 2;
    x.height = 3;
    x.cells = recipes::pairs("ABC", "07");
    const Output out = render(recipes::xbin(x), "A.XB");
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_EQ(out.warnings[0], "XBin: the cell data ends at row 2 of 3, column 2");
    EXPECT_EQ(out.picture.height, 2u * 16);
}

TEST(FormatPicture, ABrokenLayoutIsRefusedWithItsReason) {
    const Output out = render("XBIN\x1A\x50", "A.XB");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "XBin: the header (11 bytes at 0) runs past the art's 6 bytes");
}

TEST(FormatPicture, FoldersGiveTheFormatsFiles) {
    for (const char* name : {"A.BIN", "a.xb", "A.ADF", "A.IDF", "A.TND", "A.PCB", "a.avt"})
        EXPECT_TRUE(exporter::hasArtExtension(name)) << name;
    EXPECT_FALSE(exporter::hasArtExtension("A.EXE"));
}

TEST(FormatPicture, ABinFileIsReadInRowsOfTheWidthAskedFor) {
    // 64 cells: a BIN has no width of its own, so 16 columns make 4 rows of them.
    std::string cells;
    for (int i = 0; i < 64; ++i) cells += recipes::pairs(std::string(1, char('A' + i % 26)), "07");
    DrawOptions options;
    options.columns = 16;
    options.dots = 8;
    options.aspect = false;
    const Output out = render(cells, "A.BIN", options);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.picture.width, 16u * 8);
    EXPECT_EQ(out.picture.height, 4u * 16);
}

// ---- SAUCE: what other renderers get wrong ----

struct HintCase {
    const char* what;
    std::string file;
    const char* name;
    uint32_t width;   // of the picture
    uint32_t height;  // of the picture
    const char* warning;
};

class SauceRegression : public ::testing::TestWithParam<HintCase> {};

TEST_P(SauceRegression, IsDrawnAsTheRecordMeansIt) {
    const HintCase& c = GetParam();
    const Output out = render(c.file, c.name);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.picture.width, c.width);
    EXPECT_EQ(out.picture.height, c.height);
    const std::string warnings = out.warnings.empty() ? "" : out.warnings[0];
    EXPECT_EQ(warnings, c.warning);
}

std::string withSauce(const std::string& art, recipes::Sauce s) {
    return art + recipes::sauce(s);
}

// Comment lines without the Ctrl-Z before them, which would end the text anyway.
recipes::Sauce commented(int lines) {
    recipes::Sauce s;
    s.comments = lines;
    s.endMark = false;
    return s;
}

recipes::Sauce binSauce(uint8_t halfWidth, uint16_t tInfo1, int comments = 0) {
    recipes::Sauce s;
    s.dataType = 5;
    s.fileType = halfWidth;
    s.tInfo1 = tInfo1;
    s.comments = comments;
    s.endMark = false;
    return s;
}

recipes::Sauce sized(uint32_t fileSize) {
    recipes::Sauce s;
    s.fileSize = fileSize;
    return s;
}

recipes::Sauce font(const char* name) {
    recipes::Sauce s;
    s.fontName = name;
    return s;
}

// 40 rows of text, far more than 128 bytes.
std::string fortyRows() {
    std::string art;
    for (int i = 0; i < 40; ++i) art += "row " + std::to_string(i) + "\r\n";
    return art;
}

const std::string TwoRows = "first\r\nsecond\r\n";
const std::string BinCells = recipes::pairs(std::string(80, 'b'), "1F");

INSTANTIATE_TEST_SUITE_P(
    Hints, SauceRegression,
    ::testing::Values(
        // The comment block lies before the record: a reader that measures it from the wrong
        // end draws a row of comment bytes.
        HintCase{"ansi comment block", withSauce(TwoRows, commented(3)), "A.ANS", 720, 32, ""},
        HintCase{"bin comment block", withSauce(BinCells, binSauce(20, 0, 2)), "A.BIN", 40 * 9,
                 2 * 16, ""},
        HintCase{"comment count without a block",
                 withSauce(TwoRows,
                           [] {
                               recipes::Sauce s = commented(2);
                               s.commentMark = false;
                               return s;
                           }()),
                 "A.ANS", 720, 16 * 4, ""},
        // BIN's width is in the file type field (half the width), not in TInfo1.
        HintCase{"bin width from the file type", withSauce(BinCells, binSauce(20, 80)), "A.BIN",
                 40 * 9, 2 * 16, ""},
        HintCase{"bin without a width", withSauce(BinCells, binSauce(0, 40)), "A.BIN", 160 * 9, 16,
                 ""},
        // The record's own file size is not trusted: 0 or a wrong one cuts nothing.
        HintCase{"file size 0", withSauce(fortyRows(), sized(0)), "A.ANS", 720, 40 * 16, ""},
        HintCase{"file size too small", withSauce(fortyRows(), sized(100)), "A.ANS", 720, 40 * 16,
                 ""},
        HintCase{"file size too large", withSauce(fortyRows(), sized(1 << 20)), "A.ANS", 720,
                 40 * 16, ""},
        // A font name with a stray space is still the font.
        HintCase{"font name", withSauce(TwoRows, font("IBM VGA50")), "A.ANS", 720, 16, ""},
        HintCase{"font name with a trailing space", withSauce(TwoRows, font("IBM VGA50 ")), "A.ANS",
                 720, 16, ""},
        HintCase{"font name with a leading space", withSauce(TwoRows, font(" IBM VGA50")), "A.ANS",
                 720, 16, ""},
        HintCase{"font name with a double space", withSauce(TwoRows, font("IBM  VGA50")), "A.ANS",
                 720, 16, ""},
        HintCase{"font name padded with spaces", withSauce(TwoRows, font("IBM VGA50            ")),
                 "A.ANS", 720, 16, ""},
        // SAUCE's fallbacks for a font this build lacks, without a warning; a name outside its
        // list warns.
        HintCase{"a font we do not have", withSauce(TwoRows, font("Amiga Topaz 1+")), "A.ANS", 640,
                 32, ""},
        HintCase{"VGA25G as VGA", withSauce(TwoRows, font("IBM VGA25G")), "A.ANS", 720, 32, ""},
        HintCase{"a font outside the list", withSauce(TwoRows, font("Amiga Helvetica")), "A.ANS",
                 640, 32, "no font \"Amiga Helvetica\": drawn with Amiga Topaz 1"}),
    [](const auto& p) { return testsupport::caseName(p.param.what); });

// A byte under a SAUCE font name is drawn in that font's glyph, in its cell height and width.
struct FontCase {
    const char* sauceName;
    uint8_t byte;
    int dots;
};

class SauceFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(SauceFont, DrawsTheByteInItsGlyph) {
    const FontCase& c = GetParam();
    const Output out = render(withSauce(std::string(1, char(c.byte)), font(c.sauceName)), "A.ANS");
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_TRUE(out.warnings.empty());
    const art::Font f = art::chooseFont(c.sauceName).font;
    ASSERT_EQ(out.picture.width, 80u * uint32_t(c.dots));
    ASSERT_EQ(out.picture.height, uint32_t(f.height));
    for (int line = 0; line < f.height; ++line)
        EXPECT_EQ(dotsOf(out.picture, 0, 0, f.height, line, 0xAAAAAA),
                  f.glyphs[c.byte * f.height + line])
            << line;
}

INSTANTIATE_TEST_SUITE_P(Fonts, SauceFont,
                         ::testing::Values(FontCase{"IBM VGA 866", 0x80, 9},
                                           FontCase{"IBM VGA50 850", 0x9B, 9},
                                           FontCase{"IBM EGA 852", 0xA5, 9},
                                           FontCase{"Amiga Topaz 1", 0xE9, 8},
                                           FontCase{"Amiga mOsOul", 0x41, 8}),
                         [](const auto& p) { return testsupport::caseName(p.param.sauceName); });

// ---- ansilove's pictures of XBin files with their own font ----

// ansilove draws XBin at 8 dots in the file's font and palette, always with bright backgrounds;
// its 6-bit colours are widened as (v << 2) | (v >> 4), one off ours for a few values.
TEST(Ansilove, AgreesOnXBinFilesWithTheirOwnFont) {
    if (std::system("command -v ansilove >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ansilove is not installed";
    testsupport::TempDir dir;
    recipes::XBin x;
    x.width = 7;
    x.height = 3;
    x.withFont = x.withPalette = x.compress = true;
    x.cells = recipes::pairs("ABCDEFG", "0102030405060F") +
              recipes::pairs("\xB0\xB1\xB2\xDB\xDC\xDD\xDE", "4E") +
              recipes::pairs("xyzxyzx", "8F");
    std::vector<std::pair<std::string, std::string>> files = {{"recipe.xb", recipes::xbin(x)}};
    for (const char* name :
         {"AVG-LARA.xb", "gj-icydraw.xb", "bs-alove.xb", "om-nouchka2-compressed.xb"}) {
        const std::string bytes = testsupport::readBytes(fs::path(CORPUS_DIR) / "formats" / name);
        if (!bytes.empty()) files.push_back({name, bytes});
    }
    DrawOptions options;
    options.ice = true;
    options.dots = 8;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const Output ours = render(bytes, name, options);
        ASSERT_TRUE(ours.ok) << ours.error;
        dir.write(name, bytes);
        const fs::path theirs = dir / (name + ".png");
        const std::string command = "ansilove -q -o '" + theirs.string() + "' '" +
                                    (dir / name).string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Decoded a = exporttest::decodePng(testsupport::readBytes(theirs));
        ASSERT_TRUE(a.error.empty()) << a.error;
        const Decoded& b = ours.picture;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        size_t differ = 0;
        for (size_t i = 0; i < a.rgb.size(); ++i)
            if (std::abs(int(a.rgb[i]) - int(b.rgb[i])) > 1) ++differ;
        EXPECT_EQ(differ, 0u) << "bytes of the picture that differ by more than 1";
    }
}

}  // namespace
