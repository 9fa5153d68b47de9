// VGA ports, the video BIOS modes and fonts, and the VESA BIOS Extensions.
#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "pc/host/clock.h"
#include "pc/host/rom_fonts.h"
#include "pc/host/screen.h"
#include "pc/interrupts.h"
#include "pc/ports.h"

namespace {

using pc::FarPtr;
using pc::inPort;
using pc::int86;
using pc::outPort;
using pc::Regs;

using VideoTest = CoreTest;

std::array<uint8_t, 3> dacEntry(int i) {
    const auto& d = pc::detail::machine().core.vga.dac[i];
    return {d[0], d[1], d[2]};
}

void setMode(uint8_t mode) {
    Regs r;
    r.ax = mode;
    int86(0x10, r);
}

TEST_F(VideoTest, DacIndexStepsAfterEachBlueAndKeepsSixBits) {
    outPort(0x3C8, 254);
    const uint8_t values[] = {1, 2, 3, 0x44, 0xFF, 6, 7, 8, 9};
    for (uint8_t v : values) outPort(0x3C9, v);
    EXPECT_EQ(dacEntry(254), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(dacEntry(255), (std::array<uint8_t, 3>{0x04, 0x3F, 6}));
    EXPECT_EQ(dacEntry(0), (std::array<uint8_t, 3>{7, 8, 9}));  // the index wraps to 0
    EXPECT_EQ(inPort(0x3C8), 1);

    // A write to the index starts a new colour even after a partial one.
    outPort(0x3C8, 10);
    outPort(0x3C9, 50);
    outPort(0x3C8, 20);
    outPort(0x3C9, 11);
    outPort(0x3C9, 12);
    outPort(0x3C9, 13);
    EXPECT_EQ(dacEntry(10)[0], 50);
    EXPECT_EQ(dacEntry(20), (std::array<uint8_t, 3>{11, 12, 13}));

    outPort(0x3C7, 254);
    std::vector<uint8_t> back;
    for (int i = 0; i < 6; ++i) back.push_back(inPort(0x3C9));
    EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 0x04, 0x3F, 6}));
}

// INT 10h AX=1012h leaves the DAC as the port writes it stands for would: six bits a value,
// the index wrapping at 256 and ending past the block, a table read within its segment.
TEST_F(VideoTest, DacBlockLoadsAsItsPortWritesWould) {
    struct Case {
        const char* name;
        uint16_t at;  // offset of the table in segment 3000h
        uint8_t first;
        uint16_t count;
    };
    const Case cases[] = {
        {"whole DAC", 0x0100, 0, 256},
        {"past entry 255", 0x0100, 254, 3},
        {"across the segment's end", 0xFFFE, 10, 2},
        {"no entries", 0x0100, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        std::vector<uint8_t> table(size_t(c.count) * 3);
        for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 37 + 0xC1);
        for (size_t i = 0; i < table.size(); ++i)
            pc::pokeByte(FarPtr{0x3000, uint16_t(c.at + i)}, table[i]);

        // The same bytes through the ports, on a machine of its own, give the DAC expected.
        outPort(0x3C8, c.first);
        for (uint8_t b : table) outPort(0x3C9, b);
        const auto expected = vga();

        boot();
        for (size_t i = 0; i < table.size(); ++i)
            pc::pokeByte(FarPtr{0x3000, uint16_t(c.at + i)}, table[i]);
        outPort(0x3C7, 5);  // the block leaves the DAC in its write state
        Regs r;
        r.ax = 0x1012;
        r.bx = c.first;
        r.cx = c.count;
        r.es = 0x3000;
        r.dx = c.at;
        int86(0x10, r);
        EXPECT_EQ(std::memcmp(vga().dac, expected.dac, sizeof expected.dac), 0);
        EXPECT_EQ(inPort(0x3C8), expected.dacWriteIndex);
        EXPECT_EQ(inPort(0x3C7), 0x03);
        // A write to 3C9h after the block goes to the entry after it.
        outPort(0x3C9, 0x2A);
        EXPECT_EQ(dacEntry(uint8_t(c.first + c.count))[0], 0x2A);
    }

    // An EGA has no DAC to load.
    boot({"--video=ega"});
    const auto before = dacEntry(0);
    pc::pokeByte(FarPtr{0x3000, 0}, 0x3F);
    Regs r;
    r.ax = 0x1012;
    r.bx = 0;
    r.cx = 1;
    r.es = 0x3000;
    r.dx = 0;
    int86(0x10, r);
    EXPECT_EQ(dacEntry(0), before);
}

