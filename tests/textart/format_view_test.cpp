// The text view of the other formats and of SAUCE's hints, on a headless machine: the cells of
// each format in every display mode, a file's font (two banks) and palette in the VGA while it
// is shown and the BIOS's back afterwards, SAUCE's iCE flag, 8-dot letter spacing and font name,
// the first 80 columns of wider art, the row limit, and the messages of files that are not
// shown.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "art/fonts.h"
#include "base/settings.h"
#include "format_recipes.h"
#include "graphics/modes.h"
#include "pc/host/frontend.h"
#include "pc/host/rom_fonts.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "snapshot_reader.h"
#include "temp_dir.h"
#include "test_names.h"
#include "textart/render.h"
#include "textart/textview.h"

namespace {

using testsupport::TempDir;

// The monitor in the last frame of the view: its cells, cell width, blink or bright, the
// colours of the 16 attributes and the first glyph lines of 'A' in both character maps.
struct Seen {
    uint16_t mode = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int rows = 0;
    bool blink = true;
    std::vector<pc::TextCell> cells;
    std::array<pc::Rgb, 16> colours{};
    std::array<uint8_t, 2> glyphA{};  // line 0 of 'A' for attributes 07h and 0Fh
    std::vector<uint8_t> font;    // the glyphs of attribute 07h, 32 lines a character
    std::vector<uint8_t> pixels;  // graphics modes: 80 pixels of each row
    std::array<pc::Rgb, 256> dac{};

    std::string text(int row, int column, int count) const {
        std::string s;
        for (int c = column; c < column + count; ++c) s += char(cells[size_t(row * 80 + c)].ch);
        return s;
    }
};

class Watcher : public pc::FrontEnd {
  public:
    void present() override {
        const bool viewing = pc::peekWord(pc::FarPtr{0, 36}) == viewEntry.off &&
                             pc::peekWord(pc::FarPtr{0, 38}) == viewEntry.seg;
        if (!viewing) return;
        Seen s;
        s.mode = pc::screen::mode();
        for (int i = 0; i < 256; ++i) s.dac[size_t(i)] = pc::screen::dacColour(uint8_t(i));
        if (pc::screen::isTextMode()) {
            s.cellWidth = pc::screen::cellWidth();
            s.cellHeight = pc::screen::cellHeight();
            s.rows = pc::screen::textRows();
            s.blink = pc::screen::blinkEnabled();
            for (int i = 0; i < 16; ++i) s.colours[size_t(i)] = pc::screen::textColour(i);
            s.glyphA = {pc::screen::fontGlyph('A', 0x07)[0], pc::screen::fontGlyph('A', 0x0F)[0]};
            for (int ch = 0; ch < 256; ++ch) {
                const uint8_t* glyph = pc::screen::fontGlyph(uint8_t(ch));
                s.font.insert(s.font.end(), glyph, glyph + 32);
            }
            for (int r = 0; r < pc::screen::textRows(); ++r)
                for (int c = 0; c < 80; ++c) s.cells.push_back(pc::screen::cell(r, c));
        } else {
            for (int y = 0; y < pc::screen::graphicsHeight(); ++y)
                for (int x = 0; x < 80; ++x) s.pixels.push_back(pc::screen::pixel(x, y));
        }
        last = s;
        ++frames;
    }
    void pollInput(std::vector<uint8_t>&) override {}
    void waitInput(int64_t) override {}
    bool interactive() const override { return false; }

    pc::FarPtr viewEntry;
    Seen last;
    int frames = 0;
};

class FormatView : public ::testing::Test {
  protected:
    // Shows `file` as `name` in `mode` while `keys` run; `blink` as the ICE Color option keeps it.
    void show(const std::string& file, const std::string& name, ViewMode mode,
              const std::string& keys = "wait 3; snap shown; key Esc", uint8_t scrollback = 1,
              uint8_t blink = 1, std::vector<std::string> options = {}) {
        options.push_back("--keys=" + keys);
        options.push_back("--snap-dir=" + dir.path().string());
        options.insert(options.end(), machine.begin(), machine.end());
        pc::testing::boot(options, dir.path().string());
        watcher = Watcher{};
        watcher.viewEntry = pc::handlerEntry(viewKeyHandler);
        pc::setFrontEnd(&watcher);
        viewerSettings.viewMode = mode;
        viewerSettings.scrollback = scrollback;
        viewerSettings.blink = blink;
        if (mode == ViewMode::Vesa) {
            viewerSettings.vesaPresent = detectVesa();
            viewerSettings.vesaModeNumber = 0x101;
            viewerSettings.vesaWidth = 640;
            viewerSettings.vesaHeight = 480;
            ASSERT_EQ(queryVesaMode(0x101), 0);
        }
        keyState = 0;
        pauseHeld = 0;
        dir.write(name, file);
        try {
            viewTextFile(name.c_str());
        } catch (const pc::testing::ProgramExit& e) {
            FAIL() << "the view was still running when the machine ended (" << e.code << ")";
        }
    }

