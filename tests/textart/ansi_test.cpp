// The interpreter into the two page-buffer targets, over bytes in memory.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/modes.h"
#include "page_fixture.h"
#include "pc/host/colours.h"
#include "row_cases.h"
#include "test_names.h"
#include "textart/overview.h"
#include "textart/render.h"
#include "textart/textview.h"

namespace {

struct Cell {
    int row, column;
    uint8_t ch, attr;
};

struct TextCase {
    const char* name;
    std::string art;
    std::vector<Cell> cells;  // cells that must hold exactly this
    uint16_t usedRows;
};

const std::vector<TextCase>& textCases() {
    static const std::vector<TextCase> cases = {
        {"erase display then text starts at home", "ab\r\ncd\x1b[2JX", {{0, 0, 'X', 0x07}}, 2},
        {"erase display leaves the page buffer", "ab\x1b[2JX", {{0, 1, 'b', 0x07}}, 1},
        {"erase line leaves the page buffer", "abc\x1b[3D\x1b[K", {{0, 2, 'c', 0x07}}, 1},
        {"cursor home", "xx\r\nyy\x1b[HZ", {{0, 0, 'Z', 0x07}, {1, 0, 'y', 0x07}}, 2},
        {"cursor home with empty parameters", "xx\r\nyy\x1b[;HZ", {{0, 0, 'Z', 0x07}}, 2},
        {"position is one-based", "\x1b[3;5HZ", {{2, 4, 'Z', 0x07}}, 3},
        {"f positions like H", "\x1b[2;2fZ", {{1, 1, 'Z', 0x07}}, 2},
        {"forward stops at column 79", "\x1b[123CX", {{0, 79, 'X', 0x07}}, 1},
        {"forward from column 5", "abcde\x1b[12CX", {{0, 17, 'X', 0x07}}, 1},
        {"back past column 0 stays", "abc\x1b[5DX", {{0, 3, 'X', 0x07}}, 1},
        {"back to column 0", "abc\x1b[3DX", {{0, 0, 'X', 0x07}}, 1},
        {"up past row 0 stays", "\r\n\r\n\x1b[5AX", {{2, 0, 'X', 0x07}}, 3},
        {"up by two", "\r\n\r\n\x1b[2AX", {{0, 0, 'X', 0x07}}, 1},
        {"down stops at the last page row", "\x1b[999BX", {{408, 0, 'X', 0x07}}, 409},
        {"bold white on blue with blink", "\x1b[1;5;37;44mX", {{0, 0, 'X', 0x9F}}, 1},
        {"reverse is fixed black on grey", "\x1b[1;31m\x1b[7mX", {{0, 0, 'X', 0x70}}, 1},
        {"bold survives a colour change", "\x1b[1m\x1b[34mX", {{0, 0, 'X', 0x09}}, 1},
        {"reset", "\x1b[1;5;32;41m\x1b[0mX", {{0, 0, 'X', 0x07}}, 1},
        {"empty m resets", "\x1b[1;33m\x1b[mX", {{0, 0, 'X', 0x07}}, 1},
        {"ANSI to PC colours", "\x1b[33;46mX", {{0, 0, 'X', 0x36}}, 1},
        {"private mode read and ignored", "\x1b[?7hAB", {{0, 0, 'A', 0x07}, {0, 1, 'B', 0x07}}, 1},
        {"unknown final ignored", "\x1b[5zA", {{0, 0, 'A', 0x07}}, 1},
        {"parameters past the sixth are dropped", "\x1b[1;1;1;1;1;1;44mX", {{0, 0, 'X', 0x0F}}, 1},
        {"restore without save goes home", "ab\r\ncd\x1b[uX", {{0, 0, 'X', 0x07}}, 2},
        {"save and restore", "ab\x1b[s\r\ncd\x1b[uX", {{0, 2, 'X', 0x07}}, 2},
        {"lone CR moves down, keeps the column", "ab\rc", {{1, 2, 'c', 0x07}}, 2},
        {"LF after a sequence after CR completes it", "ab\r\x1b[0m\nc", {{1, 0, 'c', 0x07}}, 2},
        {"LF after sequences after CR completes it",
         "ab\r\x1b[1;31m\x1b[5C\x1b"
         "7\nc",
         {{1, 0, 'c', 0x0C}},
         2},
        {"CR CR LF keeps its two rows", "ab\r\r\nc", {{2, 0, 'c', 0x07}}, 3},
        {"lone ESC drops the next byte",
         "\x1b"
         "Xab",
         {{0, 0, 'a', 0x07}, {0, 1, 'b', 0x07}},
         1},
        {"control bytes are glyphs", "\x01\x07\x1f", {{0, 0, 1, 0x07}, {0, 2, 0x1F, 0x07}}, 1},
        {"row wraps at column 80", std::string(81, 'w'), {{1, 0, 'w', 0x07}}, 2},
        {"exact row then CR LF", std::string(80, 'w') + "\r\n", {{0, 79, 'w', 0x07}}, 2},
        {"column past 79 spills onto the next row", "\x1b[1;85HX", {{1, 4, 'X', 0x07}}, 2},
        {"last cursor row below the art counts", "X\x1b[7;1H", {{0, 0, 'X', 0x07}}, 6},
        {"art on the last page row counts once", "\x1b[409;1HX\x1b[H", {{408, 0, 'X', 0x07}}, 409},
        {"Ctrl-Z hides what follows", "ab\x1aSAUCE00", {{0, 2, 0, 0}}, 1},
        {"Ctrl-Z inside a sequence is its final byte", "\x1b[\x1aX", {{0, 0, 'X', 0x07}}, 1},
        {"last row without CR counts", "a\r\nb", {{1, 0, 'b', 0x07}}, 2},
        {"end inside a sequence", "ab\x1b[3", {{0, 1, 'b', 0x07}}, 1},
        {"end after ESC", "ab\x1b", {{0, 1, 'b', 0x07}}, 1},
        {"empty file", "", {{0, 0, 0, 0}}, 0},
    };
    return cases;
}

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class PageText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PageText, GivesTheCells) {
    const TextCase& c = GetParam();
    GuardedPage page;
    uint16_t used = page.render(c.art, RenderTarget::PageText);
    EXPECT_EQ(used, c.usedRows);
    for (const Cell& cell : c.cells) {
        EXPECT_EQ(page.ch(cell.row, cell.column), cell.ch)
            << "row " << cell.row << ": " << page.rowText(cell.row);
        EXPECT_EQ(page.attr(cell.row, cell.column), cell.attr)
            << "row " << cell.row << " column " << cell.column;
    }
    EXPECT_TRUE(page.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Sequences, PageText, ::testing::ValuesIn(textCases()),
                         [](const auto& p) { return testsupport::caseName(p.param.name); });

// The cells of the top-left corner as two lines a row: the characters (the block glyphs as
// themselves, an untouched cell as '.') and the attributes in hex.
std::string dump(const GuardedPage& page, int rows, int columns) {
    std::string out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            switch (uint8_t v = page.ch(r, c)) {
                case 0:
                    out += '.';
                    break;
                case 0xB0:
                    out += "\u2591";
                    break;
                case 0xB1:
                    out += "\u2592";
                    break;
                case 0xB2:
                    out += "\u2593";
                    break;
                case 0xDB:
                    out += "\u2588";
                    break;
                case 0xDC:
                    out += "\u2584";
                    break;
                case 0xDF:
                    out += "\u2580";
                    break;
                default:
                    out += char(v);
            }
        }
        out += "\n";
        char hex[3];
        for (int c = 0; c < columns; ++c) {
            std::snprintf(hex, sizeof hex, "%02X", page.attr(r, c));
            out += hex;
        }
        out += "\n";
    }
    return out;
}