TEST_F(VideoTest, CrtcWordWriteTakesIndexFromLowByte) {
    pc::outPortWord(0x3D4, 0x0709);
    EXPECT_EQ(vga().crtc[0x09], 0x07);
    EXPECT_EQ(vga().crtcIndex, 0x09);
    pc::outPortWord(0x3D4, 0x070C);
    pc::outPortWord(0x3D4, 0xD00D);
    EXPECT_EQ(vga().crtc[0x0C], 0x07);
    EXPECT_EQ(vga().crtc[0x0D], 0xD0);
    outPort(0x3D4, 0x0C);
    EXPECT_EQ(inPort(0x3D5), 0x07);
    // An index past the registers stores nothing.
    pc::outPortWord(0x3D4, 0x5540);
    EXPECT_EQ(inPort(0x3D5), 0x00);
}

TEST_F(VideoTest, TextModeSetGivesBiosDataPalettesFontAndCursor) {
    pc::farFill(FarPtr{0xB800, 0}, 0x41, 4000);
    outPort(0x3C8, 6);
    outPort(0x3C9, 63);
    setMode(0x03);
    EXPECT_EQ(bda8(0x49), 0x03);
    EXPECT_EQ(bda16(0x4A), 80);
    EXPECT_EQ(bda8(0x84), 24);
    EXPECT_EQ(bda16(0x85), 16);
    EXPECT_EQ(bda16(0x63), 0x3D4);
    EXPECT_EQ(pc::peekWord(FarPtr{0xB800, 0}), 0x0720);
    EXPECT_EQ(pc::peekWord(FarPtr{0xB800, 0x7FFE}), 0x0720);
    EXPECT_EQ(vga().crtc[0x09] & 0x1F, 15);
    EXPECT_EQ(vga().crtc[0x0A], 0x0D);  // 0607h in a 16-line cell
    EXPECT_EQ(vga().crtc[0x0B], 0x0E);
    EXPECT_EQ(vga().attributePalette[6], 0x14);
    EXPECT_EQ(dacEntry(0x14), (std::array<uint8_t, 3>{0x2A, 0x15, 0x00}));  // brown
    EXPECT_EQ(dacEntry(0x38), (std::array<uint8_t, 3>{0x15, 0x15, 0x15}));
    EXPECT_EQ(dacEntry(0x3F), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(dacEntry(3), (std::array<uint8_t, 3>{0x00, 0x2A, 0x2A}));
    EXPECT_EQ(dacEntry(6), (std::array<uint8_t, 3>{0x2A, 0x2A, 0x00}));  // unused by colour 6
    EXPECT_TRUE(vga().blinkEnabled);
    EXPECT_EQ(std::memcmp(vga().font + 'A' * 32, pc::RomFont8x16 + 'A' * 16, 16), 0);

    // Mode number with bit 7: the memory stays.
    pc::pokeWord(FarPtr{0xB800, 0}, 0x1E41);
    setMode(0x83);
    EXPECT_EQ(pc::peekWord(FarPtr{0xB800, 0}), 0x1E41);
}

TEST_F(VideoTest, Mode13hSetGivesDefaultPaletteAndClearFrame) {
    pc::pokeByte(FarPtr{0xA000, 100}, 9);
    setMode(0x13);
    EXPECT_EQ(bda8(0x49), 0x13);
    EXPECT_EQ(vga().width, 320);
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 100}), 0);
    struct Entry {
        int index;
        std::array<uint8_t, 3> rgb;
    };
    const Entry expected[] = {
        {6, {0x2A, 0x15, 0x00}},   {8, {0x15, 0x15, 0x15}},   {16, {0, 0, 0}},
        {23, {0x18, 0x18, 0x18}},  {31, {0x3F, 0x3F, 0x3F}},  {32, {0x00, 0x00, 0x3F}},
        {33, {0x10, 0x00, 0x3F}},  {36, {0x3F, 0x00, 0x3F}},  {37, {0x3F, 0x00, 0x2F}},
        {40, {0x3F, 0x00, 0x00}},  {44, {0x3F, 0x3F, 0x00}},  {48, {0x00, 0x3F, 0x00}},
        {52, {0x00, 0x3F, 0x3F}},  {55, {0x00, 0x10, 0x3F}},  {56, {0x1F, 0x1F, 0x3F}},
        {80, {0x2D, 0x2D, 0x3F}},  {104, {0x00, 0x00, 0x1C}}, {176, {0x00, 0x00, 0x10}},
        {247, {0x0B, 0x0C, 0x10}}, {248, {0, 0, 0}},          {255, {0, 0, 0}},
    };
    for (const Entry& e : expected) EXPECT_EQ(dacEntry(e.index), e.rgb) << "entry " << e.index;
}

TEST_F(VideoTest, EgaCardCannotSetMode13h) {
    boot({"--video=ega"});
    setMode(0x13);
    EXPECT_EQ(bda8(0x49), 0x03);
    EXPECT_EQ(vga().biosMode, 0x03);
}

