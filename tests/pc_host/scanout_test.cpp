// The scanout of text screens against expected pixels: glyph rows, the ninth column, blink,
// the cursor, the start address and the cell height.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "pc/host/clock.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

#include "machine.h"
#include "pc/host/rom_fonts.h"

#include "test_names.h"

namespace {

using pc::detail::machine;

constexpr uint32_t Text = 0xB8000;

// The 64 EGA colours: index bits 5..0 = r g b R G B, 2Ah per primary bit, 15h per secondary.
void loadEgaDac(pc::detail::VgaState& v) {
    for (int i = 0; i < 64; ++i) {
        v.dac[i][0] = uint8_t(((i >> 2) & 1) * 0x2A + ((i >> 5) & 1) * 0x15);
        v.dac[i][1] = uint8_t(((i >> 1) & 1) * 0x2A + ((i >> 4) & 1) * 0x15);
        v.dac[i][2] = uint8_t((i & 1) * 0x2A + ((i >> 3) & 1) * 0x15);
    }
}

class Scanout : public ::testing::Test {
  protected:
    void SetUp() override {
        // Frames are stepped with halt(): a pending key script keeps that from ending the
        // headless run as idle.
        pc::testing::boot({"--keys=wait 1000000"});
        setFont(16);
        auto& v = vga();
        loadEgaDac(v);
        v.vesaMode = 0;
        v.biosMode = 0x03;
        v.blinkEnabled = true;
        v.nineDotCells = true;
        v.lineGraphics = true;
        std::memset(v.crtc, 0, sizeof v.crtc);
        v.crtc[0x07] = 0x1F;  // with 12h: the display ends after line 399, as mode 03h sets it
        v.crtc[0x09] = 0x0F;
        v.crtc[0x12] = 0x8F;
        v.crtc[0x0A] = 0x20;  // cursor off unless a test turns it on
        v.crtc[0x0B] = 0x0E;
        for (int i = 0; i < 16384; ++i) put(i, ' ', 0x07);
    }

    static pc::detail::VgaState& vga() { return machine().core.vga; }

    static void setFont(int height) {
        auto& v = vga();
        std::memset(v.font, 0, sizeof v.font);
        const uint8_t* rom = height == 16 ? pc::RomFont8x16 : pc::RomFont8x8;
        for (int c = 0; c < 256; ++c)
            std::memcpy(v.font + c * 32, rom + c * height, size_t(height));
        v.crtc[0x09] = uint8_t(height - 1);
    }

    static void put(int cellIndex, uint8_t ch, uint8_t attr) {
        uint8_t* text = machine().memory.data() + Text;
        text[cellIndex * 2] = ch;
        text[cellIndex * 2 + 1] = attr;
    }

    static pc::Image render() {
        pc::Image image;
        pc::screen::render(image);
        return image;
    }

    static uint32_t colour(int index) {
        const pc::Rgb c = pc::screen::textColour(index);
        return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    }

    // The pixels of one cell as text: '#' foreground, '.' background, '?' anything else.
    static std::string cellDump(const pc::Image& image, int row, int col, uint32_t fg,
                                uint32_t bg) {
        const int cw = pc::screen::cellWidth();
        const int h = pc::screen::cellHeight();
        std::string out;
        for (int y = row * h; y < (row + 1) * h && y < image.height; ++y) {
            for (int x = col * cw; x < (col + 1) * cw; ++x) {
                const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
                out += p == fg ? '#' : p == bg ? '.' : '?';
            }
            out += '\n';
        }
        return out;
    }

    static bool framesRun() {
        const uint64_t before = pc::frameNumber();
        pc::delayMilliseconds(20);
        return pc::frameNumber() != before;
    }

