// The row writer on the emulated frame: mode 13h, and the VESA modes through the moving
// window, rows split where they cross its end.
#include <gtest/gtest.h>

#include "gif_machine.h"
#include "graphics/modes.h"
#include "pc/host/screen.h"

namespace {

uint8_t patternAt(int x, int y) {
    return uint8_t(x * 7 + y * 13 + (x >> 8));
}

// Draws rows 0 .. rows-1 of an image `width` wide and checks every pixel of the mode: the
// image's rows hold the pattern, the rest of the frame stays 0.
void drawAndCheck(uint16_t width, uint16_t height, int rows) {
    imageInfo = ImageInfo{width, height, 0};
    uint8_t row[1280];
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < 1280; ++x) row[x] = patternAt(x, y);
        putPictureRow(row, uint16_t(y));
    }
    const int w = pc::screen::graphicsWidth();
    const int h = pc::screen::graphicsHeight();
    const int drawn = std::min<int>(width, modeWidth);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t expected = x < drawn && y < rows ? patternAt(x, y) : 0;
            if (pc::screen::pixel(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(pc::screen::pixel(x, y))
                              << ", not " << int(expected);
        }
    EXPECT_EQ(wrong, 0);
}

struct Frame {
    const char* name;
    const char* granularity;
    uint16_t width;   // of the image
    uint16_t height;  // of the image
    uint16_t mode;
    int rows;  // rows drawn; more than the image has are surplus
};

void PrintTo(const Frame& c, std::ostream* os) {
    *os << c.name;
}

class RowWriterTest : public GifMachineTest, public ::testing::WithParamInterface<Frame> {};

TEST_P(RowWriterTest, EveryRowLandsWhole) {
    const Frame& c = GetParam();
    boot({std::string("--vesa-granularity=") + c.granularity});
    ASSERT_EQ(choosePictureMode(c.width, c.height), 0);
    ASSERT_EQ(pc::screen::mode(), c.mode);
    drawAndCheck(c.width, c.height, c.rows);
}

// At 640x480 with 64 KB banks rows 102, 204, 307 and 409 cross the end of the window; at
// 1024x768 rows 64, 128, ... begin at its first byte; 4 KB banks move the window for nearly
// every row and never split one.
INSTANTIATE_TEST_SUITE_P(
    Modes, RowWriterTest,
    ::testing::Values(Frame{"Vga320", "64", 320, 200, 0x13, 200},
                      Frame{"Vga320NarrowImage", "64", 100, 50, 0x13, 50},
                      Frame{"Vesa640Banks64", "64", 640, 480, 0x101, 480},
                      Frame{"Vesa640Banks4", "4", 640, 480, 0x101, 480},
                      Frame{"Vesa640NarrowImage", "64", 600, 400, 0x101, 400},
                      Frame{"Vesa800Banks64", "64", 800, 600, 0x103, 600},
                      Frame{"Vesa1024Banks64", "64", 1024, 768, 0x105, 768},
                      Frame{"Vesa1280Banks64", "64", 1280, 1024, 0x107, 1024},
                      Frame{"Vesa1280Banks4", "4", 1280, 1024, 0x107, 1024},
                      // Surplus rows of a damaged file fill the rest of a VESA mode.
                      Frame{"Vesa640SurplusRows", "64", 640, 300, 0x101, 480}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GifMachineTest, RowsPastTheModeAreNotWritten) {
    boot();
    ASSERT_EQ(choosePictureMode(640, 480), 0);
    imageInfo = ImageInfo{640, 480, 0};
    uint8_t row[1280];
    std::fill(row, row + 1280, uint8_t(9));
    for (uint16_t y : {480, 481, 1000, 0xFFFF}) putPictureRow(row, y);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(pc::screen::pixel(x, y), 0) << x << "," << y;
}

TEST_F(GifMachineTest, SurplusRowsOfAVgaPictureAreNotWritten) {
    boot();
    ASSERT_EQ(choosePictureMode(320, 100), 0);
    imageInfo = ImageInfo{320, 100, 0};
    uint8_t row[1280];
    std::fill(row, row + 1280, uint8_t(9));
    for (uint16_t y : {100, 150, 199, 200, 204, 0xFFFF}) putPictureRow(row, y);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(pc::screen::pixel(x, y), 0) << x << "," << y;
}

TEST_F(GifMachineTest, ImageWiderThanTheModeIsCutAtItsRightEdge) {
    // The mode choice never lets this happen; the writer holds the row to the mode all the
    // same, so nothing runs into the next row.
    boot();
    ASSERT_EQ(choosePictureMode(320, 200), 0);
    drawAndCheck(1280, 200, 200);
    ASSERT_EQ(choosePictureMode(640, 480), 0);
    drawAndCheck(1280, 480, 480);
}

}  // namespace