// An EGA's text: 8x14 cells of 8 dots with the EGA's ROM font on 640x350, 60 frames a second;
// the 8x8 font gives 43 rows there, and the VGA's 8x16 font is not on the card.
TEST_F(VideoTest, EgaTextIsEightByFourteenOn640x350) {
    boot({"--video=ega"});
    EXPECT_EQ(pc::screen::cellHeight(), 14);
    EXPECT_EQ(pc::screen::cellWidth(), 8);
    EXPECT_EQ(pc::screen::textRows(), 25);
    EXPECT_EQ(bda16(0x85), 14);
    EXPECT_EQ(pc::screen::cursorStartLine(), 11);
    EXPECT_EQ(pc::screen::cursorEndLine(), 12);
    EXPECT_EQ(std::memcmp(pc::screen::fontGlyph('g'), pc::RomFont8x14 + 'g' * 14, 14), 0);
    pc::pokeByte(FarPtr{pc::TextSegment, 2 * (24 * 80 + 79)}, 0xDB);  // a full block, last cell
    pc::Image image;
    pc::screen::render(image);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 350);
    EXPECT_EQ(image.pixels[349 * 640 + 639], image.pixels[336 * 640 + 632]);
    EXPECT_NE(image.pixels[349 * 640 + 639], image.pixels[335 * 640 + 639]);
    const uint64_t frames = pc::frameNumber();
    pc::delayMilliseconds(1000);
    EXPECT_NEAR(double(pc::frameNumber() - frames), 60.0, 1.0);

    Regs r;
    r.ax = 0x1112;
    int86(0x10, r);
    // 43 whole rows; the display ends after them, so no part of a 44th shows.
    EXPECT_EQ(pc::screen::textRows(), 43);
    EXPECT_EQ(pc::screen::shownLines(), 344);
    EXPECT_EQ(bda8(0x84), 42);
    r.ax = 0x1114;
    int86(0x10, r);
    EXPECT_EQ(pc::screen::cellHeight(), 8);
    r.ax = 0x1111;
    int86(0x10, r);
    EXPECT_EQ(pc::screen::cellHeight(), 14);
}

TEST_F(VideoTest, FontLoadsSetCellHeightAndRows) {
    // 80x50: the 8x8 font with a cell height of 8.
    Regs r;
    r.ax = 0x1112;
    int86(0x10, r);
    EXPECT_EQ(vga().crtc[0x09] & 0x1F, 7);
    EXPECT_EQ(bda8(0x84), 49);
    EXPECT_EQ(bda16(0x85), 8);
    EXPECT_EQ(std::memcmp(vga().font + 'B' * 32, pc::RomFont8x8 + 'B' * 8, 8), 0);

    // 1104h loads the 8x16 glyphs but, as on a VGA, leaves the cell height alone.
    r.ax = 0x1104;
    r.bx = 0;
    int86(0x10, r);
    EXPECT_EQ(std::memcmp(vga().font + 'B' * 32, pc::RomFont8x16 + 'B' * 16, 16), 0);
    EXPECT_EQ(vga().crtc[0x09] & 0x1F, 7);
    setMode(0x03);
    EXPECT_EQ(bda8(0x84), 24);

    // A user font of 14 lines for two characters from 'A': 28 rows of 14 lines.
    std::vector<uint8_t> glyphs(28);
    for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = uint8_t(i + 1);
    FarPtr buf{0x2000, 0};
    pc::farCopy(buf, glyphs.data(), uint32_t(glyphs.size()));
    r.ax = 0x1110;
    r.bx = 0x0E00;
    r.cx = 2;
    r.dx = 'A';
    r.es = buf.seg;
    r.bp = buf.off;
    int86(0x10, r);
    EXPECT_EQ(vga().crtc[0x09] & 0x1F, 13);
    EXPECT_EQ(bda8(0x84), 27);
    EXPECT_EQ(bda16(0x85), 14);
    EXPECT_EQ(bda16(0x4C), 28 * 160);
    // The display ends after the 28th row (line 391: 87h with bit 8 in CRTC 07h), as a VGA
    // BIOS reprograms it, so no part of a 29th row shows; the cursor sits on lines 11-12.
    EXPECT_EQ(vga().crtc[0x12], 0x87);
    EXPECT_EQ(vga().crtc[0x07] & 0x42, 0x02);
    EXPECT_EQ(pc::screen::textRows(), 28);
    EXPECT_EQ(pc::screen::cursorStartLine(), 11);
    EXPECT_EQ(pc::screen::cursorEndLine(), 12);
    uint8_t* text = pc::farPtr(pc::TextSegment, 0);
    for (int i = 0; i < 29 * 80; ++i) {
        text[i * 2] = 0xDB;  // full blocks, white on blue
        text[i * 2 + 1] = 0x1F;
    }
    pc::Image image;
    pc::screen::render(image);
    ASSERT_EQ(image.height, 400);
    EXPECT_EQ(image.pixels[391 * 720 + 4], 0xFFFFFFu);
    EXPECT_EQ(image.pixels[392 * 720 + 4], 0x000000u) << "a 29th row below the display end";

    EXPECT_EQ(vga().font['A' * 32 + 0], 1);
    EXPECT_EQ(vga().font['B' * 32 + 13], 28);
    EXPECT_EQ(vga().font['B' * 32 + 14], 0);
    EXPECT_EQ(std::memcmp(vga().font + 'C' * 32, pc::RomFont8x16 + 'C' * 16, 16), 0);

    // 1130h points at the ROM fonts.
    r = Regs{};
    r.ax = 0x1130;
    r.bx = 0x0600;
    int86(0x10, r);
    EXPECT_EQ(std::memcmp(pc::farPtr(r.es, r.bp), pc::RomFont8x16, 256 * 16), 0);
    EXPECT_EQ(r.cx, 14);
    r.ax = 0x1130;
    r.bx = 0x0300;
    int86(0x10, r);
    EXPECT_EQ(std::memcmp(pc::farPtr(r.es, r.bp), pc::RomFont8x8, 128 * 8), 0);

    // AX=1100h only loads: an 8-line font keeps the 14-line rows.
    r = Regs{};
    r.ax = 0x1100;
    r.bx = 0x0800;
    r.cx = 1;
    r.dx = 'Z';
    r.es = buf.seg;
    r.bp = buf.off;
    int86(0x10, r);
    EXPECT_EQ(vga().crtc[0x09] & 0x1F, 13);
    EXPECT_EQ(bda8(0x84), 27);
    EXPECT_EQ(vga().font['Z' * 32 + 0], 1);
    // And 1110h with 8 lines: 50 rows on the whole 400 lines.
    r.ax = 0x1110;
    int86(0x10, r);
    EXPECT_EQ(bda8(0x84), 49);
    EXPECT_EQ(pc::screen::shownLines(), 400);
    EXPECT_EQ(pc::screen::cursorStartLine(), 6);
    EXPECT_EQ(pc::screen::cursorEndLine(), 7);
}