    // Lets frames pass until the blink phase is as wanted.
    static bool toBlinkPhase(bool visible) {
        for (int i = 0; i < 40 && pc::screen::blinkPhaseVisible() != visible; ++i)
            pc::delayMilliseconds(15);
        return pc::screen::blinkPhaseVisible() == visible;
    }
};

TEST_F(Scanout, GlyphInItsColoursWithABlankNinthColumn) {
    put(0, 'A', 0x1E);
    const pc::Image image = render();
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 400);
    EXPECT_EQ(colour(14), 0xFFFF55u);
    EXPECT_EQ(colour(1), 0x0000AAu);
    EXPECT_EQ(colour(6), 0xAA5500u) << "colour 6 is brown";
    EXPECT_EQ(cellDump(image, 0, 0, colour(14), colour(1)),
              ".........\n"
              ".........\n"
              "...#.....\n"
              "..###....\n"
              ".##.##...\n"
              "##...##..\n"
              "##...##..\n"
              "#######..\n"
              "##...##..\n"
              "##...##..\n"
              "##...##..\n"
              "##...##..\n"
              ".........\n"
              ".........\n"
              ".........\n"
              ".........\n");
}

struct NinthCase {
    const char* what;
    uint8_t ch;
    bool lineGraphics;
    bool repeats;  // column 9 copies column 8, else it is the background
};

class NinthColumn : public Scanout, public ::testing::WithParamInterface<NinthCase> {};

TEST_P(NinthColumn, RepeatsOnlyForLineGraphics) {
    const NinthCase& c = GetParam();
    vga().lineGraphics = c.lineGraphics;
    put(81, c.ch, 0x07);
    const uint8_t* glyph = pc::RomFont8x16 + c.ch * 16;
    std::string expected;
    for (int line = 0; line < 16; ++line) {
        for (int x = 0; x < 8; ++x) expected += (glyph[line] & (0x80 >> x)) ? '#' : '.';
        expected += c.repeats && (glyph[line] & 1) ? '#' : '.';
        expected += '\n';
    }
    EXPECT_EQ(cellDump(render(), 1, 1, colour(7), colour(0)), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Scanout, NinthColumn,
    ::testing::Values(NinthCase{"C4h horizontal line", 0xC4, true, true},
                      NinthCase{"C5h cross", 0xC5, true, true},
                      NinthCase{"DFh upper half", 0xDF, true, true},
                      NinthCase{"DBh full block", 0xDB, true, true},
                      NinthCase{"C0h, first of the range", 0xC0, true, true},
                      NinthCase{"B4h, before the range", 0xB4, true, false},
                      NinthCase{"B0h light shade", 0xB0, true, false},
                      NinthCase{"E0h, just after", 0xE0, true, false},
                      NinthCase{"C4h without line graphics", 0xC4, false, false},
                      NinthCase{"DBh without line graphics", 0xDB, false, false}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.what); });

TEST_F(Scanout, EightDotCells) {
    machine().options.charWidth = 8;
    put(1, 0xC4, 0x07);
    const pc::Image image = render();
    ASSERT_EQ(image.width, 640);
    EXPECT_EQ(pc::screen::cellWidth(), 8);
    EXPECT_EQ(cellDump(image, 0, 1, colour(7), colour(0)).substr(7 * 9, 8), "########");
}

TEST_F(Scanout, BlinkPhasesAndBrightBackgrounds) {
    put(0, 0xDB, 0xC9);  // blinking light blue on red, or light blue on light red
    put(1, ' ', 0xC9);
    if (!framesRun()) GTEST_SKIP() << "the clock does not run frames";
    ASSERT_TRUE(toBlinkPhase(true));
    pc::Image image = render();
    EXPECT_EQ(image.pixels[0], colour(9)) << "visible phase: the foreground";
    EXPECT_EQ(image.pixels[9], colour(4)) << "blink mode: a 3-bit background";

    ASSERT_TRUE(toBlinkPhase(false));
    image = render();
    EXPECT_EQ(image.pixels[0], colour(4)) << "off phase: the background";
    EXPECT_EQ(pc::screen::cell(0, 0).attr, 0xC9) << "the cell itself is unchanged";

    vga().blinkEnabled = false;
    image = render();
    EXPECT_EQ(image.pixels[0], colour(9)) << "bright backgrounds do not blink";
    EXPECT_EQ(image.pixels[9], colour(12)) << "bright backgrounds use all 4 bits";
}