TEST(PageTextScreen, SmallPieceGivesItsGoldenCells) {
    GuardedPage page;
    std::string art =
        "\x1b[0;1;34m\xdc\xdc\xdc\x1b[0;44;1;37m OMB \x1b[0;34m\xdf\xdf\xdf\r\n"
        "\x1b[5;41m \x1b[0;31m\xb0\xb1\xb2\xdb\x1b[3C\x1b[7mREV\x1b[0m\r\n"
        "\x1b[s\x1b[2;15H\x1b[1;33m*\x1b[u\x1b[32mgreen\x1b[1mbold\r\n";
    EXPECT_EQ(page.render(art, RenderTarget::PageText), 3);
    EXPECT_EQ(dump(page, 3, 16),
              "\u2584\u2584\u2584 OMB \u2580\u2580\u2580.....\n"
              "0909091F1F1F1F1F0101010000000000\n"
              " \u2591\u2592\u2593\u2588...REV...*.\n"
              "C1040404040000007070700000000E00\n"
              "greenbold.......\n"
              "0A0A0A0A0A0A0A0A0A00000000000000\n");
}

TEST(PageTextLength, FiveHundredLinesStopAtRow409) {
    std::string art;
    for (int i = 0; i < 500; ++i) art += "line " + std::to_string(i) + "\r\n";
    GuardedPage page;
    EXPECT_EQ(page.render(art, RenderTarget::PageText), 409);
    EXPECT_EQ(page.rowText(0, 0, 6), "line 0");
    EXPECT_EQ(page.rowText(408, 0, 9), "line 408.");
    EXPECT_TRUE(page.guardsIntact());
}