// A second font for the cells whose attribute has bit 3 set, as 512-character art needs: a font
// into block 1 (AX=1100h, BL=1), then the character map select (AX=1103h) gives map A block 1.
TEST_F(VideoTest, TheCharacterMapSelectGivesAttributeBitThreeItsOwnBlock) {
    std::vector<uint8_t> glyph(16, 0);
    glyph[0] = 0xF0;  // one line that no ROM glyph of 'A' has
    FarPtr buf{0x2000, 0};
    pc::farCopy(buf, glyph.data(), uint32_t(glyph.size()));
    Regs r;
    r.ax = 0x1100;
    r.bx = 0x1001;
    r.cx = 1;
    r.dx = 'A';
    r.es = buf.seg;
    r.bp = buf.off;
    int86(0x10, r);
    EXPECT_EQ(vga().font[pc::detail::FontBlockBytes + 'A' * 32], 0xF0);
    EXPECT_EQ(std::memcmp(vga().font + 'A' * 32, pc::RomFont8x16 + 'A' * 16, 16), 0);

    // Both attributes take block 0 until the map select says otherwise.
    EXPECT_EQ(pc::screen::fontGlyph('A', 0x0F), pc::screen::fontGlyph('A', 0x07));
    r = Regs{};
    r.ax = 0x1103;
    r.bx = 0x04;
    int86(0x10, r);
    EXPECT_EQ(vga().sequencer[3], 0x04);
    EXPECT_EQ(pc::screen::fontGlyph('A', 0x0F)[0], 0xF0);
    EXPECT_EQ(pc::screen::fontGlyph('A', 0x07)[0], pc::RomFont8x16['A' * 16]);

    // The scanout draws the bright cell from block 1: its first line is the 0xF0 of the glyph.
    uint8_t* text = pc::farPtr(pc::TextSegment, 0);
    text[0] = 'A';
    text[1] = 0x0F;
    text[2] = 'A';
    text[3] = 0x07;
    pc::Image image;
    pc::screen::render(image);
    const uint32_t white = image.pixels[0];
    EXPECT_EQ(image.pixels[3], white);
    EXPECT_NE(image.pixels[4], white);
    EXPECT_EQ(image.pixels[9 + 3], image.pixels[4]);  // the ROM 'A' has no dots on its first line

    // The register also takes a write through the sequencer's ports (21h: map A block 4, map
    // B block 1); a mode set clears it.
    outPort(0x3C4, 0x03);
    outPort(0x3C5, 0x21);
    EXPECT_EQ(pc::screen::fontGlyph('A', 0x0F),
              vga().font + 4 * pc::detail::FontBlockBytes + 'A' * 32);
    EXPECT_EQ(pc::screen::fontGlyph('A', 0x07),
              vga().font + 1 * pc::detail::FontBlockBytes + 'A' * 32);
    setMode(0x03);
    EXPECT_EQ(vga().sequencer[3], 0);
    EXPECT_EQ(pc::screen::fontGlyph('A', 0x0F), pc::screen::fontGlyph('A', 0x07));
}