TEST_F(Scanout, CursorLinesInTheCellForeground) {
    const int cellIndex = 2 * 80 + 5;
    put(cellIndex, ' ', 0x1C);
    vga().crtc[0x0A] = 0x0D;
    vga().crtc[0x0B] = 0x0E;
    vga().crtc[0x0E] = uint8_t(cellIndex >> 8);
    vga().crtc[0x0F] = uint8_t(cellIndex);
    if (!framesRun()) GTEST_SKIP() << "the clock does not run frames";
    ASSERT_TRUE(toBlinkPhase(true));
    EXPECT_TRUE(pc::screen::cursorVisible());
    EXPECT_EQ(pc::screen::cursorRow(), 2);
    EXPECT_EQ(pc::screen::cursorColumn(), 5);
    pc::Image image = render();
    const std::string blankLine = ".........\n";
    const std::string cursorLine = "#########\n";
    std::string expected;
    for (int line = 0; line < 16; ++line)
        expected += line == 13 || line == 14 ? cursorLine : blankLine;
    EXPECT_EQ(cellDump(image, 2, 5, colour(12), colour(1)), expected);

    ASSERT_TRUE(toBlinkPhase(false));
    EXPECT_FALSE(pc::screen::cursorVisible());
    image = render();
    std::string blankCell;
    for (int line = 0; line < 16; ++line) blankCell += blankLine;
    EXPECT_EQ(cellDump(image, 2, 5, colour(12), colour(1)), blankCell);

    ASSERT_TRUE(toBlinkPhase(true));
    vga().crtc[0x0A] = 0x2D;  // bit 5: cursor off
    EXPECT_FALSE(pc::screen::cursorVisible());
    vga().crtc[0x0A] = 0x0E;
    vga().crtc[0x0B] = 0x0D;  // end above start: no cursor
    EXPECT_FALSE(pc::screen::cursorVisible());
}

TEST_F(Scanout, StartAddressMovesTheScreenAndWraps) {
    put(2000, 'Z', 0x07);
    put(2000 + 80 * 24 + 79, 'y', 0x07);
    vga().crtc[0x0C] = uint8_t(2000 >> 8);
    vga().crtc[0x0D] = uint8_t(2000 & 0xFF);
    const int cursorAt = 2000 + 81;
    vga().crtc[0x0E] = uint8_t(cursorAt >> 8);
    vga().crtc[0x0F] = uint8_t(cursorAt);
    EXPECT_EQ(pc::screen::startAddress(), 2000);
    EXPECT_EQ(pc::screen::cell(0, 0).ch, 'Z');
    EXPECT_EQ(pc::screen::cell(24, 79).ch, 'y');
    EXPECT_EQ(pc::screen::cursorRow(), 1);
    EXPECT_EQ(pc::screen::cursorColumn(), 1);
    const pc::Image image = render();
    const uint8_t* z = pc::RomFont8x16 + 'Z' * 16;
    for (int line = 0; line < 16; ++line)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.pixels[size_t(line) * 720 + size_t(x)],
                      (z[line] & (0x80 >> x)) ? colour(7) : colour(0));

    // 32 KB of cells: cell 16384 is cell 0 again.
    put(0, 'W', 0x07);
    vga().crtc[0x0C] = uint8_t(16380 >> 8);
    vga().crtc[0x0D] = uint8_t(16380 & 0xFF);
    EXPECT_EQ(pc::screen::cell(0, 4).ch, 'W');
    render();
}

