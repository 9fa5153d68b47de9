// VESA detection and mode queries, the choice of a picture mode, banks and the palette, on
// machines with and without VESA.
#include <gtest/gtest.h>

#include <cstring>

#include "base/farbuf.h"
#include "base/settings.h"
#include "graphics/modes.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace {

void bootWith(const std::vector<std::string>& options) {
    pc::testing::boot(options);
    windowGranularity = 0;
    currentBank = 0;
    modeWidth = 320;
    modeHeight = 200;
    vgaPresent = detectVga();
    viewerSettings.vesaPresent = detectVesa();
}

struct PictureCase {
    const char* name;
    std::vector<std::string> options;
    uint16_t width, height;
    uint16_t result;
    uint16_t mode;  // the video mode afterwards
    uint16_t modeWidth, modeHeight;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class ChoosePictureMode : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ChoosePictureMode, TakesTheSmallestModeThatHoldsThePicture) {
    const PictureCase& c = GetParam();
    bootWith(c.options);
    EXPECT_EQ(choosePictureMode(c.width, c.height), c.result);
    EXPECT_EQ(pc::screen::mode(), c.mode);
    EXPECT_EQ(modeWidth, c.modeWidth);
    EXPECT_EQ(modeHeight, c.modeHeight);
    if (c.mode >= 0x100) {
        EXPECT_EQ(pc::screen::graphicsWidth(), c.modeWidth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChoosePictureMode,
    ::testing::Values(
        PictureCase{"Fits320x200", {}, 320, 200, 0, 0x13, 320, 200},
        PictureCase{"OneColumnTooWide", {}, 321, 200, 0, 0x101, 640, 480},
        PictureCase{"OneRowTooHigh", {}, 320, 201, 0, 0x101, 640, 480},
        PictureCase{
            "MissingModeIsPassedOver", {"--vesa-modes=103,105,107"}, 640, 480, 0, 0x103, 800, 600},
        PictureCase{"Largest", {}, 1280, 1024, 0, 0x107, 1280, 1024},
        PictureCase{"TooWideForAnyMode", {}, 1281, 10, 1, 0x03, 320, 200},
        PictureCase{"TooHighForAnyMode", {}, 10, 1025, 1, 0x03, 320, 200},
        PictureCase{"NoVesa", {"--video=vga"}, 321, 200, 1, 0x03, 320, 200},
        PictureCase{"EgaHasNo13h", {"--video=ega"}, 1, 1, 1, 0x03, 320, 200},
        PictureCase{"NoVesaStillHas13h", {"--video=vga"}, 320, 200, 0, 0x13, 320, 200}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(Vesa, DetectionFollowsTheCard) {
    bootWith({});
    EXPECT_EQ(viewerSettings.vesaPresent, 1);
    EXPECT_EQ(vgaPresent, 1);
    bootWith({"--video=ega"});
    EXPECT_EQ(viewerSettings.vesaPresent, 0);
    EXPECT_EQ(vgaPresent, 0);
    bootWith({"--video=vga"});
    EXPECT_EQ(viewerSettings.vesaPresent, 0);
    EXPECT_EQ(vgaPresent, 1);
}

TEST(Vesa, QueryWithoutVesaNeverAsksTheBios) {
    bootWith({"--video=vga"});
    uint8_t(&info)[256] = programData().vesaInfo;
    std::memset(info, 0xAA, sizeof info);
    EXPECT_EQ(queryVesaMode(0x101), 1);
    for (uint8_t b : info) ASSERT_EQ(b, 0xAA);
}

TEST(Vesa, QueryRecordsGranularityAndAFailureKeepsIt) {
    bootWith({"--vesa-granularity=4", "--vesa-modes=101"});
    EXPECT_EQ(queryVesaMode(0x101), 0);
    EXPECT_EQ(windowGranularity, 4);
    EXPECT_EQ(queryVesaMode(0x105), 1);
    EXPECT_EQ(windowGranularity, 4);
    EXPECT_EQ(queryVesaMode(0x1234), 1);
    EXPECT_EQ(windowGranularity, 4);
}

TEST(Vesa, BankOfUsesTheGranularity) {
    bootWith({});
    windowGranularity = 4;
    EXPECT_EQ(bankOf(4095), 0);
    EXPECT_EQ(bankOf(4096), 1);
    EXPECT_EQ(bankOf(1280u * 1024u - 1), 319);
    windowGranularity = 64;
    EXPECT_EQ(bankOf(65535), 0);
    EXPECT_EQ(bankOf(65536), 1);
}

// A byte written at A000:offset lands in the frame at the window's position.
uint8_t pixelAtLinear(uint32_t linear) {
    int width = pc::screen::graphicsWidth();
    return pc::screen::pixel(int(linear % uint32_t(width)), int(linear / uint32_t(width)));
}

TEST(Vesa, SetBankMovesTheWindowOnlyWhenTheBankChanges) {
    bootWith({"--vesa-granularity=4"});
    ASSERT_EQ(queryVesaMode(0x101), 0);
    setVesaMode(0x101);
    EXPECT_EQ(currentBank, 0);
    setBank(16);  // 16 x 4 KB: the second 64 KB of the frame
    EXPECT_EQ(currentBank, 16);
    pc::farPtr(0xA000, 0)[0] = 5;
    EXPECT_EQ(pixelAtLinear(65536), 5);

    // With currentBank already at the wanted value the window is left where it is.
    currentBank = 3;
    setBank(3);
    pc::farPtr(0xA000, 0)[1] = 9;
    EXPECT_EQ(pixelAtLinear(65537), 9);
    EXPECT_EQ(pixelAtLinear(3 * 4096 + 1), 0);

    setBank(1);
    pc::farPtr(0xA000, 0)[2] = 4;
    EXPECT_EQ(pixelAtLinear(4096 + 2), 4);
}

TEST(Palette, LoadsAll256EntriesAsSixBitValues) {
    bootWith({});
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 5);
    palette[0] = 255;
    palette[1] = 128;
    palette[2] = 3;
    setPalette256(palette);
    auto read = [](uint8_t index) {
        pc::outPort(0x3C7, index);
        uint8_t r = pc::inPort(0x3C9), g = pc::inPort(0x3C9), b = pc::inPort(0x3C9);
        return std::vector<uint8_t>{r, g, b};
    };
    EXPECT_EQ(read(0), (std::vector<uint8_t>{63, 32, 0}));
    for (int i : {1, 100, 255})
        EXPECT_EQ(read(uint8_t(i)), (std::vector<uint8_t>{uint8_t(palette[i * 3] >> 2),
                                                          uint8_t(palette[i * 3 + 1] >> 2),
                                                          uint8_t(palette[i * 3 + 2] >> 2)}))
            << "entry " << i;
}

}  // namespace
