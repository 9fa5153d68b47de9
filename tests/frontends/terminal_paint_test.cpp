// The terminal painter and the composition of text and graphics frames into cells.
#include "terminal_paint.h"

#include "pc/host/rom_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <vector>

namespace pc::term {
namespace {

// A terminal as far as the painter uses one: cursor addressing, colours, UTF-8 text, no
// autowrap. Anything else the painter writes makes the test fail.
struct Vt {
    struct Glyph {
        char32_t ch = U'?';
        std::string fg, bg;  // "r,g,b" or "#index", as the SGR set them
    };
    int columns, rows;
    std::vector<Glyph> cells;
    int x = 0, y = 0;
    std::string fg = "unset", bg = "unset";
    bool cursorShown = true;
    std::string error;

    int top = 0, bottom = 0;  // the scrolling region
    bool regionSet = false;   // set on purpose, not the whole screen by default
    int lineFeeds = 0;

    Vt(int c, int r) : columns(c), rows(r), cells(size_t(c) * size_t(r)), bottom(r - 1) {}

    // Moves the rows of the scrolling region up (n > 0) or down; the rows scrolled in show
    // nothing the painter may count on.
    void scroll(int n) {
        const size_t w = size_t(columns);
        auto row = [&](int r) { return cells.begin() + ptrdiff_t(size_t(r) * w); };
        if (n > 0) {
            std::move(row(top + 1), row(bottom + 1), row(top));
            std::fill(row(bottom), row(bottom + 1), Glyph{U'#', "?", "?"});
        } else {
            std::move_backward(row(top), row(bottom), row(bottom + 1));
            std::fill(row(top), row(top + 1), Glyph{U'#', "?", "?"});
        }
    }

    void sgr(const std::vector<int>& p) {
        for (size_t i = 0; i < p.size(); ++i) {
            if ((p[i] == 38 || p[i] == 48) && i + 1 < p.size()) {
                std::string& target = p[i] == 38 ? fg : bg;
                if (p[i + 1] == 2 && i + 4 < p.size()) {
                    target = std::to_string(p[i + 2]) + "," + std::to_string(p[i + 3]) + "," +
                             std::to_string(p[i + 4]);
                    i += 4;
                } else if (p[i + 1] == 5 && i + 2 < p.size()) {
                    target = "#" + std::to_string(p[i + 2]);
                    i += 2;
                } else {
                    error = "bad colour";
                }
            } else {
                error = "unexpected SGR " + std::to_string(p[i]);
            }
        }
    }