TEST_F(Scanout, EightLineCellsGiveFiftyRows) {
    setFont(8);
    put(49 * 80, 'A', 0x07);
    EXPECT_EQ(pc::screen::cellHeight(), 8);
    EXPECT_EQ(pc::screen::textRows(), 50);
    const pc::Image image = render();
    ASSERT_EQ(image.height, 400);
    EXPECT_EQ(cellDump(image, 49, 0, colour(7), colour(0)),
              "..##.....\n"
              ".####....\n"
              "##..##...\n"
              "##..##...\n"
              "######...\n"
              "##..##...\n"
              "##..##...\n"
              ".........\n");
}

TEST_F(Scanout, PartialLastRowIsDrawnInsideTheFrame) {
    vga().crtc[0x09] = 13;  // 14-line cells: 28 rows and 8 lines of a 29th
    for (int i = 0; i < 29 * 80; ++i) put(i, 0xDB, 0x0F);
    EXPECT_EQ(pc::screen::textRows(), 29);
    vga().crtc[0x0A] = 0x00;
    vga().crtc[0x0B] = 0x0D;
    vga().crtc[0x0E] = uint8_t((28 * 80) >> 8);
    vga().crtc[0x0F] = uint8_t(28 * 80);
    const pc::Image image = render();
    ASSERT_EQ(image.height, 400);
    EXPECT_EQ(image.pixels[399 * 720], colour(15));
}

// The BIOS's 8x8 font load (AX=1112h) as the viewer's 80x50 mode uses it: 50 rows on screen.
TEST(BiosTextScanout, Font8x8GivesFiftyRows) {
    pc::testing::boot();
    pc::Regs r;
    r.ax = 0x0003;
    pc::int86(0x10, r);
    r = {};
    r.ax = 0x1112;
    pc::int86(0x10, r);
    EXPECT_EQ(pc::screen::cellHeight(), 8);
    ASSERT_EQ(pc::screen::textRows(), 50);
    pc::pokeWord(pc::FarPtr{pc::TextSegment, uint16_t(49 * 160)}, 0x0E41);
    pc::Image image;
    pc::screen::render(image);
    ASSERT_EQ(image.height, 400);
    const uint32_t yellow = 0xFFFF55u;
    for (int line = 0; line < 8; ++line) {
        const uint8_t bits = pc::RomFont8x8['A' * 8 + line];
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.pixels[size_t(392 + line) * 720 + size_t(x)] == yellow,
                      (bits & (0x80 >> x)) != 0)
                << "line " << line << " dot " << x;
    }
}

// A VESA frame written through the bank window, as programs do, and shown from the linear frame.
struct VesaCase {
    const char* what;
    const char* granularity;
    bool pointer;  // the program writes through a pointer into A000:0000
};

class VesaScanout : public ::testing::TestWithParam<VesaCase> {};

TEST_P(VesaScanout, BanksLandInTheLinearFrame) {
    pc::testing::boot({GetParam().granularity});
    pc::Regs r;
    r.ax = 0x4F02;
    r.bx = 0x101;
    pc::int86(0x10, r);
    ASSERT_EQ(r.ax, 0x004F);
    ASSERT_EQ(pc::screen::mode(), 0x101);
    ASSERT_FALSE(pc::screen::isTextMode());
    const uint32_t granularity = machine().options.vesaGranularityKb * 1024u;
    // Pixel (x, y) at byte y * 640 + x: write a few in different banks.
    const std::pair<int, int> points[] = {{0, 0}, {639, 102}, {5, 103}, {320, 240}, {639, 479}};
    for (size_t i = 0; i < std::size(points); ++i) {
        const uint32_t offset = uint32_t(points[i].second) * 640 + uint32_t(points[i].first);
        pc::Regs b;
        b.ax = 0x4F05;
        b.bx = 0x0000;
        b.dx = uint16_t(offset / granularity);
        pc::int86(0x10, b);
        const pc::FarPtr at{pc::GraphicsSegment, uint16_t(offset % granularity)};
        if (GetParam().pointer) {
            *pc::farPtr(at) = uint8_t(10 + i);
        } else {
            pc::pokeByte(at, uint8_t(10 + i));
        }
    }
    pc::outPort(0x3C8, 10);
    for (int i = 0; i < 5; ++i) {
        pc::outPort(0x3C9, uint8_t(i * 10));
        pc::outPort(0x3C9, 0x3F);
        pc::outPort(0x3C9, 0);
    }
    pc::Image image;
    pc::screen::render(image);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (size_t i = 0; i < std::size(points); ++i) {
        const auto [x, y] = points[i];
        EXPECT_EQ(pc::screen::pixel(x, y), 10 + i) << x << "," << y;
        const uint32_t red = uint32_t((i * 10 * 255 + 31) / 63);
        EXPECT_EQ(image.pixels[size_t(y) * 640 + size_t(x)], (red << 16) | 0x00FF00u)
            << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scanout, VesaScanout,
    ::testing::Values(VesaCase{"64 KB banks", "--vesa-granularity=64", false},
                      VesaCase{"4 KB banks", "--vesa-granularity=4", false},
                      VesaCase{"64 KB banks through a pointer", "--vesa-granularity=64", true},
                      VesaCase{"4 KB banks through a pointer", "--vesa-granularity=4", true}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.what); });

