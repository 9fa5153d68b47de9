// Snapshots: NAME.png as the scanout shows it, NAME.txt with the mode line, the text rows and
// attributes, or the DAC.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/host/screen.h"
#include "pc/host/testing.h"

#include "files.h"
#include "machine.h"
#include "pc/host/rom_fonts.h"
#include "pc/host/snapshot.h"
#include "png_reader.h"

namespace {

using pc::detail::machine;

class Snapshot : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("pc_host_snap_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        pc::testing::boot({"--snap-dir=" + dir_.string()});
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& file) const { return (dir_ / file).string(); }

    std::filesystem::path dir_;
};

TEST_F(Snapshot, Mode13hImageAndDac) {
    auto& v = machine().core.vga;
    v.vesaMode = 0;
    v.biosMode = 0x13;
    uint8_t* frame = machine().memory.data() + 0xA0000;
    std::memset(frame, 0, 320 * 200);
    frame[0] = 1;
    frame[319] = 2;
    frame[199 * 320 + 5] = 255;
    v.dac[0][0] = v.dac[0][1] = v.dac[0][2] = 0;
    v.dac[1][0] = 0x3F, v.dac[1][1] = 0x00, v.dac[1][2] = 0x15;
    v.dac[2][0] = 0x01, v.dac[2][1] = 0x20, v.dac[2][2] = 0x3E;
    v.dac[255][0] = 0x2A, v.dac[255][1] = 0x2A, v.dac[255][2] = 0x2A;

    std::string error;
    ASSERT_TRUE(pc::writeSnapshot("pic", error)) << error;

    const testsupport::Png png = testsupport::readPng(path("pic.png"));
    ASSERT_TRUE(png.error.empty()) << png.error;
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 200);
    EXPECT_EQ(png.pixels[0], 0xFF0055u) << "3F 00 15 through v*255/63 rounded";
    EXPECT_EQ(png.pixels[319], 0x0482FBu) << "01 20 3E";
    EXPECT_EQ(png.pixels[199 * 320 + 5], 0xAAAAAAu);
    EXPECT_EQ(png.pixels[1], 0x000000u);

    const auto lines = testsupport::readLines(path("pic.txt"));
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0].rfind("mode 13h", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "00 00 00 00");
    EXPECT_EQ(lines[2], "01 3F 00 15");
    EXPECT_EQ(lines[3], "02 01 20 3E");
    EXPECT_EQ(lines[256], "FF 2A 2A 2A");
    EXPECT_FALSE(std::filesystem::exists(path("pic.png.part")));
}

TEST_F(Snapshot, TextRowsInUnicodeAndAttributesInHex) {
    auto& v = machine().core.vga;
    v.vesaMode = 0;
    v.biosMode = 0x03;
    v.crtc[0x09] = 0x0F;
    v.crtc[0x0C] = v.crtc[0x0D] = 0;
    uint8_t* text = machine().memory.data() + 0xB8000;
    for (int i = 0; i < 80 * 25; ++i) text[2 * i] = ' ', text[2 * i + 1] = 0x07;
    const uint8_t row0[] = {'H', 'i', 0x00, 0xC4, 0xDB, 0x01, 0xE1, 0xFF, 0x7F};
    for (size_t i = 0; i < sizeof row0; ++i) text[2 * i] = row0[i];
    text[1] = 0x1F;
    text[24 * 160 + 79 * 2] = '!';
    text[24 * 160 + 79 * 2 + 1] = 0xCE;

    std::string error;
    ASSERT_TRUE(pc::writeSnapshot("text", error)) << error;
    const auto lines = testsupport::readLines(path("text.txt"));
    ASSERT_EQ(lines.size(), 1u + 25 + 25);
    EXPECT_EQ(lines[0].rfind("mode 03h", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Hi \u2500\u2588\u263A\u00DF\u00A0\u2302" + std::string(71, ' '));
    EXPECT_EQ(lines[25], std::string(79, ' ') + "!");
    std::string attrs0 = "1F";
    for (int i = 1; i < 80; ++i) attrs0 += "07";
    EXPECT_EQ(lines[26], attrs0);
    std::string attrs24;
    for (int i = 0; i < 79; ++i) attrs24 += "07";
    EXPECT_EQ(lines[50], attrs24 + "CE");

    const testsupport::Png png = testsupport::readPng(path("text.png"));
    ASSERT_TRUE(png.error.empty()) << png.error;
    EXPECT_EQ(png.width, 720);
    EXPECT_EQ(png.height, 400);
}

// A picture is written indexed at the smallest depth that holds its palette (a text screen's
// 16 colours in 4 bits), and reads back as its palette's colours.
TEST_F(Snapshot, PicturesAreIndexedAtTheSmallestDepth) {
    std::filesystem::create_directories(dir_);
    struct Case {
        int colours;
        uint8_t depth;
    };
    for (const Case c : {Case{2, 1}, Case{4, 2}, Case{16, 4}, Case{256, 8}}) {
        pc::IndexedImage image;
        image.width = 40;
        image.height = 30;
        for (int i = 0; i < c.colours; ++i)
            image.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        std::vector<uint32_t> expected;
        for (int i = 0; i < image.width * image.height; ++i) {
            const uint8_t index = uint8_t(i * 5 % c.colours);
            image.indexes.push_back(index);
            const pc::Rgb rgb = image.palette[index];
            expected.push_back(uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b);
        }
        std::string error;
        ASSERT_TRUE(pc::writePng(path("few.png"), image, error)) << error;
        const std::string bytes = testsupport::readBytes(dir_ / "few.png");
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(uint8_t(bytes[25]), 3) << "indexed colour";
        EXPECT_EQ(uint8_t(bytes[24]), c.depth) << c.colours << " colours";
        const testsupport::Png png = testsupport::readPng(path("few.png"));
        ASSERT_TRUE(png.error.empty()) << png.error;
        EXPECT_EQ(png.pixels, expected) << c.colours << " colours";
    }
}

TEST_F(Snapshot, UnwritableFolderIsReported) {
    std::filesystem::create_directories(dir_);
    const std::string blocker = path("file");
    { std::ofstream(blocker) << "x"; }
    machine().options.snapDir = blocker;
    std::string error;
    EXPECT_FALSE(pc::writeSnapshot("x", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