TEST_F(VideoTest, CursorShapeAndPosition) {
    struct Case {
        uint16_t shape;
        uint8_t start, end;
    };
    const Case cases[] = {
        {0x0607, 0x0D, 0x0E}, {0x0007, 0x00, 0x0E}, {0x000F, 0x00, 0x0F}, {0x2000, 0x20, 0x0F}};
    for (const Case& c : cases) {
        Regs r;
        r.ax = 0x0100;
        r.cx = c.shape;
        int86(0x10, r);
        EXPECT_EQ(vga().crtc[0x0A], c.start) << std::hex << c.shape;
        EXPECT_EQ(vga().crtc[0x0B] & 0x1F, c.end) << std::hex << c.shape;
    }
    Regs r;
    r.ax = 0x0200;
    r.dx = 0x0C28;  // row 12, column 40
    int86(0x10, r);
    EXPECT_EQ((vga().crtc[0x0E] << 8) | vga().crtc[0x0F], 12 * 80 + 40);
    r = Regs{};
    r.ax = 0x0300;
    int86(0x10, r);
    EXPECT_EQ(r.dx, 0x0C28);
    EXPECT_EQ(r.cx, 0x2000);
}

TEST_F(VideoTest, BlinkSelection) {
    Regs r;
    r.ax = 0x1003;
    r.bx = 0;
    int86(0x10, r);
    EXPECT_FALSE(vga().blinkEnabled);
    r.ax = 0x1003;
    r.bx = 1;
    int86(0x10, r);
    EXPECT_TRUE(vga().blinkEnabled);
}

// ---- VESA ----

class VesaTest : public CoreTest {
  protected:
    static constexpr FarPtr Buf{0x3000, 0};

    Regs call(uint16_t ax, uint16_t cx = 0) {
        Regs r;
        r.ax = ax;
        r.cx = cx;
        r.es = Buf.seg;
        r.di = Buf.off;
        int86(0x10, r);
        return r;
    }
    static uint16_t word(int at) { return pc::peekWord(Buf + uint16_t(at)); }
    static FarPtr farAt(int at) { return FarPtr{word(at + 2), word(at)}; }
};

TEST_F(VesaTest, ControllerInfoIs256BytesOr512ForVbe2) {
    pc::farFill(Buf, 0xAA, 1024);
    ASSERT_EQ(call(0x4F00).ax, 0x004F);
    EXPECT_EQ(std::memcmp(pc::farPtr(Buf), "VESA", 4), 0);
    EXPECT_EQ(word(4), 0x0200);
    EXPECT_EQ(pc::peekByte(Buf + 255), 0x00);
    EXPECT_EQ(pc::peekByte(Buf + 256), 0xAA);
    std::vector<uint16_t> modes;
    for (FarPtr p = farAt(0x0E); pc::peekWord(p) != 0xFFFF && modes.size() < 20; p = p + 2)
        modes.push_back(pc::peekWord(p));
    EXPECT_EQ(modes, (std::vector<uint16_t>{0x101, 0x103, 0x105, 0x107}));
    EXPECT_GE(word(0x12) * 65536u, 1280u * 1024u);
    EXPECT_NE(pc::peekByte(farAt(0x06)), 0);  // an OEM string

    pc::farFill(Buf, 0xAA, 1024);
    std::memcpy(pc::farPtr(Buf), "VBE2", 4);
    ASSERT_EQ(call(0x4F00).ax, 0x004F);
    EXPECT_EQ(std::memcmp(pc::farPtr(Buf), "VESA", 4), 0);
    EXPECT_EQ(pc::peekByte(Buf + 256), 0x00);
    EXPECT_EQ(pc::peekByte(Buf + 511), 0x00);
    EXPECT_EQ(pc::peekByte(Buf + 512), 0xAA);
    EXPECT_NE(pc::peekByte(farAt(0x16)), 0);  // vendor name
}