// The indexed scanout that snapshots take is the same picture as the scanout's colours, in every
// kind of mode: 9-dot and 8-dot text with blinking cells, line graphics and the cursor, 13h and
// a VESA mode.
struct IndexedCase {
    const char* what;
    std::vector<std::string> options;
    uint16_t mode;  // INT 10h mode; 1xxh through VESA
};

class IndexedScanout : public ::testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedScanout, IsTheSamePicture) {
    pc::testing::boot(GetParam().options);
    pc::Regs r;
    r.ax = GetParam().mode < 0x100 ? GetParam().mode : 0x4F02;
    r.bx = GetParam().mode;
    pc::int86(0x10, r);
    if (GetParam().mode < 0x100 && pc::screen::isTextMode()) {
        for (int i = 0; i < 80 * 25; ++i) {
            pc::pokeByte(pc::FarPtr{pc::TextSegment, uint16_t(2 * i)}, uint8_t(i * 7));
            pc::pokeByte(pc::FarPtr{pc::TextSegment, uint16_t(2 * i + 1)}, uint8_t(i * 13));
        }
    } else {
        const uint8_t row[256] = {};
        for (uint16_t bank = 0; bank < 5; ++bank) {
            pc::Regs w;
            w.ax = 0x4F05;
            w.dx = bank;
            pc::int86(0x10, w);
            for (uint16_t at = 0; at < 0xFF00; at = uint16_t(at + 256)) {
                pc::farCopy(pc::FarPtr{pc::GraphicsSegment, at}, row, sizeof row);
                pc::pokeByte(pc::FarPtr{pc::GraphicsSegment, at}, uint8_t(at / 97 + bank));
            }
        }
    }
    pc::Image image;
    pc::screen::render(image);
    pc::IndexedImage indexed;
    pc::screen::renderIndexed(indexed);
    ASSERT_EQ(indexed.width, image.width);
    ASSERT_EQ(indexed.height, image.height);
    ASSERT_EQ(indexed.indexes.size(), image.pixels.size());
    size_t differ = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const pc::Rgb c = indexed.palette[indexed.indexes[i]];
        const uint32_t rgb = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        differ += rgb != image.pixels[i];
    }
    EXPECT_EQ(differ, 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, IndexedScanout,
                         ::testing::Values(IndexedCase{"9-dot text", {}, 0x03},
                                           IndexedCase{"8-dot text", {"--char-width=8"}, 0x03},
                                           IndexedCase{"EGA text", {"--video=ega"}, 0x03},
                                           IndexedCase{"mode 13h", {}, 0x13},
                                           IndexedCase{"VESA 640x480", {}, 0x101}),
                         [](const auto& p) { return testsupport::caseName(p.param.what); });

}  // namespace
