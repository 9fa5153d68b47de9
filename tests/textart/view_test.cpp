// The whole text view on a headless machine, driven by key scripts: the page geometry and the
// held-key scrolling of each display mode, the pause and stop of direct drawing, the failure
// messages, and the state the view leaves behind. A recording front end sees every frame the
// machine presents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "graphics/modes.h"
#include "pc/host/frontend.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "snapshot_reader.h"
#include "temp_dir.h"
#include "textart/render.h"
#include "textart/textview.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

// What the monitor showed in one frame while the view's keyboard handler was in place.
struct Shown {
    uint16_t mode = 0;
    int textRows = 0;
    bool blink = true;
    std::vector<pc::TextCell> cells;  // text modes, 80 a row
    std::vector<uint8_t> pixels;      // graphics modes: the left 80 pixels of every row
    int pixelRows = 0;

    std::string text(int row, int column, int count) const {
        std::string s;
        for (int c = column; c < column + count; ++c) {
            uint8_t ch = cells[size_t(row * 80 + c)].ch;
            s += ch == 0 ? ' ' : char(ch);
        }
        return s;
    }
    int litPixels(int row) const {
        int n = 0;
        for (int x = 0; x < 80; ++x) n += pixels[size_t(row * 80 + x)] != 0;
        return n;
    }
};

class Recorder : public pc::FrontEnd {
  public:
    void present() override {
        bool viewing = pc::peekWord(pc::FarPtr{0, 36}) == viewEntry.off &&
                       pc::peekWord(pc::FarPtr{0, 38}) == viewEntry.seg;
        modes.push_back(pc::screen::mode());
        if (!viewing) return;
        offsets.push_back(scrollOffset);
        Shown& s = last;
        s.mode = pc::screen::mode();
        s.blink = pc::screen::blinkEnabled();
        if (pc::screen::isTextMode()) {
            s.textRows = pc::screen::textRows();
            s.cells.resize(size_t(s.textRows) * 80);
            for (int r = 0; r < s.textRows; ++r)
                for (int c = 0; c < 80; ++c) s.cells[size_t(r * 80 + c)] = pc::screen::cell(r, c);
        } else {
            s.pixelRows = pc::screen::graphicsHeight();
            s.pixels.resize(size_t(s.pixelRows) * 80);
            for (int y = 0; y < s.pixelRows; ++y)
                for (int x = 0; x < 80; ++x) s.pixels[size_t(y * 80 + x)] = pc::screen::pixel(x, y);
        }
        shown.push_back(s.textRows > 0 ? s.text(std::min(23, s.textRows - 1), 0, 8) : "");
    }
    void pollInput(std::vector<uint8_t>&) override {}
    void waitInput(int64_t) override {}
    bool interactive() const override { return false; }

    pc::FarPtr viewEntry;
    std::vector<uint16_t> modes;     // every frame
    std::vector<uint16_t> offsets;   // scrollOffset of every frame of the view
    std::vector<std::string> shown;  // text row 23 of every frame of the view (text modes)
    Shown last;                      // the last frame of the view
};

std::string numberedLines(int rows, const std::string& lineEnd = "\r\n") {
    std::string art;
    for (int r = 0; r < rows; ++r) art += "line " + std::to_string(r) + lineEnd;
    return art;
}

// Text row r holds r % 50 + 1 full blocks: the overview's pixel rows tell which row they are.
std::string blockRows(int rows, const std::string& lineEnd = "\r\n") {
    std::string art;
    for (int r = 0; r < rows; ++r) art += std::string(size_t(r % 50 + 1), '\xdb') + lineEnd;
    return art;
}

class TextView : public ::testing::Test {
  protected:
    void boot(const std::string& keys, std::vector<std::string> options = {}) {
        options.push_back("--keys=" + keys);
        options.push_back("--snap-dir=" + dir.path().string());
        pc::testing::boot(options, dir.path().string());
        recorder.modes.clear();
        recorder.offsets.clear();
        recorder.shown.clear();
        recorder.viewEntry = pc::handlerEntry(viewKeyHandler);
        pc::setFrontEnd(&recorder);
        keyboardVector = pc::getVector(9);
        viewerSettings.vesaPresent = detectVesa();
        keyState = 0;
        pauseHeld = 0;
    }