TEST_F(VesaTest, ModeInfoFollowsOptions) {
    boot({"--vesa-granularity=4", "--vesa-modes=101,105"});
    ASSERT_EQ(call(0x4F01, 0x105).ax, 0x004F);
    EXPECT_EQ(word(0x00), 0x001B);
    EXPECT_EQ(pc::peekByte(Buf + 2), 0x07);
    EXPECT_EQ(word(0x04), 4);
    EXPECT_EQ(word(0x06), 64);
    EXPECT_EQ(word(0x08), 0xA000);
    EXPECT_EQ(word(0x10), 1024);
    EXPECT_EQ(word(0x12), 1024);
    EXPECT_EQ(word(0x14), 768);
    EXPECT_EQ(pc::peekByte(Buf + 0x19), 8);
    EXPECT_EQ(pc::peekByte(Buf + 0x1B), 4);
    EXPECT_NE(call(0x4F01, 0x103).ax, 0x004F);  // not offered
}

TEST_F(VesaTest, NoVbeOnPlainVgaOrEga) {
    for (const char* card : {"--video=vga", "--video=ega"}) {
        boot({card});
        EXPECT_NE(call(0x4F00).ax, 0x004F);
        EXPECT_NE(call(0x4F02).ax, 0x004F);
    }
}

// Window A is a view of the frame: what the memory calls write through it is in the frame at
// once, and a move shows the frame's bytes at the new position without copying the window.
TEST_F(VesaTest, WindowIsAViewOfTheFrame) {
    boot();
    Regs r;
    r.ax = 0x4F02;
    r.bx = 0x103;
    int86(0x10, r);
    ASSERT_EQ(r.ax, 0x004F);
    auto setWindow = [](uint16_t pos) {
        Regs w;
        w.ax = 0x4F05;
        w.dx = pos;
        int86(0x10, w);
    };
    std::vector<uint8_t>& frame = vga().vesaFrame;
    setWindow(3);
    const uint8_t row[4] = {1, 2, 3, 4};
    pc::farCopy(FarPtr{0xA000, 9}, row, sizeof row);
    EXPECT_EQ(frame[3 * 0x10000 + 12], 4);
    frame[5 * 0x10000 + 7] = 0x55;
    setWindow(5);
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 7}), 0x55);
    EXPECT_FALSE(vga().windowPointerTaken);
}

// A program that holds a pointer into A000:0000 sees each position's bytes through it, in a
// VESA mode set before or after it took the pointer.
TEST_F(VesaTest, APointerIntoTheWindowFollowsItsMoves) {
    for (const bool before : {true, false}) {
        boot();
        uint8_t* window = before ? pc::farPtr(FarPtr{0xA000, 0}) : nullptr;
        Regs r;
        r.ax = 0x4F02;
        r.bx = 0x103;
        int86(0x10, r);
        if (!before) window = pc::farPtr(FarPtr{0xA000, 0});
        auto setWindow = [](uint16_t pos) {
            Regs w;
            w.ax = 0x4F05;
            w.dx = pos;
            int86(0x10, w);
        };
        setWindow(1);
        window[9] = 0x11;
        setWindow(2);
        EXPECT_EQ(window[9], 0) << before;
        window[9] = 0x22;
        setWindow(1);
        EXPECT_EQ(window[9], 0x11) << before;
        EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 9}), 0x11) << before;
        pc::detail::syncVesaWindow(m());
        EXPECT_EQ(vga().vesaFrame[2 * 0x10000 + 9], 0x22) << before;
    }
}

TEST_F(VesaTest, BankMovesKeepWrittenBytes) {
    boot({"--vesa-granularity=4"});
    Regs r;
    r.ax = 0x4F02;
    r.bx = 0x101;
    int86(0x10, r);
    ASSERT_EQ(r.ax, 0x004F);
    ASSERT_EQ(vga().width, 640);
    auto setWindow = [](uint16_t pos) {
        Regs w;
        w.ax = 0x4F05;
        w.bx = 0;
        w.dx = pos;
        int86(0x10, w);
        return w.ax;
    };
    pc::pokeByte(FarPtr{0xA000, 0x0000}, 0x11);
    pc::pokeByte(FarPtr{0xA000, 0x1000}, 0x12);
    ASSERT_EQ(setWindow(16), 0x004F);  // 64 KB on
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 0}), 0);
    pc::pokeByte(FarPtr{0xA000, 0}, 0x22);
    ASSERT_EQ(setWindow(1), 0x004F);  // 4 KB on: the windows overlap
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 0}), 0x12);
    ASSERT_EQ(setWindow(0), 0x004F);
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 0}), 0x11);
    pc::detail::syncVesaWindow(m());
    EXPECT_EQ(vga().vesaFrame[0], 0x11);
    EXPECT_EQ(vga().vesaFrame[0x1000], 0x12);
    EXPECT_EQ(vga().vesaFrame[0x10000], 0x22);

    Regs g;
    g.ax = 0x4F05;
    g.bx = 0x0100;
    setWindow(5);
    int86(0x10, g);
    EXPECT_EQ(g.dx, 5);
    // A position past video memory is refused and the window stays.
    EXPECT_NE(setWindow(0xFFFF), 0x004F);
    g.ax = 0x4F05;
    g.bx = 0x0100;
    int86(0x10, g);
    EXPECT_EQ(g.dx, 5);
}