    // What the view leaves: mode 03h with the BIOS's font in both maps, its 16 colours, 9-dot
    // cells.
    static void expectTheBiosLookBack() {
        EXPECT_EQ(pc::screen::mode(), 0x03);
        EXPECT_EQ(pc::screen::cellWidth(), 9);
        for (int ch = 0; ch < 256; ++ch) {
            for (uint8_t attr : {uint8_t(0x07), uint8_t(0x0F)}) {
                const uint8_t* glyph = pc::screen::fontGlyph(uint8_t(ch), attr);
                ASSERT_TRUE(std::equal(glyph, glyph + 16, pc::RomFont8x16 + ch * 16))
                    << "glyph " << ch << " of attribute " << int(attr);
            }
        }
        static const uint32_t Standard[16] = {
            0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
            0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
        for (int i = 0; i < 16; ++i) {
            const pc::Rgb c = pc::screen::textColour(i);
            EXPECT_EQ(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b, Standard[i])
                << "colour " << i;
        }
    }

    TempDir dir;
    Watcher watcher;
    std::vector<std::string> machine;  // more options of the machine ("--video=ega")
};

pc::Rgb recipeColour(int i) {
    return {pc::dacTo8(recipes::paletteComponent(i, 0)),
            pc::dacTo8(recipes::paletteComponent(i, 1)),
            pc::dacTo8(recipes::paletteComponent(i, 2))};
}

// An XBin with its own palette and a font of two banks: "AA" in colour 2, the second from the
// second bank (attribute bit 3), on a bright background of the file's palette.
std::string twoBankXBin() {
    recipes::XBin x;
    x.width = 2;
    x.height = 1;
    x.withFont = x.withPalette = x.twoBanks = x.compress = x.nonBlink = true;
    x.cells = recipes::pairs("AA", "02CA");
    return recipes::xbin(x);
}

TEST_F(FormatView, AnXBinBringsItsTwoBanksAndPaletteIntoTheVgaAndTheBiosOnesComeBack) {
    show(twoBankXBin(), "ART.XB", ViewMode::Text25);
    const Seen& s = watcher.last;
    ASSERT_GT(watcher.frames, 0);
    EXPECT_EQ(s.text(0, 0, 2), "AA");
    EXPECT_EQ(s.cells[1].attr, 0xCA);
    EXPECT_EQ(s.glyphA[0], recipes::glyphRow('A', 0, 0, 16));
    EXPECT_EQ(s.glyphA[1], recipes::glyphRow('A', 1, 0, 16));
    // Colour 10 shows colour 2: attribute bit 3 picks the bank; the non-blink flag gives bright
    // backgrounds, whatever ICE Color says. The VGA's 16 palette registers serve backgrounds as
    // well as foregrounds, so the bright background 12 shows colour 4 of the file.
    EXPECT_EQ(s.colours[10], recipeColour(2));
    EXPECT_EQ(s.colours[2], recipeColour(2));
    EXPECT_FALSE(s.blink);
    EXPECT_EQ(s.colours[12], recipeColour(4));
    EXPECT_EQ(s.colours[1], recipeColour(1));
    expectTheBiosLookBack();
}

struct FontRowsCase {
    const char* name;
    int fontHeight;
    ViewMode mode;
    uint8_t scrollback;
    int rows;  // the rows the font's cells give on the card's lines
    std::vector<std::string> options = {};
};

void PrintTo(const FontRowsCase& c, std::ostream* os) {
    *os << c.name;
}

class FontRows : public FormatView, public ::testing::WithParamInterface<FontRowsCase> {};

// A file's font goes in as the BIOS loads a text font with AX=1110h: the cells take its height
// and the screen as many rows as fit (400 lines, 350 on an EGA), in either text mode; the view
// draws, scrolls and stops on those rows. Sixty rows, row r in the letter of r.
TEST_P(FontRows, TheFontsHeightGivesTheRows) {
    const FontRowsCase& c = GetParam();
    recipes::XBin x;
    x.width = 80;
    x.height = 60;
    x.fontHeight = c.fontHeight;
    x.withFont = true;
    for (int r = 0; r < 60; ++r)
        x.cells += recipes::pairs(std::string(80, char('A' + r % 26)), "1E");
    // Direct drawing scrolls a row a frame: 60 frames draw it all.
    show(recipes::xbin(x), "FONT.XB", c.mode, "wait 70; hold End 1; wait 2; key Esc", c.scrollback,
         1, c.options);
    const Seen& s = watcher.last;
    ASSERT_GT(watcher.frames, 0);
    EXPECT_EQ(s.cellHeight, c.fontHeight);
    ASSERT_EQ(s.rows, c.rows);
    EXPECT_EQ(s.glyphA[0], recipes::glyphRow('A', 0, 0, c.fontHeight));
    if (c.scrollback != 0) {
        EXPECT_EQ(scrollOffset, (60 - c.rows) * 160) << "End shows the last row at the bottom";
    }
    // Either way the last of the sixty rows ends on the last screen row.
    for (int r = 0; r < c.rows; ++r)
        EXPECT_EQ(s.text(r, 0, 80), std::string(80, char('A' + (60 - c.rows + r) % 26))) << r;
    EXPECT_EQ(pc::screen::textRows(), 25);
    if (c.options.empty()) expectTheBiosLookBack();  // an EGA has 8x14 cells of 8 dots
}

INSTANTIATE_TEST_SUITE_P(
    Heights, FontRows,
    ::testing::Values(FontRowsCase{"Eight", 8, ViewMode::Text25, 1, 50},
                      FontRowsCase{"EightDirect", 8, ViewMode::Text25, 0, 50},
                      FontRowsCase{"EightIn80x50", 8, ViewMode::Text50, 1, 50},
                      FontRowsCase{"Fourteen", 14, ViewMode::Text25, 1, 28},
                      FontRowsCase{"FourteenDirect", 14, ViewMode::Text25, 0, 28},
                      FontRowsCase{"SixteenIn80x50", 16, ViewMode::Text50, 1, 25},
                      FontRowsCase{"EightOnAnEga", 8, ViewMode::Text25, 1, 43, {"--video=ega"}},
                      FontRowsCase{
                          "FourteenOnAnEga", 14, ViewMode::Text50, 1, 25, {"--video=ega"}}),
    [](const auto& p) { return std::string(p.param.name); });

struct PaletteCase {
    const char* name;
    std::string file;
};

class OwnPalette : public FormatView, public ::testing::WithParamInterface<PaletteCase> {};

// Full blocks in colours 5, 9 and 14: the overview shows the foreground of each, from the file's
// palette, and the text modes' DAC is the BIOS's again afterwards.
TEST_P(OwnPalette, GivesTheOverviewItsColours) {
    show(GetParam().file, GetParam().name, ViewMode::Vga320);
    const Seen& s = watcher.last;
    ASSERT_EQ(s.mode, 0x13);
    for (int column = 0; column < 3; ++column) {
        const uint8_t index = s.pixels[size_t(column)];
        const int colour = std::array<int, 3>{5, 9, 14}[size_t(column)];
        EXPECT_EQ(s.dac[index], recipeColour(colour)) << "column " << column;
    }
    expectTheBiosLookBack();
}

const std::string Blocks = recipes::pairs("\xDB\xDB\xDB", "05090E");

INSTANTIATE_TEST_SUITE_P(Formats, OwnPalette,
                         ::testing::Values(PaletteCase{"ART.XB",
                                                       [] {
                                                           recipes::XBin x;
                                                           x.width = 3;
                                                           x.height = 1;
                                                           x.withPalette = true;
                                                           x.cells = Blocks;
                                                           return recipes::xbin(x);
                                                       }()},
                                           PaletteCase{"ART.ADF", recipes::artworx(Blocks)},
                                           PaletteCase{"ART.IDF", recipes::iceDraw(80, Blocks)}),
                         [](const auto& p) { return testsupport::caseName(p.param.name); });

struct ModeCase {
    const char* what;
    ViewMode mode;
    uint8_t scrollback;
};

class EveryMode : public FormatView, public ::testing::WithParamInterface<ModeCase> {};

// A BIN of 160 columns, 30 rows: its row r holds the letter of r in its first 80 columns and
// '#' in the next 80.
std::string wideBin() {
    std::string cells;
    for (int r = 0; r < 30; ++r)
        cells += recipes::pairs(std::string(80, char('A' + r % 26)), "1E") +
                 recipes::pairs(std::string(80, '#'), "4F");
    return cells;
}

TEST_P(EveryMode, ShowsTheFirstEightyColumnsOfEachFormat) {
    const ModeCase& c = GetParam();
    // Direct drawing scrolls a row a frame: 30 frames draw it all.
    show(wideBin(), "WIDE.BIN", c.mode, "wait 40; key Esc", c.scrollback);
    const Seen& s = watcher.last;
    ASSERT_GT(watcher.frames, 0);
    if (c.mode == ViewMode::Text25 || c.mode == ViewMode::Text50) {
        const int rows = c.mode == ViewMode::Text50 ? 30 : 25;
        // Direct drawing scrolls: the last 25 rows of 30 stay on the screen.
        const int first = c.scrollback == 0 && c.mode == ViewMode::Text25 ? 5 : 0;
        for (int r = 0; r < rows; ++r) {
            EXPECT_EQ(s.text(r, 0, 80), std::string(80, char('A' + (first + r) % 26))) << r;
            EXPECT_EQ(s.cells[size_t(r * 80 + 79)].attr, 0x1E) << r;
        }
    } else {
        // Two pixel rows a text row, every pixel lit.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_NE(s.pixels[size_t(y * 80 + x)], 0) << x << "," << y;
        EXPECT_EQ(s.pixels[size_t(60 * 80)], 0);
    }
    expectTheBiosLookBack();
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode,
                         ::testing::Values(ModeCase{"80x25", ViewMode::Text25, 1},
                                           ModeCase{"80x25 direct", ViewMode::Text25, 0},
                                           ModeCase{"80x50", ViewMode::Text50, 1},
                                           ModeCase{"80x50 direct", ViewMode::Text50, 0},
                                           ModeCase{"320x200", ViewMode::Vga320, 1},
                                           ModeCase{"640x480", ViewMode::Vesa, 1}),
                         [](const auto& p) { return testsupport::caseName(p.param.what); });

TEST_F(FormatView, TheRowLimitOfThePageHolds) {
    std::string cells;
    for (int r = 0; r < 500; ++r)
        cells += recipes::pairs(std::string(80, char('0' + r % 10)), "07");
    show(
        cells +
            [] {
                recipes::Sauce s;
                s.dataType = 5;
                s.fileType = 40;
                return recipes::sauce(s);
            }(),
        "TALL.BIN", ViewMode::Text25, "wait 3; hold End 1; wait 2; key Esc");
    EXPECT_EQ(scrollOffset, (409 - 25) * 160);
    EXPECT_EQ(watcher.last.text(24, 0, 3), "888");  // row 408
}

TEST_F(FormatView, EachFormatDrawsItsCells) {
    struct Case {
        const char* name;
        std::string file;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"A.ADF", recipes::artworx(recipes::pairs("adf", "1F")), "adf"},
        {"A.IDF",
         recipes::iceDraw(80, recipes::pairs("id", "1F") + recipes::iceDrawRun(1, 'f', 0x1F)),
         "idf"},
        {"A.TND",
         recipes::tundra("\x06"
                         "t" +
                         recipes::tundraColour(0xFFFFFF) + recipes::tundraColour(0x0000AA) + "nd"),
         "tnd"},
        {"A.PCB", "@X1Fpcb", "pcb"},
        {"A.AVT",
         "\x16\x01\x1F"
         "a\x19v\x01t",
         "avt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.file, c.name, ViewMode::Text25);
        const Seen& s = watcher.last;
        ASSERT_GT(watcher.frames, 0);
        EXPECT_EQ(s.text(0, 0, 3), c.text);
        EXPECT_EQ(s.cells[1].attr, s.cells[0].attr);
        EXPECT_EQ(s.cells[2].attr, s.cells[0].attr);
        expectTheBiosLookBack();
    }
}

TEST_F(FormatView, TundraColoursGetSlotsOfThePalette) {
    show(recipes::tundra("\x06"
                         "A" +
                         recipes::tundraColour(0x123456) + recipes::tundraColour(0xFEDCBA) +
                         "\x02"
                         "B" +
                         recipes::tundraColour(0xFEDCBA)),
         "ART.TND", ViewMode::Text25);
    const Seen& s = watcher.last;
    const pc::Rgb fg = s.colours[s.cells[0].attr & 15], bg = s.colours[s.cells[0].attr >> 4];
    EXPECT_EQ(fg, (pc::Rgb{pc::dacTo8(0x12 >> 2), pc::dacTo8(0x34 >> 2), pc::dacTo8(0x56 >> 2)}));
    EXPECT_EQ(bg, (pc::Rgb{pc::dacTo8(0xFE >> 2), pc::dacTo8(0xDC >> 2), pc::dacTo8(0xBA >> 2)}));
    // The same colour later is the same slot.
    EXPECT_EQ(s.cells[1].attr & 15, s.cells[0].attr >> 4);
    EXPECT_FALSE(s.blink);
}

// ---- SAUCE's hints on ANSI files ----

std::string withSauce(const std::string& art, uint8_t flags) {
    recipes::Sauce s;
    s.flags = flags;
    return art + recipes::sauce(s);
}

TEST_F(FormatView, TheIceFlagGivesBrightBackgroundsWhateverIceColorSays) {
    show(withSauce("\x1b[5;44mX", 0x01), "ART.ANS", ViewMode::Text25);
    EXPECT_FALSE(watcher.last.blink);
    show(withSauce("\x1b[5;44mX", 0x00), "ART.ANS", ViewMode::Text25);
    EXPECT_TRUE(watcher.last.blink) << "without the flag ICE Color decides";
    show(withSauce("\x1b[5;44mX", 0x00), "ART.ANS", ViewMode::Text50, "wait 3; key Esc", 1, 0);
    EXPECT_FALSE(watcher.last.blink);
}

TEST_F(FormatView, EightDotLetterSpacingUsesEightDotCellsAndNineComeBack) {
    show(withSauce("hello\r\n", 0x02), "ART.ANS", ViewMode::Text25);
    EXPECT_EQ(watcher.last.cellWidth, 8);
    const testsupport::Snapshot snap = testsupport::readSnapshot(dir.path(), "shown");
    EXPECT_TRUE(snap.shows("hello"));
    expectTheBiosLookBack();
    show(withSauce("hello\r\n", 0x04), "ART.ANS", ViewMode::Text25);
    EXPECT_EQ(watcher.last.cellWidth, 9) << "9-dot letter spacing";
}

// ---- The font SAUCE names ----

std::string withFont(const std::string& art, const char* fontName) {
    recipes::Sauce s;
    s.fontName = fontName;
    return art + recipes::sauce(s);
}

struct FontCase {
    const char* what;
    const char* fontName;
    ViewMode mode;
    uint8_t scrollback;
    bool ega;
    int cellWidth;
    const char* drawnAs;  // the font whose glyphs show
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.what;
}

class SauceFontView : public FormatView, public ::testing::WithParamInterface<FontCase> {};

// Bytes of the upper half, which the code pages and Amiga text draw differently, and 'A': each
// shows in the glyph of its font for the mode's cells while the view lasts, and the BIOS's font
// comes back after it.
TEST_P(SauceFontView, ShowsItsGlyphsInTheModesCellsAndTheBiosFontComesBack) {
    const FontCase& c = GetParam();
    if (c.ega) machine = {"--video=ega"};
    const std::string bytes =
        "\x80\x9B\xDB\xE9"
        "A";
    show(withFont(bytes, c.fontName), "ART.ANS", c.mode, "wait 3; snap shown; key Esc",
         c.scrollback);
    const Seen& s = watcher.last;
    ASSERT_GT(watcher.frames, 0);
    EXPECT_EQ(s.text(0, 0, 5), bytes);
    EXPECT_EQ(s.cellWidth, c.cellWidth);
    const art::Font drawn = art::chooseFont(c.drawnAs).font;
    ASSERT_EQ(drawn.name, c.drawnAs);
    const int lines = s.cellHeight;
    const uint8_t* want = drawn.glyphsFor(lines);
    ASSERT_NE(want, nullptr) << lines << " lines";
    for (uint8_t ch : bytes) {
        const uint8_t* got = s.font.data() + ch * 32;
        EXPECT_TRUE(std::equal(got, got + lines, want + ch * lines))
            << "glyph " << int(ch) << " in " << lines << " lines";
    }
    if (!c.ega) {
        expectTheBiosLookBack();
    } else {
        for (int ch = 0; ch < 256; ++ch)
            ASSERT_TRUE(std::equal(pc::screen::fontGlyph(uint8_t(ch)),
                                   pc::screen::fontGlyph(uint8_t(ch)) + 14,
                                   pc::RomFont8x14 + ch * 14))
                << "glyph " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SauceFontView,
    ::testing::Values(
        FontCase{"866 in 80x25", "IBM VGA 866", ViewMode::Text25, 1, false, 9, "IBM VGA 866"},
        FontCase{"866 in 80x25 direct", "IBM VGA 866", ViewMode::Text25, 0, false, 9,
                 "IBM VGA 866"},
        FontCase{"EGA 866 in 80x50", "IBM EGA 866", ViewMode::Text50, 1, false, 9, "IBM EGA 866"},
        FontCase{"850 in 80x25", "IBM VGA 850", ViewMode::Text25, 1, false, 9, "IBM VGA 850"},
        FontCase{"VGA25G 852 as VGA 852", "IBM VGA25G 852", ViewMode::Text25, 1, false, 9,
                 "IBM VGA 852"},
        FontCase{"Topaz in 80x25", "Amiga Topaz 1", ViewMode::Text25, 1, false, 8, "Amiga Topaz 1"},
        FontCase{"Topaz 2+ in 80x50", "Amiga Topaz 2+", ViewMode::Text50, 1, false, 8,
                 "Amiga Topaz 1"},
        FontCase{"EGA in 80x25 is the ROM font", "IBM EGA", ViewMode::Text25, 1, false, 9,
                 "IBM EGA"},
        FontCase{"a name outside the list", "Comic Sans", ViewMode::Text25, 1, false, 9, "IBM VGA"},
        FontCase{"866 on an EGA", "IBM VGA 866", ViewMode::Text25, 1, true, 8, "IBM VGA 866"},
        FontCase{"Topaz on an EGA", "Amiga Topaz 1", ViewMode::Text25, 1, true, 8,
                 "Amiga Topaz 1"}),
    [](const auto& p) { return testsupport::caseName(p.param.what); });

// The overview blends a glyph by what it covers in the font: Topaz has no blocks, so DBh (Û) is
// a plain glyph like 'A', where IBM VGA's full block shows its foreground.
TEST_F(FormatView, TheOverviewBlendsTheGlyphsOfTheSauceFont) {
    const std::string art =
        "\x1b[1;31;44m\xDB"
        "A";
    show(art, "ART.ANS", ViewMode::Vga320);
    const Seen& s = watcher.last;
    EXPECT_EQ(s.dac[s.pixels[0]], (pc::Rgb{0xFF, 0x55, 0x55}));
    EXPECT_NE(s.pixels[0], s.pixels[1]);
    show(withFont(art, "Amiga Topaz 1"), "ART.ANS", ViewMode::Vga320);
    EXPECT_EQ(watcher.last.pixels[0], watcher.last.pixels[1]);
    EXPECT_EQ(watcher.last.pixels[80], watcher.last.pixels[0]);
}

// ---- Files that are not shown ----

TEST_F(FormatView, MessagesSayWhatIsWrong) {
    struct Case {
        const char* name;
        std::string file;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"BROKEN.XB", "XBIN\x1A\x50", "XBin: the header (11 bytes at 0) runs past"},
        {"ART.ANS", "PK\x03\x04" + std::string(300, 'z'), "Not text art: a zip archive"},
        {"BROKEN.IDF",
         std::string("\x04"
                     "1.4") +
             std::string(100, '\0'),
         "iCE Draw IDF: no room for the font and palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.file, c.name, ViewMode::Vga320, "wait 3; snap message; key Enter");
        EXPECT_EQ(watcher.frames, 0) << "no view began";
        const testsupport::Snapshot snap = testsupport::readSnapshot(dir.path(), "message");
        EXPECT_TRUE(snap.shows(c.text)) << snap.screenText();
        EXPECT_EQ(pc::screen::mode(), 0x03);
        EXPECT_EQ(pageBufferSegment, 0);
    }
}

}  // namespace
