// The text screen primitives on a fresh machine: texts with colour codes, frames, windows,
// paints, message boxes and the page slides.
#include <gtest/gtest.h>

#include "pc/host/clock.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/memory.h"
#include "support.h"
#include "textui/menuset.h"
#include "textui/screen.h"

namespace {

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::testing::boot();
        applyMenuSet();
        clearScreen(0x07);
    }
};

// A run of cells on one row, starting at a column, all in one attribute.
struct CellRun {
    int column, row;
    const char* text;
    uint8_t attr;
};

struct PutTextCase {
    const char* name;
    const char* text;
    int column, row;
    std::vector<CellRun> runs;  // what must be there; every other cell of rows 0-9 stays blank 07h
};

void PrintTo(const PutTextCase& c, std::ostream* os) {
    *os << c.name;
}

class PutTextTest : public ScreenTest, public ::testing::WithParamInterface<PutTextCase> {};

TEST_P(PutTextTest, DrawsCellsWhereTheCodesSay) {
    const PutTextCase& c = GetParam();
    putText(c.text, c.column, c.row, 7, 1);
    std::vector<uint8_t> expected(10 * 160);
    for (int i = 0; i < 10 * 80; ++i) {
        expected[size_t(i) * 2] = ' ';
        expected[size_t(i) * 2 + 1] = 0x07;
    }
    for (const CellRun& run : c.runs)
        for (int i = 0; run.text[i] != 0; ++i) {
            size_t at = size_t(run.row * 160 + (run.column + i) * 2);
            expected[at] = uint8_t(run.text[i]);
            expected[at + 1] = run.attr;
        }
    std::vector<uint8_t> actual = textMemory();
    actual.resize(expected.size());
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 80; ++column) {
            size_t at = size_t(row * 160 + column * 2);
            EXPECT_EQ(actual[at], expected[at]) << "character at " << column << "," << row;
            EXPECT_EQ(actual[at + 1], expected[at + 1]) << "attribute at " << column << "," << row;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutTextTest,
    ::testing::Values(
        PutTextCase{"CentredNineCells", "ICE Color", 255, 2, {{36, 2, "ICE Color", 0x17}}},
        PutTextCase{"CentredElevenCells", "Scrollback!", 255, 2, {{35, 2, "Scrollback!", 0x17}}},
        PutTextCase{"CentringSkipsCodes",
                    "\x01"
                    "cICE Color",
                    255,
                    2,
                    {{36, 2, "ICE Color", 0x1C}}},
        PutTextCase{"WrapsAtColumn80", "abc", 78, 2, {{78, 2, "ab", 0x17}, {0, 3, "c", 0x17}}},
        PutTextCase{"ForegroundCode",
                    "x\x01"
                    "cAB",
                    10,
                    1,
                    {{10, 1, "x", 0x17}, {11, 1, "AB", 0x1C}}},
        PutTextCase{"BadBackgroundCodeKeepsColour", "\x02xAB", 10, 1, {{10, 1, "AB", 0x17}}},
        PutTextCase{"BackgroundCodeUpperCaseHex",
                    "\x02"
                    "EA",
                    10,
                    1,
                    {{10, 1, "A", 0xE7}}},
        PutTextCase{"TwoCodesInARow",
                    "\x01"
                    "f\x02"
                    "4A",
                    5,
                    1,
                    {{5, 1, "A", 0x4F}}},
        PutTextCase{
            "LineFeedGoesToColumnZero", "ab\ncd", 10, 5, {{10, 5, "ab", 0x17}, {0, 6, "cd", 0x17}}},
        PutTextCase{"LineFeedAfterColumn79SkipsARow",
                    "x\ny",
                    79,
                    5,
                    {{79, 5, "x", 0x17}, {0, 7, "y", 0x17}}},
        PutTextCase{"CodeAtTheEndEndsTheText", "ab\x01", 3, 0, {{3, 0, "ab", 0x17}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ScreenTest, ColoursOfCodesHoldOnlyUntilTheEndOfTheText) {
    putText(
        "\x01"
        "eA",
        0, 0, 7, 0);
    putText("B", 1, 0, 7, 0);
    EXPECT_EQ(attrAt(0, 0), 0x0E);
    EXPECT_EQ(attrAt(1, 0), 0x07);
}

TEST(VisibleLength, CountsCellsWithoutColourCodes) {
    struct Case {
        const char* text;
        int length;
    } cases[] = {
        {"ICE Color", 9},
        {"\x01"
         "FAB",
         2},
        {"a\nb", 3},
        {"ab\x01", 2},
        {"\x02", 0},
        {"", 0},
        {"\x01\x02"
         "AB",
         2},  // the byte after a code is consumed even when it is a code byte
    };
    for (const Case& c : cases) EXPECT_EQ(visibleLength(c.text), c.length) << c.text;
}

TEST_F(ScreenTest, PaintsChangeOneHalfOfTheAttribute) {
    for (int column = 0; column < 5; ++column) putCell('z', column, 3, 0x0F, 0x00);
    paintBackground(1, 3, 3, 3, 1);
    EXPECT_EQ(attrAt(0, 3), 0x0F);
    EXPECT_EQ(attrAt(1, 3), 0x1F);
    EXPECT_EQ(attrAt(3, 3), 0x1F);
    EXPECT_EQ(attrAt(4, 3), 0x0F);
    paintForeground(1, 3, 3, 3, 7);
    EXPECT_EQ(attrAt(2, 3), 0x17);
    EXPECT_EQ(charAt(2, 3), 'z');
    paintBackground(0, 3, 0, 3, 15);  // colour x 16 kept to 8 bits
    EXPECT_EQ(attrAt(0, 3), 0xFF);
}

TEST_F(ScreenTest, DrawFrameUsesTheEightPairsOfTheMenuSet) {
    drawFrame(0, 1, 17, 5);
    const uint8_t* ch = menuSet.frameChars;
    auto at = [](int i) { return uint8_t(menuSet.frameAttrs[i]); };
    EXPECT_EQ(charAt(0, 1), ch[4]);
    EXPECT_EQ(attrAt(0, 1), at(4));
    EXPECT_EQ(charAt(17, 1), ch[5]);
    EXPECT_EQ(attrAt(17, 1), at(5));
    EXPECT_EQ(charAt(0, 5), ch[6]);
    EXPECT_EQ(attrAt(0, 5), at(6));
    EXPECT_EQ(charAt(17, 5), ch[7]);
    EXPECT_EQ(attrAt(17, 5), at(7));
    for (int column = 1; column <= 16; ++column) {
        EXPECT_EQ(charAt(column, 1), ch[0]);
        EXPECT_EQ(attrAt(column, 1), at(0));
        EXPECT_EQ(charAt(column, 5), ch[1]);
        EXPECT_EQ(attrAt(column, 5), at(1));
        for (int row = 2; row <= 4; ++row) {
            EXPECT_EQ(charAt(column, row), ' ');
            EXPECT_EQ(attrAt(column, row), menuSet.normalAttr);
        }
    }
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(charAt(0, row), ch[2]);
        EXPECT_EQ(attrAt(0, row), at(2));
        EXPECT_EQ(charAt(17, row), ch[3]);
        EXPECT_EQ(attrAt(17, row), at(3));
    }
    EXPECT_EQ(charAt(18, 3), ' ');
    EXPECT_EQ(attrAt(18, 3), 0x07);
}

TEST_F(ScreenTest, CloseWindowPutsBackEveryCell) {
    struct Rect {
        int left, top, right, bottom;
    } rects[] = {
        {10, 3, 40, 9},    // an ordinary box
        {0, 0, 79, 24},    // exactly one page: the whole save area
        {5, 27, 30, 33},   // on the lower page
        {70, 20, 85, 30},  // partly beyond the right edge
        {0, 0, 79, 49},    // taller than the save area holds
    };
    for (const Rect& r : rects) {
        uint8_t* mem = pc::farPtr(0xB800, 0);
        for (int i = 0; i < 0x8000; ++i) mem[i] = uint8_t(i * 7 + i / 256);
        std::vector<uint8_t> before = textMemory();
        int window = openWindow(r.left, r.top, r.right, r.bottom);
        putText("inside", r.left + 2, r.top + 1, 15, 1);
        closeWindow(window);
        std::vector<uint8_t> after = textMemory();
        int lastRestored = r.bottom;
        if ((r.right - r.left + 1) * (r.bottom - r.top + 1) > 2000)
            lastRestored = r.top + 2000 / (r.right - r.left + 1) - 1;
        for (int row = r.top; row <= lastRestored; ++row)
            for (int i = 0; i < 160; ++i)
                ASSERT_EQ(after[size_t(row * 160 + i)], before[size_t(row * 160 + i)])
                    << "rect " << r.left << "," << r.top << " row " << row << " byte " << i;
        // Nothing beyond the text memory's end or the rectangle was touched.
        for (int row = r.bottom + 1; row < 204; ++row)
            for (int i = 0; i < 160; ++i)
                ASSERT_EQ(after[size_t(row * 160 + i)], before[size_t(row * 160 + i)]);
    }
}

TEST(MessageBox, IsCentredOnRow12AndGoesAwayWithTheKey) {
    TempDir snaps;
    pc::testing::boot({"--keys=idle; snap box; key Enter", "--snap-dir=" + snaps.path().string()});
    applyMenuSet();
    clearScreen(0x07);
    std::vector<uint8_t> before = textMemory();
    messageBox("Couldn't create OM11.CFG, setup not saved");
    EXPECT_EQ(textMemory(), before);

    Snapshot box = readSnapshot(snaps.path(), "box");
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.text(12, 20, 41), "Couldn't create OM11.CFG, setup not saved");
    EXPECT_EQ(box.attr(20, 12), menuSet.normalAttr);
    EXPECT_EQ(box.attr(18, 11), uint8_t(menuSet.frameAttrs[4]));  // top-left corner
    EXPECT_EQ(box.attr(62, 13), uint8_t(menuSet.frameAttrs[7]));  // bottom-right corner
    EXPECT_EQ(box.attr(17, 12), 0x07);
    EXPECT_EQ(box.attr(63, 12), 0x07);
    EXPECT_EQ(box.attr(40, 10), 0x07);
    EXPECT_EQ(box.attr(40, 14), 0x07);
}

TEST_F(ScreenTest, LowerPageShowsOnlyAfterSlideDownAndSlideUpReturns) {
    putText("lower page", 3, 30, 14, 1);
    EXPECT_EQ(pc::screen::cell(5, 3).ch, ' ');
    uint64_t start = pc::frameNumber();
    slideDown();
    uint64_t frames = pc::frameNumber() - start;
    EXPECT_GE(frames, 25u);
    EXPECT_LE(frames, 26u);
    EXPECT_EQ(pc::screen::startAddress(), 2000);
    EXPECT_EQ(pc::screen::cell(5, 3).ch, 'l');
    EXPECT_EQ(pc::screen::cell(5, 3).attr, 0x1E);
    slideUp();
    EXPECT_EQ(pc::screen::startAddress(), 0);
    EXPECT_EQ(pc::screen::cell(5, 3).ch, ' ');
}

TEST_F(ScreenTest, CursorShapesAndPosition) {
    hideCursor();
    EXPECT_FALSE(pc::screen::cursorVisible());
    showCursor();
    setCursor(33, 7);
    EXPECT_EQ(pc::screen::cursorColumn(), 33);
    EXPECT_EQ(pc::screen::cursorRow(), 7);
    EXPECT_LE(pc::screen::cursorStartLine(), pc::screen::cursorEndLine());
    EXPECT_GE(pc::screen::cursorStartLine(), 12);  // an underline in a 16-line cell
}

TEST_F(ScreenTest, ClearScreenFillsPageZeroOnlyAndHomesTheCursor) {
    putText("below", 0, 25, 7, 0);
    setCursor(10, 10);
    clearScreen(0x1F);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(charAt(column, row), ' ');
            ASSERT_EQ(attrAt(column, row), 0x1F);
        }
    EXPECT_EQ(charAt(0, 25), 'b');
    EXPECT_EQ(pc::screen::cursorColumn(), 0);
    EXPECT_EQ(pc::screen::cursorRow(), 0);
}

}  // namespace