TEST_F(VesaTest, ModeSetClearsFrameUnlessBit15) {
    Regs r;
    r.ax = 0x4F02;
    r.bx = 0x101;
    int86(0x10, r);
    pc::pokeByte(FarPtr{0xA000, 7}, 0x5A);
    r.ax = 0x4F02;
    r.bx = 0x8101;
    int86(0x10, r);
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 7}), 0x5A);
    r.ax = 0x4F02;
    r.bx = 0x101;
    int86(0x10, r);
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 7}), 0x00);
    EXPECT_EQ(vga().vesaMode, 0x101);
    setMode(0x03);
    EXPECT_EQ(vga().vesaMode, 0);
    EXPECT_EQ(bda8(0x49), 0x03);
}

// A mode set clears only what was written since the last clear: whatever wrote it, video
// memory reads back cleared after the set. Each writer writes the first, a middle and the
// last byte of the part, between two sets of its mode.
enum class Part { Text, Graphics, Vesa };
enum class Writer { Poke, PokeWord, Copy, Fill, FillWords, Move, Pointer, PointerBefore, Bios };

struct ClearCase {
    const char* name;
    Part part;
    Writer writer;
};

void PrintTo(const ClearCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeSetClear : public CoreTest, public ::testing::WithParamInterface<ClearCase> {
  protected:
    static void setPartMode(Part part) {
        Regs r;
        r.ax = part == Part::Text ? 0x0003 : part == Part::Graphics ? 0x0013 : 0x4F02;
        r.bx = 0x0101;
        int86(0x10, r);
    }
    // The part's bytes, and what a clear leaves in byte i.
    static std::vector<uint8_t> bytes(Part part) {
        if (part == Part::Vesa) {
            pc::detail::syncVesaWindow(m());
            return vga().vesaFrame;
        }
        const uint32_t at = part == Part::Text ? 0xB8000 : 0xA0000;
        const uint32_t n = part == Part::Text ? 0x8000 : 0x10000;
        return std::vector<uint8_t>(m().memory.begin() + at, m().memory.begin() + at + n);
    }
    static uint8_t cleared(Part part, size_t i) {
        if (part != Part::Text) return 0;
        return i % 2 == 0 ? ' ' : 0x07;
    }
};

TEST_P(ModeSetClear, LeavesNothingWrittenBehind) {
    const ClearCase& c = GetParam();
    const uint16_t segment = c.part == Part::Text ? 0xB800 : 0xA000;
    uint8_t* before = c.writer == Writer::PointerBefore ? pc::farPtr(segment, 0) : nullptr;
    setPartMode(c.part);
    const size_t size = bytes(c.part).size();
    const size_t at[] = {0, size / 2 + 1, size - 1};
    for (size_t a : at) {
        // The VESA frame is written through window A, moved to the granule of the byte.
        uint16_t off = uint16_t(a);
        if (c.part == Part::Vesa) {
            Regs w;
            w.ax = 0x4F05;
            w.dx = uint16_t(a / 0x10000);
            int86(0x10, w);
        }
        const FarPtr p{segment, off};
        const uint8_t value = 0x5A;
        const uint8_t source[2] = {value, value};
        pc::farCopy(FarPtr{0x3000, 0}, source, 2);
        switch (c.writer) {
            case Writer::Poke:
                pc::pokeByte(p, value);
                break;
            case Writer::PokeWord:
                pc::pokeWord(p, 0x5A5A);
                break;
            case Writer::Copy:
                pc::farCopy(p, source, 1);
                break;
            case Writer::Fill:
                pc::farFill(p, value, 1);
                break;
            case Writer::FillWords:
                pc::farFillWords(FarPtr{segment, uint16_t(off & ~1)}, 0x5A5A, 1);
                break;
            case Writer::Move:
                pc::farMove(p, FarPtr{0x3000, 0}, 1);
                break;
            case Writer::Pointer:
                pc::farPtr(p)[0] = value;
                break;
            case Writer::PointerBefore:
                before[off] = value;
                break;
            case Writer::Bios: {
                // Text: a character and attribute at the cursor (AH=09h) of the page that
                // holds the byte; mode 13h: teletype output draws the glyph's dots at the
                // cursor, scrolling past the last row.
                Regs r;
                if (c.part == Part::Text) {
                    r.ax = uint16_t(0x0500 | (a / 0x1000));
                    int86(0x10, r);
                    const size_t cell = std::min<size_t>((a % 0x1000) / 2, 80 * 25 - 1);
                    r.ax = 0x0200;
                    r.bx = uint16_t((a / 0x1000) << 8);
                    r.dx = uint16_t((cell / 80) << 8 | cell % 80);
                    int86(0x10, r);
                    r.ax = 0x09DB;
                    r.bx = uint16_t((a / 0x1000) << 8 | 0x0F);
                    r.cx = 1;
                    int86(0x10, r);
                } else {
                    r.ax = 0x0200;
                    r.bx = 0;
                    r.dx = uint16_t((a / 2560) << 8 | (a % 320) / 8);
                    int86(0x10, r);
                    r.ax = 0x0EDB;
                    r.bx = 0x000F;
                    int86(0x10, r);
                }
                break;
            }
        }
    }
    const std::vector<uint8_t> written = bytes(c.part);
    int changed = 0;
    for (size_t i = 0; i < written.size(); ++i) changed += written[i] != cleared(c.part, i);
    ASSERT_GE(changed, 3) << "the writes land in the part";

    setPartMode(c.part);
    const std::vector<uint8_t> after = bytes(c.part);
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], cleared(c.part, i)) << "byte " << i;
}