    void setMode(ViewMode mode, uint8_t scrollback = 1) {
        viewerSettings.viewMode = mode;
        viewerSettings.scrollback = scrollback;
        viewerSettings.blink = 1;
        if (mode == ViewMode::Vesa) {
            viewerSettings.vesaModeNumber = 0x101;
            viewerSettings.vesaWidth = 640;
            viewerSettings.vesaHeight = 480;
            ASSERT_EQ(queryVesaMode(0x101), 0);
        }
    }

    // Runs the view to its end; a view that is still waiting when the script is used up ends
    // the machine, and that fails here.
    void view(const char* name = "ART.ANS") {
        try {
            viewTextFile(name);
        } catch (const pc::testing::ProgramExit& e) {
            FAIL() << "the view was still running when the machine ended (" << e.code << ")";
        }
    }

    static bool biosKeyWaiting() {
        pc::Regs r;
        r.ax = 0x0100;
        pc::int86(0x16, r);
        return !r.zero();
    }

    // 8x16 cells, 8x14 on an EGA.
    void expectLeftInTextMode(int cellHeight = 16) {
        EXPECT_EQ(pc::screen::mode(), 0x03);
        EXPECT_EQ(pc::screen::textRows(), 25);
        EXPECT_EQ(pc::screen::cellHeight(), cellHeight);
        EXPECT_EQ(pc::getVector(9), keyboardVector);
        EXPECT_EQ(pageBufferSegment, 0);
    }

    TempDir dir;
    Recorder recorder;
    pc::FarPtr keyboardVector;
};

struct GeometryCase {
    const char* name;
    ViewMode mode;
    int rows;
    std::string keys;
    uint16_t offset;  // scrollOffset at the end
    std::vector<std::string> options = {};
    uint8_t scrollback = 1;
    std::string lineEnd = "\r\n";
    std::string tail = "";  // after the rows: a cursor move that ends the file higher up
    // When not 0: the granularity an earlier query of another mode left behind.
    uint16_t staleGranularity = 0;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

class Geometry : public TextView, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, HeldKeysMoveThePageWithinItsLimits) {
    const GeometryCase& c = GetParam();
    const bool ega =
        std::find(c.options.begin(), c.options.end(), "--video=ega") != c.options.end();
    boot("wait 3; " + c.keys + "; wait 2; key Esc", c.options);
    setMode(c.mode, c.scrollback);
    if (c.staleGranularity != 0) windowGranularity = c.staleGranularity;
    bool overview = c.mode == ViewMode::Vga320 || c.mode == ViewMode::Vesa;
    dir.write(
        "ART.ANS",
        (overview ? blockRows(c.rows, c.lineEnd) : numberedLines(c.rows, c.lineEnd)) + c.tail);
    view();
    EXPECT_EQ(scrollOffset, c.offset);
    expectLeftInTextMode(ega ? 14 : 16);