    void run(const std::string& s) {
        for (size_t i = 0; i < s.size() && error.empty();) {
            unsigned char c = uint8_t(s[i]);
            if (c == 0x1B && i + 1 < s.size() && s[i + 1] == 'M') {  // reverse index
                if (y == top) {
                    scroll(-1);
                } else if (y > 0) {
                    --y;
                }
                i += 2;
                continue;
            }
            if (c == 0x1B) {
                if (i + 1 >= s.size() || s[i + 1] != '[') {
                    error = "bare Esc";
                    return;
                }
                size_t j = i + 2;
                std::string params;
                while (j < s.size() && uint8_t(s[j]) < 0x40) params += s[j++];
                if (j >= s.size()) {
                    error = "unterminated sequence";
                    return;
                }
                char f = s[j];
                i = j + 1;
                bool priv = !params.empty() && params[0] == '?';
                std::vector<int> p;
                std::string num;
                for (char ch : (priv ? params.substr(1) : params) + ";") {
                    if (ch == ';') {
                        p.push_back(num.empty() ? -1 : std::stoi(num));
                        num.clear();
                    } else if (ch >= '0' && ch <= '9') {
                        num += ch;
                    }
                }
                if (priv && (f == 'h' || f == 'l')) {
                    if (p[0] == 25)
                        cursorShown = f == 'h';
                    else if (p[0] != 2026)
                        error = "unexpected private mode";
                } else if (f == 'H') {
                    y = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
                    x = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
                } else if (f == 'C') {
                    x = std::min(columns - 1, x + (p[0] > 0 ? p[0] : 1));
                } else if (f == 'm') {
                    sgr(p);
                } else if (f == 'r') {  // the scrolling region; the cursor goes home
                    top = p.size() > 0 && p[0] > 0 ? p[0] - 1 : 0;
                    bottom = p.size() > 1 && p[1] > 0 ? p[1] - 1 : rows - 1;
                    if (top >= bottom || bottom >= rows) error = "bad scrolling region";
                    regionSet = !p.empty() && p[0] > 0;
                    x = y = 0;
                } else if (f == 'q' && params.find(' ') != std::string::npos) {
                    // cursor shape
                } else {
                    error = std::string("unexpected final ") + f;
                }
                continue;
            }
            if (c == '\r') {
                x = 0;
                ++i;
                continue;
            }
            if (c == '\n') {
                if (y == bottom && regionSet) {
                    scroll(1);
                } else if (y == rows - 1) {
                    error = "line feed on the last row scrolls the whole screen";
                } else {
                    ++y;
                }
                ++i;
                ++lineFeeds;
                continue;
            }
            if (c < 0x20 || c == 0x7F) {
                error = "control byte written";
                return;
            }
            char32_t cp = c;
            size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (len > 1) cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
            i += len;
            if (x < 0 || x >= columns || y < 0 || y >= rows) {
                error = "text outside the screen";
                return;
            }
            cells[size_t(y) * size_t(columns) + size_t(x)] = {cp, fg, bg};
            if (x < columns - 1) ++x;  // autowrap off: the last column holds the cursor
        }
    }
};

std::string colourText(Rgb c, ColourDepth depth) {
    if (depth == ColourDepth::Palette256) return "#" + std::to_string(nearest256(c));
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The terminal shows `cells` wherever it matters: the character, its foreground unless it is a
// space, its background unless it is a full block.
::testing::AssertionResult shows(const Vt& vt, const std::vector<Cell>& cells, ColourDepth depth) {
    if (!vt.error.empty()) return ::testing::AssertionFailure() << vt.error;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& want = cells[i];
        const Vt::Glyph& got = vt.cells[i];
        bool ok = got.ch == want.ch && (want.ch == U' ' || got.fg == colourText(want.fg, depth)) &&
                  (want.ch == U'\u2588' || got.bg == colourText(want.bg, depth));
        if (!ok) {
            return ::testing::AssertionFailure()
                   << "cell " << i % size_t(vt.columns) << "," << i / size_t(vt.columns)
                   << " shows U+" << std::hex << uint32_t(got.ch) << " " << got.fg << "/" << got.bg;
        }
    }
    return ::testing::AssertionSuccess();
}

class PainterDepth : public ::testing::TestWithParam<ColourDepth> {};

// Random frames, some changing a few cells and some many, with a cursor moving about: after
// every paint the terminal must show exactly the frame.
TEST_P(PainterDepth, TerminalShowsEveryFrameExactly) {
    const ColourDepth depth = GetParam();
    const int columns = 30, rows = 8;
    const char32_t glyphs[] = {U' ', U'a', U'\u2588', U'\u2580', U'\u00e9', U'\u2550', U'\u263a'};
    const Rgb colours[] = {{0, 0, 0}, {170, 0, 0}, {85, 255, 255}, {170, 85, 0}};
    std::mt19937 rng(7);
    std::vector<Cell> frame(size_t(columns) * size_t(rows));
    Painter painter(depth);
    painter.resize(columns, rows);
    Vt vt(columns, rows);
    for (int step = 0; step < 300; ++step) {
        int changes = step % 5 == 0 ? 120 : int(rng() % 6);
        for (int k = 0; k < changes; ++k) {
            Cell& c = frame[rng() % frame.size()];
            c = {glyphs[rng() % 7], colours[rng() % 4], colours[rng() % 4]};
        }
        CursorState cursor{rng() % 3 != 0, int(rng() % rows), int(rng() % columns), false};
        std::string out;
        painter.paint(frame, cursor, out);
        vt.run(out);
        ASSERT_TRUE(shows(vt, frame, depth)) << "after step " << step;
        ASSERT_EQ(vt.cursorShown, cursor.visible) << "after step " << step;
        if (cursor.visible) {
            ASSERT_EQ(vt.x, cursor.column) << "after step " << step;
            ASSERT_EQ(vt.y, cursor.row) << "after step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PainterDepth,
                         ::testing::Values(ColourDepth::TrueColour, ColourDepth::Palette256));

// Frames whose rows move up and down as a whole, in all or part of the screen, with a few
// other cells changing: the terminal scrolls them and still shows every frame exactly.
TEST_P(PainterDepth, MovedRowsAreScrolledAndShownExactly) {
    const ColourDepth depth = GetParam();
    const int columns = 20, rows = 12;
    const Rgb colours[] = {{0, 0, 0}, {170, 0, 0}, {85, 255, 255}, {170, 85, 0}};
    std::mt19937 rng(11);
    std::vector<Cell> frame(size_t(columns) * size_t(rows));
    auto fillRow = [&](int y) {
        for (int x = 0; x < columns; ++x)
            frame[size_t(y * columns + x)] = {char32_t(U'a' + rng() % 26), colours[rng() % 4],
                                              colours[rng() % 4]};
    };
    for (int y = 0; y < rows; ++y) fillRow(y);
    Painter painter(depth);
    painter.resize(columns, rows);
    Vt vt(columns, rows);
    std::string out;
    painter.paint(frame, {}, out);
    vt.run(out);
    for (int step = 0; step < 200; ++step) {
        const int top = step % 3 == 0 ? 0 : int(rng() % 3);
        const int bottom = rows - 1 - (step % 4 == 0 ? 0 : int(rng() % 3));
        const int k = 1 + int(rng() % 2);
        auto at = [&](int y) { return frame.begin() + ptrdiff_t(y * columns); };
        if (step % 2 == 0) {
            std::rotate(at(top), at(top + k), at(bottom + 1));
            for (int y = bottom + 1 - k; y <= bottom; ++y) fillRow(y);
        } else {
            std::rotate(at(top), at(bottom + 1 - k), at(bottom + 1));
            for (int y = top; y < top + k; ++y) fillRow(y);
        }
        if (step % 5 == 0) frame[rng() % frame.size()].ch = U'*';
        const int feeds = vt.lineFeeds;
        out.clear();
        painter.paint(frame, {}, out);
        vt.run(out);
        ASSERT_TRUE(shows(vt, frame, depth)) << "after step " << step;
        if (step % 2 == 0 && bottom - top > 4) {
            ASSERT_GT(vt.lineFeeds, feeds) << "rows moved up without a scroll, step " << step;
        }
    }
}

TEST(Painter, UnchangedFrameWritesNothingAndOneCellIsCheap) {
    Painter painter(ColourDepth::TrueColour);
    painter.resize(80, 25);
    std::vector<Cell> frame(80 * 25, Cell{U' ', {170, 170, 170}, {0, 0, 170}});
    CursorState cursor{true, 24, 0, false};
    std::string out;
    painter.paint(frame, cursor, out);
    out.clear();
    painter.paint(frame, cursor, out);
    EXPECT_EQ(out, "");
    frame[12 * 80 + 40] = Cell{U'\u2593', {255, 255, 85}, {170, 0, 170}};
    painter.paint(frame, cursor, out);
    EXPECT_LT(out.size(), 64u) << out;
    EXPECT_NE(out.find("\x1b[13;41H"), std::string::npos) << "not addressed to the cell";
}

TEST(Colours, Nearest256) {
    struct Case {
        Rgb colour;
        int index;
    };
    const Case cases[] = {
        {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{170, 0, 0}, 124},  {{85, 85, 85}, 240},
        {{128, 128, 128}, 244}, {{170, 85, 0}, 130},    {{85, 255, 85}, 83}, {{0, 0, 170}, 19},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearest256(c.colour), c.index)
            << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
    }
    EXPECT_EQ(colourDepthFromEnvironment("truecolor"), ColourDepth::TrueColour);
    EXPECT_EQ(colourDepthFromEnvironment("24bit"), ColourDepth::TrueColour);
    EXPECT_EQ(colourDepthFromEnvironment(nullptr), ColourDepth::Palette256);
    EXPECT_EQ(colourDepthFromEnvironment("yes"), ColourDepth::Palette256);
}

TEST(Cp437, EveryCodeIsPrintable) {
    for (int code = 0; code < 256; ++code) {
        char32_t u = unicodeOf(uint8_t(code));
        EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) << code;
    }
    EXPECT_EQ(unicodeOf(0x01), U'\u263a');
    EXPECT_EQ(unicodeOf(0xDB), U'\u2588');
}

// A font of 32-byte glyph slots made from the ROM font.
std::vector<uint8_t> romFontPlane() {
    std::vector<uint8_t> plane(256 * 32, 0);
    for (int c = 0; c < 256; ++c) std::copy_n(pc::RomFont8x16 + c * 16, 16, plane.begin() + c * 32);
    return plane;
}

TEST(GlyphMap, RedrawnCodesShowAsTheirNearestBoxPiece) {
    GlyphMap map;
    std::vector<uint8_t> font = romFontPlane();
    EXPECT_EQ(map.update(font.data(), 16), codePageCharacters()) << "the ROM font as it is";

    // A menu set draws a box's left edge on C4h and its top edge on CDh.
    for (int y = 0; y < 16; ++y) font[0xC4 * 32 + y] = 0xC0;
    for (int y = 0; y < 16; ++y) font[0xCD * 32 + y] = y < 2 ? 0xFF : 0x00;
    const CharacterMap& shown = map.update(font.data(), 16);
    EXPECT_EQ(shown[0xC4], U'\u258c') << "left half block";
    EXPECT_EQ(shown[0xCD], U'\u2500') << "a single line";
    EXPECT_EQ(shown['A'], U'A');
    EXPECT_EQ(shown[0xC9], U'\u2554') << "codes the font keeps stay as they are";
}

// A text screen whose row r holds the letter 'A' + r in column 0 on a grey background.
TextScreen lettersScreen(int cellHeight) {
    TextScreen s;
    s.cellHeight = cellHeight;
    s.rows = (400 + cellHeight - 1) / cellHeight;
    s.cells.assign(size_t(s.rows) * 80, TextCell{' ', 0x07});
    for (int r = 0; r < s.rows; ++r) s.cells[size_t(r) * 80] = {uint8_t('A' + r % 26), 0x70};
    for (int i = 0; i < 16; ++i) s.colours[i] = {uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)};
    return s;
}

std::string columnZero(const std::vector<Cell>& grid, int columns, int rows) {
    std::string s;
    for (int r = 0; r < rows; ++r) s += char(grid[size_t(r) * size_t(columns)].ch);
    return s;
}

TEST(ComposeText, CellHeightSqueezesAndStretchesRows) {
    struct Case {
        int cellHeight;
        TextLayout layout;
        std::string rows;  // column 0 of the terminal rows
    };
    const Case cases[] = {
        {16, {25, 16}, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {8, {25, 16}, "ACEGIKMOQSUWYACEGIKMOQSUW"},  // a 50-row screen squeezed into 25
        {4, {25, 16}, "AEIMQUYCGKOSWAEIMQUYCGKOS"},
        {32, {25, 16}, "AABBCCDDEEFFGGHHIIJJKKLLM"},
        {8, {50, 8}, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX"},
    };
    for (const Case& c : cases) {
        std::vector<Cell> grid;
        CursorState cursor;
        composeText(lettersScreen(c.cellHeight), c.layout, 80, c.layout.areaRows, grid, cursor);
        EXPECT_EQ(columnZero(grid, 80, c.layout.areaRows), c.rows) << "height " << c.cellHeight;
    }
}

TEST(ComposeText, BlinkBrightBackgroundsCursorAndCentring) {
    TextScreen s = lettersScreen(16);
    s.cells[0] = {'X', 0x8F};  // blinking white on black
    s.cells[1] = {'Y', 0xF1};  // blinking blue on white, or blue on bright white
    s.cursorVisible = true;
    s.cursorRow = 3;
    s.cursorColumn = 5;
    s.cursorStart = 14;
    s.cursorEnd = 15;
    std::vector<Cell> grid;
    CursorState cursor;

    s.blinkVisible = false;
    composeText(s, textLayout(false), 100, 30, grid, cursor);
    const Cell* origin = &grid[2 * 100 + 10];  // 80x25 centred in 100x30
    EXPECT_EQ(origin[0].ch, U' ') << "blinking cell shown in its off phase";
    EXPECT_EQ(origin[0].bg, s.colours[0]);
    EXPECT_EQ(origin[1].bg, s.colours[7]) << "blink mode uses three background bits";
    EXPECT_EQ(origin[100].ch, U'B');
    EXPECT_EQ(grid[0].ch, U' ');
    EXPECT_EQ(grid[0].bg, (Rgb{0, 0, 0}));
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, 2 + 3);
    EXPECT_EQ(cursor.column, 10 + 5);
    EXPECT_FALSE(cursor.block);

    s.blinkEnabled = false;
    s.cursorStart = 0;
    composeText(s, textLayout(false), 100, 30, grid, cursor);
    origin = &grid[2 * 100 + 10];
    EXPECT_EQ(origin[0].ch, U'X');
    EXPECT_EQ(origin[0].fg, s.colours[15]);
    EXPECT_EQ(origin[1].bg, s.colours[15]) << "bright background";
    EXPECT_TRUE(cursor.block);
}

// A terminal with fewer rows than the screen: the rows from the first shown, and how many are
// out of view above and below in the right margin, as far as it has room.
TEST(ComposeText, FewerTerminalRowsShowARangeAndMarkTheRest) {
    struct Case {
        const char* name;
        int columns, rows, firstRow;
        std::string column0;              // the rows shown, by their letters
        std::string topMark, bottomMark;  // the right margin of the first and last row
    };
    const Case cases[] = {
        {"50 rows in 40, from row 5", 86, 40, 5, "FGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRS", " ^5",
         " v5"},
        {"a narrow margin", 82, 40, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN", "", "v"},
        {"no margin", 80, 25, 25, "ZABCDEFGHIJKLMNOPQRSTUVWX", "", ""},
        {"first row past the end", 80, 40, 30, "KLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX", "", ""},
    };
    for (const Case& c : cases) {
        TextLayout layout = textLayout(true);
        layout.firstRow = c.firstRow;
        std::vector<Cell> grid;
        CursorState cursor;
        composeText(lettersScreen(8), layout, c.columns, c.rows, grid, cursor);
        const int left = (c.columns - 80) / 2;
        std::string letters, top, bottom;
        for (int r = 0; r < c.rows; ++r) letters += char(grid[size_t(r * c.columns + left)].ch);
        for (int x = left + 80; x < c.columns; ++x) {
            top += char(grid[size_t(x)].ch);
            bottom += char(grid[size_t((c.rows - 1) * c.columns + x)].ch);
        }
        auto trimmed = [](std::string m) { return m.substr(0, m.find_last_not_of(' ') + 1); };
        EXPECT_EQ(letters, c.column0) << c.name;
        EXPECT_EQ(trimmed(top), c.topMark) << c.name;
        EXPECT_EQ(trimmed(bottom), c.bottomMark) << c.name;
    }
}

// Frames of a 25-row screen in a 24-row terminal (and 50 in 40): where the view goes.
TEST(ViewFollower, KeepsWhatChangesInView) {
    auto put = [](TextScreen& s, int row, const char* text) {
        for (int x = 0; *text != 0; ++x) s.cells[size_t(row * 80 + x)].ch = uint8_t(*text++);
    };
    TextScreen s = lettersScreen(16);
    const TextLayout layout = textLayout(false);
    ViewFollower view;
    EXPECT_EQ(view.follow(s, layout, 24), 0) << "starts at the top";

    s.cursorRow = 24;
    EXPECT_EQ(view.follow(s, layout, 24), 1) << "the cursor moved to the bottom row";
    s.cursorRow = 10;
    EXPECT_EQ(view.follow(s, layout, 24), 1) << "in view: no move";
    put(s, 0, "menu");
    EXPECT_EQ(view.follow(s, layout, 24), 0) << "a change on the top row";
    put(s, 23, "> old bar");
    put(s, 24, "> new bar");
    EXPECT_EQ(view.follow(s, layout, 24), 1) << "the bar moved down";
    put(s, 24, "         ");
    put(s, 0, "> bar");
    EXPECT_EQ(view.follow(s, layout, 24), 0) << "the bar jumped to the top";
    put(s, 0, "     ");
    put(s, 24, "> bar");
    EXPECT_EQ(view.follow(s, layout, 24), 1) << "and back to the bottom";
    s.blinkVisible = !s.blinkVisible;
    s.colours[7] = {1, 2, 3};
    EXPECT_EQ(view.follow(s, layout, 24), 1) << "blinking and colours move nothing";
    put(s, 0, "MENU");
    EXPECT_EQ(view.follow(s, layout, 24), 0);

    // The rows scroll up as a whole (a text view scrolling on): the bottom stays in view.
    std::rotate(s.cells.begin(), s.cells.begin() + 80, s.cells.end());
    EXPECT_EQ(view.follow(s, layout, 24), 1);
    std::rotate(s.cells.rbegin(), s.cells.rbegin() + 160, s.cells.rend());
    EXPECT_EQ(view.follow(s, layout, 24), 0) << "scrolling back shows the top";

    // Everything new at once, the cursor where it was: the view stays.
    TextScreen fifty = lettersScreen(8);
    const TextLayout fiftyLayout = textLayout(true);
    ViewFollower tall;
    fifty.cursorRow = 49;
    EXPECT_EQ(tall.follow(fifty, fiftyLayout, 40), 0) << "the first frame";
    fifty.cursorRow = 45;
    EXPECT_EQ(tall.follow(fifty, fiftyLayout, 40), 6);
    for (TextCell& c : fifty.cells) c.ch = uint8_t(c.ch + 1);
    EXPECT_EQ(tall.follow(fifty, fiftyLayout, 40), 6);
    EXPECT_EQ(tall.follow(fifty, fiftyLayout, 50), 0) << "all rows fit";
}

TEST(ComposeGraphics, HalfBlocksScaledToFourThirdsAndAveraged) {
    // 320x200: left half red, right half blue, the bottom row of pixels white.
    Image img;
    img.width = 320;
    img.height = 200;
    img.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            img.pixels[size_t(y * 320 + x)] = y == 199 ? 0xFFFFFF : x < 160 ? 0xAA0000 : 0x0000AA;
        }
    }
    std::vector<Cell> grid;
    composeGraphics(img, 80, 40, grid);  // 80 wide, 60 pixels high: 30 rows, centred
    EXPECT_EQ(grid[0].bg, (Rgb{0, 0, 0})) << "above the picture";
    const Cell& topLeft = grid[5 * 80 + 0];
    EXPECT_EQ(topLeft.bg, (Rgb{170, 0, 0}));
    EXPECT_EQ(grid[5 * 80 + 79].bg, (Rgb{0, 0, 170}));
    // The last pixel row averages 3 or 4 source rows, one of them white.
    const Cell& bottom = grid[34 * 80 + 0];
    EXPECT_EQ(bottom.ch, U'\u2580');
    EXPECT_EQ(bottom.fg, (Rgb{170, 0, 0}));
    EXPECT_GT(bottom.bg.g, 40);
    EXPECT_LT(bottom.bg.g, 100);
    EXPECT_EQ(grid[35 * 80].bg, (Rgb{0, 0, 0})) << "below the picture";
}

}  // namespace
}  // namespace pc::term
