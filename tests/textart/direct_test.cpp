// The interpreter straight onto the text screen of a headless machine: the same cells as the
// page buffer, plus scrolling, erasing and the row limits that only this target has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "graphics/modes.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "row_cases.h"
#include "test_names.h"
#include "textart/render.h"
#include "textart/textview.h"

namespace {

constexpr uint32_t TextBytes = 0x8000;
constexpr uint8_t Pattern = 0x5A;

class DirectScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::testing::boot();
        setVgaMode(0x03);
        keyState = 0;
        pauseHeld = 0;
    }

    // Renders with `height` rows, as a ROM font load sets them up: 25 (8x16), 50 (8x8) or 28
    // (8x14, as a file's own font of 14 lines gives), text memory outside those rows filled
    // with a pattern first; fails when anything outside them changed.
    void render(const std::string& art, int height) {
        viewerSettings.viewMode = height == 50 ? ViewMode::Text50 : ViewMode::Text25;
        pc::Regs r;
        r.ax = height == 50 ? 0x1112 : height == 28 ? 0x1111 : 0x1114;
        pc::int86(0x10, r);
        uint8_t* text = pc::farPtr(pc::TextSegment, 0);
        std::fill(text + height * 160, text + TextBytes, Pattern);
        renderAnsiBytes(reinterpret_cast<const uint8_t*>(art.data()), art.size(),
                        RenderTarget::Direct, nullptr);
        for (uint32_t i = uint32_t(height) * 160; i < TextBytes; ++i)
            ASSERT_EQ(text[i], Pattern) << "byte " << i << " outside the screen changed";
    }

    static uint8_t ch(int row, int column) {
        return pc::farPtr(pc::TextSegment, 0)[row * 160 + column * 2];
    }
    static uint8_t attr(int row, int column) {
        return pc::farPtr(pc::TextSegment, 0)[row * 160 + column * 2 + 1];
    }
    static std::string rowText(int row, int count) {
        std::string s;
        for (int c = 0; c < count; ++c) s += char(ch(row, c));
        return s;
    }
    static bool rowIsBlank07(int row) {
        for (int c = 0; c < 80; ++c)
            if (ch(row, c) != ' ' || attr(row, c) != 0x07) return false;
        return true;
    }
    static void cursor(int& row, int& column) {
        pc::Regs r;
        r.ax = 0x0300;
        r.bx = 0;
        pc::int86(0x10, r);
        row = r.dh();
        column = r.dl();
    }
};

std::string numberedLines(int count, const std::string& lineEnd = "\r\n") {
    std::string art;
    for (int i = 0; i < count; ++i) art += "line " + std::to_string(i) + lineEnd;
    return art;
}

TEST_F(DirectScreen, ScrollsAtTheLastRowOfEachHeight) {
    struct Case {
        int height, lines;
        std::string top, last;  // the first row and the last row with text afterwards
    };
    for (const char* lineEnd : {"\r\n", "\n"})
        for (const Case& c : {Case{25, 30, "line 6", "line 29"}, Case{50, 60, "line 11", "line 59"},
                              Case{28, 35, "line 8", "line 34"}}) {
            SCOPED_TRACE(testing::Message() << c.height << (lineEnd[0] == '\n' ? " LF" : " CR LF"));
            render(numberedLines(c.lines, lineEnd), c.height);
            EXPECT_EQ(rowText(0, int(c.top.size())), c.top);
            EXPECT_EQ(rowText(c.height - 2, int(c.last.size())), c.last);
            EXPECT_TRUE(rowIsBlank07(c.height - 1)) << "the new bottom row is grey blanks";
        }
}

class DirectRows : public DirectScreen, public ::testing::WithParamInterface<RowCase> {};

TEST_P(DirectRows, LineEndsReachTheirRows) {
    const RowCase& c = GetParam();
    render(c.art, 25);
    for (int row = 1; row < c.markRow; ++row) EXPECT_EQ(ch(row, 0), ' ') << "row " << row;
    EXPECT_EQ(ch(c.markRow, 0), 0xDB);
}

INSTANTIATE_TEST_SUITE_P(Rows, DirectRows, ::testing::ValuesIn(rowCases()),
                         [](const auto& p) { return testsupport::caseName(p.param.name); });

TEST_F(DirectScreen, CellsAndColoursAsInThePageBuffer) {
    render("\x1b[1;5;37;44mX\x1b[0m\x1b[12Cab\rc\x1b[7mR", 25);
    EXPECT_EQ(ch(0, 0), 'X');
    EXPECT_EQ(attr(0, 0), 0x9F);
    EXPECT_EQ(ch(0, 13), 'a');
    EXPECT_EQ(ch(1, 15), 'c');
    EXPECT_EQ(ch(1, 16), 'R');
    EXPECT_EQ(attr(1, 16), 0x70);
}

TEST_F(DirectScreen, DownStopsAtTheLastScreenRow) {
    struct Case {
        int height;
        char mark;
    };
    for (const Case& c : {Case{25, 'A'}, Case{50, 'B'}, Case{28, 'C'}}) {
        SCOPED_TRACE(c.height);
        render(std::string("\x1b[99B") + c.mark, c.height);
        EXPECT_EQ(ch(c.height - 1, 0), c.mark);
    }
}

TEST_F(DirectScreen, EraseDisplayBlanksEveryRowAndHomesTheCursor) {
    for (int height : {25, 50}) {
        SCOPED_TRACE(height);
        uint8_t* text = pc::farPtr(pc::TextSegment, 0);
        std::fill(text, text + height * 160, uint8_t(0x1E));
        pc::Regs r;
        r.ax = 0x0200;
        r.dx = 0x0A0A;
        pc::int86(0x10, r);
        render("\x1b[2J", height);
        for (int row = 0; row < height; ++row) ASSERT_TRUE(rowIsBlank07(row)) << "row " << row;
        int cr = -1, cc = -1;
        cursor(cr, cc);
        EXPECT_EQ(cr, 0);
        EXPECT_EQ(cc, 0);
    }
}

TEST_F(DirectScreen, EraseLineFromTheColumnToTheEnd) {
    std::string full(80, 'x');
    render("\x1b[1;31m" + full + "\x1b[A\x1b[5C\x1b[K", 25);
    EXPECT_EQ(rowText(0, 6), "xxxxx ");
    EXPECT_EQ(attr(0, 4), 0x0C);
    EXPECT_EQ(attr(0, 5), 0x07);
    EXPECT_TRUE(ch(0, 79) == ' ' && attr(0, 79) == 0x07);
}

TEST_F(DirectScreen, HostileSequencesStayOnTheScreen) {
    const char* const hostile[] = {
        "\x1b[25;80HXYZ",         "\x1b[25;81HXYZ",      "\x1b[26;1HXYZ\x1b[K",
        "\x1b[50;80HXYZ\x1b[K",   "\x1b[51;1HX\x1b[K",   "\x1b[99999;99999HXYZ\x1b[K",
        "\x1b[1;32767HXYZ\x1b[K", "\x1b[409;1HXYZ\r\nX", "\x1b[30HX\rY\x1b[2J",
    };
    for (int height : {25, 50})
        for (const char* art : hostile) {
            SCOPED_TRACE(art);
            render(art, height);
        }
}

}  // namespace