    const Shown& s = recorder.last;
    switch (c.mode) {
        case ViewMode::Text25:
        case ViewMode::Text50: {
            ASSERT_EQ(s.mode, 0x03);
            // An EGA's 350 lines hold 43 rows of the 8x8 font.
            int height = c.mode == ViewMode::Text50 ? (ega ? 43 : 50) : 25;
            ASSERT_EQ(s.textRows, height);
            int first = c.offset / 160;
            for (int r = 0; r < height; ++r) {
                std::string expected =
                    first + r < c.rows ? "line " + std::to_string(first + r) : std::string();
                expected.resize(9, ' ');
                EXPECT_EQ(s.text(r, 0, 9), expected) << "screen row " << r;
                if (first + r >= c.rows) {
                    EXPECT_EQ(s.cells[size_t(r * 80)].attr, 0x00);
                }
            }
            break;
        }
        case ViewMode::Vga320:
        case ViewMode::Vesa: {
            ASSERT_EQ(s.mode, c.mode == ViewMode::Vga320 ? 0x13 : 0x101);
            int firstPixelRow = c.offset / 80;
            for (int y = 0; y < s.pixelRows; ++y) {
                int p = firstPixelRow + y;
                int expected = p < 2 * c.rows ? p / 2 % 50 + 1 : 0;
                ASSERT_EQ(s.litPixels(y), expected) << "frame row " << y;
            }
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Geometry,
    ::testing::Values(
        GeometryCase{"Text25ShortFileDoesNotScroll", ViewMode::Text25, 20,
                     "hold Down 4; hold End 2; hold PgDn 2", 0},
        GeometryCase{"Text25OneRowMoreScrollsOneRow", ViewMode::Text25, 26, "hold Down 4", 160},
        GeometryCase{"Text25UpGoesBack", ViewMode::Text25, 26, "hold Down 4; hold Up 4", 0},
        GeometryCase{"Text25EndShowsTheLastRows", ViewMode::Text25, 409, "hold End 1", 61440},
        GeometryCase{"Text25DownOneRowAFrame", ViewMode::Text25, 409, "hold Down 3", 480},
        GeometryCase{"Text25PageDownTwoRowsAFrame", ViewMode::Text25, 409, "hold PgDn 3", 960},
        GeometryCase{"Text25PageDownStopsAtTheEnd", ViewMode::Text25, 409, "hold PgDn 300", 61440},
        GeometryCase{"Text25PageUpFromTheEnd", ViewMode::Text25, 409, "hold End 1; hold PgUp 2",
                     61440 - 640},
        GeometryCase{"Text25HomeAndEndTogetherEndAtTheEnd", ViewMode::Text25, 409,
                     "press Home; press End; wait 2; release Home; release End", 61440},
        GeometryCase{"Text25UnixLineEndsEndShowsTheLastRows",
                     ViewMode::Text25,
                     40,
                     "hold End 1",
                     2400,
                     {},
                     1,
                     "\n"},
        GeometryCase{"Text25EndReachesRowsBelowTheLastCursorRow",
                     ViewMode::Text25,
                     72,
                     "hold End 1",
                     7520,
                     {},
                     1,
                     "\r\n",
                     "\x1b[H"},
        GeometryCase{"Text50FullPageDoesNotScroll", ViewMode::Text50, 50, "hold Down 3; hold End 1",
                     0},
        GeometryCase{"Text50OneRowMoreScrollsOneRow", ViewMode::Text50, 51, "hold Down 4", 160},
        GeometryCase{"Text50EndShowsTheLastRows", ViewMode::Text50, 409, "hold End 1", 57440},
        GeometryCase{"EgaText50EndShowsTheLastRows",
                     ViewMode::Text50,
                     100,
                     "hold End 1",
                     (100 - 43) * 160,
                     {"--video=ega"}},
        GeometryCase{"EgaText50FullPageDoesNotScroll",
                     ViewMode::Text50,
                     43,
                     "hold End 1",
                     0,
                     {"--video=ega"}},
        GeometryCase{"EgaText25EndShowsTheLastRows",
                     ViewMode::Text25,
                     100,
                     "hold End 1",
                     (100 - 25) * 160,
                     {"--video=ega"}},
        GeometryCase{"Vga320EndShowsTheLastPixelRows", ViewMode::Vga320, 150, "hold End 1", 8000},
        GeometryCase{"Vga320DownOnePixelRowAFrame", ViewMode::Vga320, 150, "hold Down 3", 240},
        GeometryCase{"Vga320UnixLineEndsEndShowsTheLastPixelRows",
                     ViewMode::Vga320,
                     150,
                     "hold End 1",
                     8000,
                     {},
                     1,
                     "\n"},
        GeometryCase{"Vga320EndReachesRowsBelowTheLastCursorRow",
                     ViewMode::Vga320,
                     150,
                     "hold End 1",
                     8000,
                     {},
                     1,
                     "\r\n",
                     "\x1b[2;1H"},
        GeometryCase{"Vga320FullPageDoesNotScroll", ViewMode::Vga320, 100,
                     "hold End 1; hold Down 2", 0},
        GeometryCase{"Vga320WithoutScrollbackStillUsesThePage",
                     ViewMode::Vga320,
                     150,
                     "hold End 1",
                     8000,
                     {},
                     0},
        GeometryCase{"Vesa640EndShowsTheLastPixelRows", ViewMode::Vesa, 409, "hold End 1", 27040},
        GeometryCase{"Vesa640BankedInFourKilobyteSteps",
                     ViewMode::Vesa,
                     409,
                     "hold End 1",
                     27040,
                     {"--vesa-granularity=4"}},
        GeometryCase{"Vesa640BanksWithItsOwnModesGranularity",
                     ViewMode::Vesa,
                     409,
                     "hold End 1",
                     27040,
                     {"--vesa-granularity=4"},
                     1,
                     "\r\n",
                     "",
                     64},
        GeometryCase{"Vesa640HomeAfterEnd",
                     ViewMode::Vesa,
                     409,
                     "hold End 1; hold Home 1",
                     0,
                     {"--vesa-granularity=4"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextView, HeldKeyMovesOnceEveryFrameAndStopsInTheFrameOfItsRelease) {
    boot("wait 3; hold Down 5; wait 5; key Esc");
    setMode(ViewMode::Text25);
    dir.write("ART.ANS", numberedLines(100));
    view();
    // The offsets frame by frame: 0 until the key, one row more in each of five frames, then
    // still.
    std::vector<uint16_t> moves;
    for (size_t i = 1; i < recorder.offsets.size(); ++i)
        if (recorder.offsets[i] != recorder.offsets[i - 1])
            moves.push_back(uint16_t(recorder.offsets[i] - recorder.offsets[i - 1]));
    EXPECT_EQ(moves, std::vector<uint16_t>(5, 160));
    EXPECT_EQ(scrollOffset, 800);
}

struct HandlerCase {
    const char* keys;
    uint8_t keyState;
    uint8_t pause;
};

TEST(ViewKeyHandler, KeepsTheHeldKeysAndSwallowsEveryKey) {
    const HandlerCase cases[] = {
        {"press Esc", KeyStop, 0},
        {"press Space", KeyStop, 1},
        {"press Enter", KeyStop, 1},
        {"press Esc; release Esc", 0, 0},
        // Letting go of one stop key clears Stop while another is still down.
        {"press Enter; press Esc; release Enter", 0, 0},
        {"press Space; press Esc; release Esc", 0, 1},
        {"press Down; press Up; press PgDn; press PgUp; press Home; press End", 0x7E, 0},
        {"press Down; press End; release Down", KeyEnd, 0},
        {"press a; press Left; press F1; press Tab", 0, 0},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.keys);
        pc::testing::boot();
        pc::FarPtr before = pc::getVector(9);
        pc::setVector(9, pc::handlerEntry(viewKeyHandler));
        keyState = 0;
        pauseHeld = 0;
        pc::testing::addKeys(std::string(c.keys) + "; wait 100");
        for (int i = 0; i < 30; ++i) pc::halt();
        EXPECT_EQ(keyState, c.keyState);
        EXPECT_EQ(pauseHeld, c.pause);
        pc::setVector(9, before);
        pc::Regs r;
        r.ax = 0x0100;
        pc::int86(0x16, r);
        EXPECT_TRUE(r.zero()) << "a key reached the BIOS buffer: " << std::hex << r.ax;
    }
}

TEST_F(TextView, KeyTappedBetweenTwoFramesStillActsOnce) {
    // Down goes down and up within one frame; Esc right after a held key.
    boot("wait 3; press Down; wait 1ms; release Down; wait 3; hold Up 1; key Esc");
    setMode(ViewMode::Text25);
    dir.write("ART.ANS", numberedLines(100));
    view();
    EXPECT_EQ(scrollOffset, 0);
    std::vector<uint16_t> offsets = recorder.offsets;
    EXPECT_NE(std::find(offsets.begin(), offsets.end(), 160), offsets.end());
}

TEST_F(TextView, BrightBackgroundsWhenBlinkIsOff) {
    boot("wait 3; key Esc");
    setMode(ViewMode::Text50);
    viewerSettings.blink = 0;
    dir.write("ART.ANS", "\x1b[5;44mX");
    view();
    EXPECT_FALSE(recorder.last.blink);
    EXPECT_EQ(recorder.last.textRows, 50);
    EXPECT_EQ(recorder.last.cells[0].attr, 0x97);
}

TEST_F(TextView, DirectDrawingPausesWhileSpaceIsHeldAndEscStopsIt) {
    // Each scroll of the direct screen waits for a retrace, so 400 lines take 400 frames.
    boot("wait 40; press Space; wait 30; release Space; wait 30; key Esc");
    setMode(ViewMode::Text25, 0);
    dir.write("ART.ANS", numberedLines(400));
    view();
    expectLeftInTextMode();

    const std::vector<std::string>& rows = recorder.shown;
    ASSERT_GE(rows.size(), 95u);
    // Drawing goes on before the pause, stands still during it and goes on after it.
    EXPECT_NE(rows[30], rows[38]);
    for (size_t f = 45; f < 68; ++f) ASSERT_EQ(rows[f], rows[44]) << "frame " << f;
    EXPECT_NE(rows[75], rows[95]);
    // Esc ended the view long before the 400 lines were drawn.
    EXPECT_LT(rows.size(), 200u);
    EXPECT_NE(recorder.last.text(23, 0, 8), "line 399");
    EXPECT_FALSE(biosKeyWaiting()) << "no key of the view reaches the BIOS buffer";
}

TEST_F(TextView, DirectArtStaysUntilAStopKey) {
    boot("idle; wait 20; key Enter");
    setMode(ViewMode::Text25, 0);
    dir.write("ART.ANS", "\x1b[1;33mhello\r\n");
    view();
    ASSERT_GT(recorder.shown.size(), 20u) << "the view waited for the key";
    EXPECT_EQ(recorder.last.text(0, 0, 5), "hello");
    EXPECT_EQ(recorder.last.cells[0].attr, 0x0E);
    EXPECT_FALSE(biosKeyWaiting());
}

TEST_F(TextView, KeyboardWorksAsBeforeAfterTheView) {
    boot("wait 3; hold Down 3; key Esc");
    setMode(ViewMode::Text25);
    dir.write("ART.ANS", numberedLines(100));
    view();
    EXPECT_FALSE(biosKeyWaiting());
    EXPECT_EQ(pc::peekByte(pc::FarPtr{0x40, 0x17}), 0) << "no shift state left behind";
    pc::testing::addKeys("key a");
    pc::Regs r;
    r.ax = 0x0000;
    pc::int86(0x16, r);
    EXPECT_EQ(r.ax, 0x1E61);
}

TEST_F(TextView, MessagesNameTheFailure) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* file;
        std::string text;
    };
    for (const Case& c : {Case{"memory", {"--free-memory=60000"}, "ART.ANS", "Not enough memory!"},
                          Case{"open", {}, "GONE.ANS", "Can't open GONE.ANS"}}) {
        SCOPED_TRACE(c.name);
        boot("wait 3; snap message; key Enter", c.options);
        // Both failures come before the display mode is set.
        setMode(ViewMode::Vga320);
        dir.write("ART.ANS", numberedLines(10));
        view(c.file);
        for (uint16_t mode : recorder.modes) ASSERT_EQ(mode, 0x03);
        expectLeftInTextMode();
        const testsupport::Snapshot snap = testsupport::readSnapshot(dir.path(), "message");
        EXPECT_TRUE(snap.shows(c.text)) << snap.screenText();
    }
}

TEST_F(TextView, FailedOpenGivesThePageBufferBack) {
    boot("wait 3; key Enter", {"--free-memory=70000"});
    setMode(ViewMode::Text25);
    view("GONE.ANS");
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = PageBufferParagraphs;
    pc::int86(0x21, r);
    EXPECT_FALSE(r.carry()) << "the block of the failed view is free again";
}

}  // namespace