TEST(PageTextLength, TheLastRowIsDrawnThenRenderingStops) {
    // A character at row 409 is never drawn; the CR and sequences before it are still read.
    GuardedPage page;
    std::string art = "\x1b[409;80HXY\x1b[HZ";
    EXPECT_EQ(page.render(art, RenderTarget::PageText), 409);
    EXPECT_EQ(page.ch(408, 79), 'X');
    EXPECT_EQ(page.ch(0, 0), 0);
    EXPECT_TRUE(page.guardsIntact());
}

TEST(PageTextStop, HeldStopEndsAtTheFirstCharacter) {
    GuardedPage page;
    keyState = KeyStop;
    // The line ends before the first character are still carried out.
    uint16_t used = page.render("\r\n\r\nabc", RenderTarget::PageText);
    keyState = 0;
    EXPECT_EQ(used, 2);
    EXPECT_EQ(page.ch(2, 0), 0);
}

// Sequences that try to reach outside the page buffer. Each must leave the guard bands alone
// in both page-buffer targets.
const char* const hostileArt[] = {
    "\x1b[409;80HXYZ",
    "\x1b[409;81HXYZ",
    "\x1b[409;200HXYZ",
    "\x1b[99999;99999HXYZ",
    "\x1b[1;32767HXYZXYZXYZXYZXYZXYZXYZXYZ",
    "\x1b[32767;1HXYZ",
    "\x1b[99999999999999999999999999999999CX\x1b[99999999999999999999BX",
    "\x1b[9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9;9mX",
    "\x1b[0;0;0;0;0;0;0;999;999;999HX",
    "\x1b[??????????????????????9HX",
    "\x1b[408B\x1b[79C\x1b[s\x1b[H\x1b[uXYZ",
};

TEST(PageBounds, HostileSequencesStayInside) {
    for (RenderTarget target : {RenderTarget::PageText, RenderTarget::Overview}) {
        for (const char* art : hostileArt) {
            GuardedPage page;
            uint16_t used = page.render(art, target);
            EXPECT_LE(used, 409) << art;
            EXPECT_TRUE(page.guardsIntact()) << art;
        }
        GuardedPage page;
        std::string crs(100000, '\r');
        page.render(crs + "\x1b[HX" + std::string(70000, '\n') + "Y", target);
        EXPECT_TRUE(page.guardsIntact());
    }
}

class PageRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(PageRows, LineEndsAndDrawnRowsReachTheirRowsInBothTargets) {
    const RowCase& c = GetParam();
    GuardedPage text, overview;
    EXPECT_EQ(text.render(c.art, RenderTarget::PageText), c.usedRows);
    EXPECT_EQ(overview.render(c.art, RenderTarget::Overview), c.usedRows);
    for (int row = 1; row < c.markRow; ++row) {
        EXPECT_EQ(text.ch(row, 0), 0) << "row " << row;
        EXPECT_EQ(overview.top(row, 0), 0) << "row " << row;
    }
    EXPECT_EQ(text.ch(c.markRow, 0), 0xDB);
    EXPECT_NE(overview.top(c.markRow, 0), 0);
    EXPECT_NE(overview.bottom(c.markRow, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, PageRows, ::testing::ValuesIn(rowCases()),
                         [](const auto& p) { return testsupport::caseName(p.param.name); });

using pc::Rgb;

Rgb colourOf(uint8_t index) {
    return {paletteBuffer[index * 3], paletteBuffer[index * 3 + 1], paletteBuffer[index * 3 + 2]};
}

struct PixelCase {
    const char* name;
    std::string art;
    Rgb top, bottom;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.name;
}

class OverviewPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(OverviewPixels, BlendCell) {
    const PixelCase& c = GetParam();
    GuardedPage page;
    page.render(c.art, RenderTarget::Overview);
    Rgb top = colourOf(page.top(0, 0));
    Rgb bottom = colourOf(page.bottom(0, 0));
    EXPECT_EQ((std::vector<int>{top.r, top.g, top.b, bottom.r, bottom.g, bottom.b}),
              (std::vector<int>{c.top.r, c.top.g, c.top.b, c.bottom.r, c.bottom.g, c.bottom.b}));
    EXPECT_TRUE(page.guardsIntact());
}

constexpr Rgb Black{0, 0, 0}, Blue{0, 0, 0xAA}, LightRed{0xFF, 0x55, 0x55},
    Yellow{0xFF, 0xFF, 0x55};

INSTANTIATE_TEST_SUITE_P(
    Cells, OverviewPixels,
    ::testing::Values(
        PixelCase{"FullBlockLightRedOnBlue", "\x1b[1;31;44m\xdb", LightRed, LightRed},
        PixelCase{"LowerHalfYellowOnBlue", "\x1b[1;33;44m\xdc", Blue, Yellow},
        PixelCase{"UpperHalfYellowOnBlue", "\x1b[1;33;44m\xdf", Yellow, Blue},
        PixelCase{"ForegroundEqualsBackground", "\x1b[34;44mX", Blue, Blue},
        PixelCase{"BlankShowsBackground", "\x1b[44m ", Blue, Blue},
        PixelCase{"LightShadeIsWeightOne", "\x1b[1;37m\xb0", {63, 63, 63}, {63, 63, 63}},
        PixelCase{"MediumShadeIsWeightTwo", "\x1b[37m\xb1", {85, 85, 85}, {85, 85, 85}},
        PixelCase{"DarkShadeIsWeightThree", "\x1b[37m\xb2", {127, 127, 127}, {127, 127, 127}},
        PixelCase{
            "LeftHalfIsWeightThree", "\x1b[1;37;44m\xdd", {0xBF, 0xBF, 0xE9}, {0xBF, 0xBF, 0xE9}},
        PixelCase{"LetterIsWeightTwo", "\x1b[1;37mA", {127, 127, 127}, {127, 127, 127}},
        PixelCase{
            "BlinkBrightensTheBackground", "\x1b[5;41m ", {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0x55}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(OverviewLayout, DefaultBlankAndUntouchedCellAreEntryZero) {
    GuardedPage page;
    page.render(" \x1b[0m ", RenderTarget::Overview);
    EXPECT_EQ(page.top(0, 0), 0);
    EXPECT_EQ(page.bottom(0, 1), 0);
    EXPECT_EQ(page.top(0, 2), 0);
    EXPECT_EQ(nextPaletteEntry, 1);
}

TEST(OverviewLayout, PixelsLandAtTheirRows) {
    GuardedPage page;
    // Cell (2, 3) is pixel rows 4 and 5; a column past 79 spills into the next pixel row.
    page.render("\x1b[3;4H\xdb\x1b[1;85H\xdb", RenderTarget::Overview);
    uint8_t grey = page.top(2, 3);
    EXPECT_NE(grey, 0);
    EXPECT_EQ(page.page()[4 * 80 + 3], grey);
    EXPECT_EQ(page.page()[5 * 80 + 3], grey);
    EXPECT_EQ(page.page()[1 * 80 + 4], grey);
    EXPECT_EQ(page.page()[2 * 80 + 4], grey);
    EXPECT_EQ(page.page()[0 * 80 + 4], 0);
}

struct OverviewRowsCase {
    const char* name;
    const char* art;
    uint16_t usedRows;
};

class OverviewRows : public ::testing::TestWithParam<OverviewRowsCase> {};

// The rows shown cover the pixels drawn and no more: a column past 79 moves a cell's pixels down
// by a pixel row for every 80 columns.
TEST_P(OverviewRows, CoverThePixelsDrawn) {
    GuardedPage page;
    EXPECT_EQ(page.render(GetParam().art, RenderTarget::Overview), GetParam().usedRows);
}

INSTANTIATE_TEST_SUITE_P(
    ColumnsPastTheWidth, OverviewRows,
    ::testing::Values(
        OverviewRowsCase{"column 759 is pixel rows 9 and 10", "\x1b[;759f ", 6},
        OverviewRowsCase{"column 32000 is pixel rows 399 and 400", "\x1b[1;32000HX", 201},
        OverviewRowsCase{"column 32767 is pixel rows 409 and 410", "\x1b[1;32767HX", 206},
        OverviewRowsCase{"column 85 of row 2 is pixel rows 5 and 6", "\x1b[3;86HX", 4}),
    [](const auto& p) { return testsupport::caseName(p.param.name); });

TEST(OverviewLayout, LastCellFillsTheLastByte) {
    GuardedPage page;
    EXPECT_EQ(page.render("\x1b[409;80H\xdb", RenderTarget::Overview), 409);
    EXPECT_NE(page.page()[PageBufferBytes - 1], 0);
    EXPECT_NE(page.page()[PageBufferBytes - 81], 0);
    EXPECT_TRUE(page.guardsIntact());
}

}  // namespace