std::vector<ClearCase> clearCases() {
    const std::pair<const char*, Writer> writers[] = {
        {"Poke", Writer::Poke},           {"PokeWord", Writer::PokeWord},
        {"Copy", Writer::Copy},           {"Fill", Writer::Fill},
        {"FillWords", Writer::FillWords}, {"Move", Writer::Move},
        {"Pointer", Writer::Pointer},     {"PointerTakenBeforeTheClear", Writer::PointerBefore},
        {"Bios", Writer::Bios},
    };
    const std::pair<const char*, Part> parts[] = {
        {"Text", Part::Text}, {"Graphics", Part::Graphics}, {"Vesa", Part::Vesa}};
    static std::vector<std::string> names;
    std::vector<ClearCase> cases;
    names.reserve(std::size(writers) * std::size(parts));
    for (const auto& [partName, part] : parts)
        for (const auto& [writerName, writer] : writers) {
            if (part == Part::Vesa && writer == Writer::Bios) continue;  // no BIOS writes there
            names.push_back(std::string(partName) + "_" + writerName);
            cases.push_back({names.back().c_str(), part, writer});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ModeSetClear, ::testing::ValuesIn(clearCases()),
                         [](const ::testing::TestParamInfo<ClearCase>& p) {
                             return std::string(p.param.name);
                         });

// A VESA mode set after a text or 13h mode shows the frame cleared even with bit 15, as one
// set after another VESA mode with bit 15 shows it kept.
TEST_F(VideoTest, VesaFrameAfterAnotherKindOfModeStartsCleared) {
    const auto vesaMode = [](uint16_t mode) {
        Regs r;
        r.ax = 0x4F02;
        r.bx = mode;
        int86(0x10, r);
    };
    vesaMode(0x0101);
    pc::pokeByte(FarPtr{0xA000, 40}, 0x77);
    vesaMode(0x8103);
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 40}), 0x77);
    setMode(0x03);
    vesaMode(0x8101);
    EXPECT_EQ(pc::peekByte(FarPtr{0xA000, 40}), 0x00);
}

// The text mode's ROM font is copied into plane 2 again when anything changed that block since
// it was loaded, and shown whichever block the character map select points at.
TEST_F(VideoTest, TextModeSetReloadsAFontChangedSinceItsLoad) {
    const uint8_t* glyphA = vga().font + 'A' * 32;
    const auto romA = [&] { return std::memcmp(glyphA, pc::RomFont8x16 + 'A' * 16, 16) == 0; };
    struct Change {
        const char* name;
        uint16_t ax;
    };
    const Change changes[] = {
        {"a user font", 0x1100}, {"the 8x8 ROM font", 0x1102}, {"the 8x14 ROM font", 0x1101}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        for (uint16_t i = 0; i < 16; ++i) pc::pokeByte(FarPtr{0x3000, i}, 0xF0);
        Regs r;
        r.ax = c.ax;
        r.bx = 0x1000;  // 16 lines a glyph, block 0
        r.cx = 1;
        r.dx = 'A';
        r.es = 0x3000;
        r.bp = 0;
        int86(0x10, r);
        ASSERT_FALSE(romA());
        setMode(0x03);
        EXPECT_TRUE(romA());
    }
    // A font loaded into another block leaves block 0's alone; the mode set loads block 0.
    Regs r;
    r.ax = 0x1102;
    r.bx = 0x0001;
    int86(0x10, r);
    setMode(0x03);
    EXPECT_TRUE(romA());
    EXPECT_EQ(std::memcmp(vga().font + pc::detail::FontBlockBytes + 'A' * 32,
                          pc::RomFont8x8 + 'A' * 8, 8),
              0);
}

}  // namespace
