// The built-in menu set: its font as the character generator shows it, the title sequence
// and the state it leaves behind.
#include <gtest/gtest.h>

#include <cstring>

#include "pc/host/clock.h"
#include "pc/host/rom_fonts.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/memory.h"
#include "support.h"
#include "textui/builtin_set.h"
#include "textui/menuset.h"
#include "textui/screen.h"

namespace {

constexpr uint8_t frameCodes[8] = {0xC4, 0xCD, 0xB4, 0xC3, 0xC9, 0xDA, 0xC8, 0xC0};

TEST(BuiltinFont, IsTheRomFontWithTheEightFrameGlyphsRedrawn) {
    for (int c = 0; c < 256; ++c) {
        bool frame = std::memchr(frameCodes, c, 8) != nullptr;
        bool same = std::memcmp(BuiltinFont + c * 16, pc::RomFont8x16 + c * 16, 16) == 0;
        EXPECT_NE(same, frame) << "glyph " << c;
    }
}

class MenuSetScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::testing::boot();
        applyMenuSet();
        loadMenuSetFont();
    }
    pc::Rgb pixel(int x, int y) {
        uint32_t p = image.pixels[size_t(y * image.width + x)];
        return pc::Rgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }
    pc::Image image;
};

TEST_F(MenuSetScreen, FramesLookRaisedOnNineDotCells) {
    clearScreen(0x07);
    drawFrame(10, 5, 20, 9);
    pc::screen::render(image);
    ASSERT_EQ(image.width, 720);
    pc::Rgb white = pc::screen::textColour(15), dark = pc::screen::textColour(8),
            grey = pc::screen::textColour(7);
    auto at = [&](int column, int row, int dx, int dy) {
        return pixel(column * 9 + dx, row * 16 + dy);
    };
    // Edges: light top and left, dark bottom and right; the inside stays grey.
    for (int dx = 0; dx < 9; ++dx) {
        EXPECT_EQ(at(12, 5, dx, 0), white) << dx;  // top edge runs on through the ninth column
        EXPECT_EQ(at(12, 9, dx, 15), dark) << dx;
        EXPECT_EQ(at(10, 5, dx, 0), white) << dx;   // top-left corner joins the top edge
        EXPECT_EQ(at(10, 9, dx, 15), white) << dx;  // bottom-left corner
        EXPECT_EQ(at(20, 9, dx, 15), dark) << dx;
    }
    for (int dy = 0; dy < 16; ++dy) {
        EXPECT_EQ(at(10, 7, 0, dy), white) << dy;
        EXPECT_EQ(at(20, 7, 8, dy), dark) << dy;
        EXPECT_EQ(at(20, 5, 8, dy), dark) << dy;  // top-right corner carries the right edge up
    }
    EXPECT_EQ(at(12, 5, 4, 8), grey);
    EXPECT_EQ(at(15, 7, 4, 8), grey);
    EXPECT_EQ(at(10, 7, 8, 8), grey);
}

TEST_F(MenuSetScreen, CollapseShrinksTheRowsOverFifteenFramesToABlankScreen) {
    putText("left by DOS", 0, 0, 7, 0);
    uint64_t start = pc::frameNumber();
    collapseScreen();
    uint64_t frames = pc::frameNumber() - start;
    EXPECT_GE(frames, 14u);
    EXPECT_LE(frames, 16u);
    EXPECT_EQ(pc::screen::cellHeight(), 16);
    for (int row = 0; row < 125; ++row)
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(charAt(column, row), ' ') << column << "," << row;
            ASSERT_EQ(attrAt(column, row), 0x07) << column << "," << row;
        }
}

TEST(TitleSequence, EndsOnTheBrowserScreenWithTheCursorHidden) {
    TempDir snaps;
    pc::testing::boot(
        {"--keys=idle; snap title; key Enter", "--snap-dir=" + snaps.path().string()});
    applyMenuSet();
    loadMenuSetFont();
    showTitleScreen();
    EXPECT_EQ(pc::screen::startAddress(), 0);
    EXPECT_EQ(pc::screen::cellHeight(), 16);
    EXPECT_FALSE(pc::screen::cursorVisible());
    EXPECT_EQ(std::memcmp(pc::farPtr(0xB800, 0), BuiltinBrowserScreen, 4000), 0);
    EXPECT_EQ(std::memcmp(pc::screen::fontGlyph(0xC4), BuiltinFont + 0xC4 * 16, 16), 0);
    Snapshot title = readSnapshot(snaps.path(), "title");
    ASSERT_TRUE(title.found);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(title.text(row), imageRowText(BuiltinTitleScreen, row)) << row;
}

TEST(TitleScreenImage, KeepsItsRegions) {
    // Rows 0-5 and 17-24 blank; the logo between the bands of rows 6 and 16.
    auto blankRow = [](const uint8_t* image, int row) {
        for (int c = 0; c < 80; ++c)
            if (image[(row * 80 + c) * 2] != ' ') return false;
        return true;
    };
    for (int row = 0; row < 25; ++row)
        if (row < 6 || row > 16) {
            EXPECT_TRUE(blankRow(BuiltinTitleScreen, row)) << "row " << row;
        }
    EXPECT_FALSE(blankRow(BuiltinTitleScreen, 6));
    EXPECT_FALSE(blankRow(BuiltinTitleScreen, 16));
    // The browser screen's list fields are blank in attribute 0Fh, framed by the dividers.
    for (int row = 15; row < 25; ++row)
        for (int c = 0; c < 80; ++c) {
            bool field = (c >= 2 && c <= 15) || (c >= 17 && c <= 53) || (c >= 55 && c <= 76);
            if (!field) continue;
            EXPECT_EQ(BuiltinBrowserScreen[(row * 80 + c) * 2], ' ') << c << "," << row;
            EXPECT_EQ(BuiltinBrowserScreen[(row * 80 + c) * 2 + 1], 0x0F) << c << "," << row;
        }
    EXPECT_EQ(imageText(BuiltinBrowserScreen, 0, 11, 2), "F1");
}

}  // namespace
