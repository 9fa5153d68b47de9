// The video BIOS (INT 10h) for modes 03h and 13h; the VESA functions (4Fh) are in vesa_bios.cpp.
//
//   00h  set mode (bit 7 of AL: keep video memory)   08h  read character and attribute
//   01h  cursor shape                                09h  write character and attribute
//   02h  cursor position                             0Ah  write character
//   03h  read cursor position and shape              0Eh  teletype output
//   05h  display page                                0Fh  current mode
//   06h  scroll up                                   10h  palette (below)
//   07h  scroll down                                 11h  fonts: load ROM font, font info
//   12h  BL=10h: EGA/VGA information                 1Ah  display combination
//   (10h: 03h blink or bright, 12h a block of DAC registers)
//   (11h: 00h/10h a user font, 02h/12h and 04h/14h the ROM fonts, into block BL; 03h the
//   character map select)
#include <algorithm>
#include <array>
#include <cstring>

#include "bios/bios_data.h"
#include "bios/video_bios.h"
#include "machine.h"
#include "pc/host/colours.h"
#include "pc/host/rom_fonts.h"
#include "pc/memory.h"

namespace pc::detail {

namespace {

VgaState& vga() {
    return machine().core.vga;
}

// Mode 13h's frame at A000:0000, as plain memory: the BIOS takes no pointer that would make the
// VESA window keep its bytes there, and notes what it writes for the next mode set's clear.
uint8_t* graphicsFrame(uint16_t offset) {
    return machine().memory.data() + FarPtr{GraphicsSegment, offset}.linear();
}

uint8_t* writtenGraphics(uint16_t offset, uint32_t n) {
    noteVideoWrite(FarPtr{GraphicsSegment, offset}.linear(), n);
    return graphicsFrame(offset);
}

// ---- Palettes ----

using Dac = std::array<Dac6, 256>;

// The text modes' DAC: the 64 EGA colours, the rest black.
constexpr Dac TextDac = [] {
    Dac d{};
    for (int i = 0; i < 64; ++i) d[size_t(i)] = egaColour(uint8_t(i));
    return d;
}();

// The default 256-colour DAC: the 16 colours, a grey ramp, nine blocks of 24 hues, black.
constexpr Dac Vga256Dac = [] {
    Dac d{};
    for (size_t i = 0; i < 16; ++i) d[i] = egaColour(TextAttributePalette[i]);
    constexpr uint8_t greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    for (size_t i = 0; i < 16; ++i) d[16 + i] = {greys[i], greys[i], greys[i]};
    constexpr uint8_t levels[9][5] = {
        {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F},
        {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
        {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10},
        {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
    };
    size_t n = 32;
    for (const auto& a : levels) {
        for (int group = 0; group < 6; ++group) {
            for (int i = 0; i < 4; ++i) {
                const uint8_t up = a[i], down = a[4 - i], lo = a[0], hi = a[4];
                const Dac6 hues[6] = {{up, lo, hi},   {hi, lo, down}, {hi, up, lo},
                                      {down, hi, lo}, {lo, hi, up},   {lo, down, hi}};
                d[n++] = hues[group];
            }
        }
    }
    return d;
}();

void loadDac(VgaState& v, const Dac& d) {
    static_assert(sizeof v.dac == sizeof(Dac));
    std::memcpy(v.dac, d.data(), sizeof v.dac);
}

}  // namespace

void set256ColourPalettes(VgaState& v) {
    for (int i = 0; i < 16; ++i) v.attributePalette[i] = uint8_t(i);
    v.attributeModeControl = 0x41;
    loadDac(v, Vga256Dac);
}

namespace {

// ---- Fonts ----

// Glyphs into block `block` (0-7) of the character generator; `rom` names the ROM font they
// are, when they are one. A ROM font loaded whole into a block that holds it already changes
// nothing and is not copied again.
void loadFont(VgaState& v, const uint8_t* glyphs, int height, int first, int count, int block,
              RomFontId rom = RomFontId::None) {
    block &= 7;
    if (count <= 0 || first >= 256) return;
    const bool whole = rom != RomFontId::None && first == 0 && count >= 256;
    if (whole && v.fontBlockHolds[block] == rom) return;
    for (int i = 0; i < count && first + i < 256; ++i) {
        uint8_t* cell = v.font + size_t(block) * FontBlockBytes + size_t(first + i) * 32;
        std::memset(cell, 0, 32);
        std::memcpy(cell, glyphs + i * height, size_t(std::min(height, 32)));
    }
    v.fontBlockHolds[block] = whole ? rom : RomFontId::None;
}

// ---- Text mode cursor and cells ----

int columns() {
    return std::max<int>(1, bda16(0x004A));
}
int rows() {
    return bda8(0x0084) + 1;
}
int cellHeight() {
    return (vga().crtc[0x09] & 0x1F) + 1;
}

// The CGA-style cursor lines 0-7 of an 8-line cell become lines of the real cell: lines in
// the lower half keep their distance from the bottom (0607h becomes 0Dh-0Eh in 16 lines).
uint8_t cursorLine(uint8_t line, int height) {
    if (height <= 8 || line > 7 || line < 4) return line;
    return uint8_t(line + height - 9);
}

void setCursorShape(uint16_t shape) {
    VgaState& v = vga();
    setBda16(0x0060, shape);
    uint8_t start = uint8_t(shape >> 8), end = uint8_t(shape);
    if ((start & 0x60) == 0x20) {
        v.crtc[0x0A] = uint8_t((v.crtc[0x0A] & 0xC0) | 0x20 | (start & 0x1F));
        return;
    }
    int h = cellHeight();
    uint8_t s = start & 0x1F, e = end & 0x1F;
    if (s <= 7 && e <= 7) {
        s = cursorLine(s, h);
        e = cursorLine(e, h);
    }
    v.crtc[0x0A] = uint8_t((v.crtc[0x0A] & 0xC0) | s);
    v.crtc[0x0B] = uint8_t((v.crtc[0x0B] & 0xE0) | e);
}

void updateCrtcCursor() {
    VgaState& v = vga();
    uint8_t page = bda8(0x0062);
    uint16_t pos = bda16(uint16_t(0x0050 + 2 * (page & 7)));
    uint16_t cell = uint16_t(bda16(0x004E) / 2 + (pos >> 8) * columns() + (pos & 0xFF));
    v.crtc[0x0E] = uint8_t(cell >> 8);
    v.crtc[0x0F] = uint8_t(cell);
}

void setCursorPosition(uint8_t page, uint8_t row, uint8_t col) {
    setBda16(uint16_t(0x0050 + 2 * (page & 7)), uint16_t(row << 8 | col));
    if ((page & 7) == bda8(0x0062)) updateCrtcCursor();
}

// A cell of the page shown, as plain memory (no pointer goes to the program); writtenTextCell
// for a cell the BIOS writes, noted for the next mode set's clear.
uint8_t* textCell(int row, int col) {
    uint32_t off = uint32_t(bda16(0x004E)) + uint32_t(row * columns() + col) * 2;
    return machine().memory.data() + FarPtr{TextSegment, uint16_t(off & 0x7FFF)}.linear();
}

uint8_t* writtenTextCell(int row, int col) {
    uint8_t* cell = textCell(row, col);
    noteVideoWrite(uint32_t(cell - machine().memory.data()), 2);
    return cell;
}

bool inTextMode() {
    return vga().vesaMode == 0 && vga().biosMode == 0x03;
}

void scrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    bottom = std::min(bottom, rows() - 1);
    right = std::min(right, columns() - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            uint8_t* dst = writtenTextCell(r, c);
            if (r + lines <= bottom) {
                const uint8_t* src = textCell(r + lines, c);
                dst[0] = src[0];
                dst[1] = src[1];
            } else {
                dst[0] = ' ';
                dst[1] = attr;
            }
        }
    }
}

void scrollDown(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    bottom = std::min(bottom, rows() - 1);
    right = std::min(right, columns() - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    for (int r = bottom; r >= top; --r) {
        for (int c = left; c <= right; ++c) {
            uint8_t* dst = writtenTextCell(r, c);
            if (r - lines >= top) {
                const uint8_t* src = textCell(r - lines, c);
                dst[0] = src[0];
                dst[1] = src[1];
            } else {
                dst[0] = ' ';
                dst[1] = attr;
            }
        }
    }
}

// A character of the 8x8 ROM font in mode 13h, in colour `colour` on black.
void drawGraphicsChar(int row, int col, uint8_t ch, uint8_t colour) {
    if (row >= 25 || col >= 40) return;
    const uint8_t* glyph = RomFont8x8 + ch * 8;
    for (int y = 0; y < 8; ++y) {
        uint8_t* line = writtenGraphics(uint16_t((row * 8 + y) * 320 + col * 8), 8);
        for (int x = 0; x < 8; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
    }
}

void teletype(uint8_t ch, uint8_t colour) {
    uint8_t page = bda8(0x0062);
    uint16_t pos = bda16(uint16_t(0x0050 + 2 * page));
    int row = pos >> 8, col = pos & 0xFF;
    bool text = inTextMode();
    switch (ch) {
        case 7:
            ringBell();
            break;
        case 8:
            if (col > 0) --col;
            break;
        case 10:
            ++row;
            break;
        case 13:
            col = 0;
            break;
        default:
            if (text) {
                writtenTextCell(row, col)[0] = ch;
            } else if (vga().biosMode == 0x13) {
                drawGraphicsChar(row, col, ch, colour);
            }
            if (++col >= columns()) {
                col = 0;
                ++row;
            }
            break;
    }
    if (row >= rows()) {
        row = rows() - 1;
        if (text) {
            scrollUp(1, textCell(row, col)[1], 0, 0, rows() - 1, columns() - 1);
        } else if (vga().biosMode == 0x13) {
            // The 25 rows of characters move up one, and the last is cleared.
            std::memmove(writtenGraphics(0, 320 * 8 * 25), graphicsFrame(320 * 8), 320 * 8 * 24);
            std::memset(graphicsFrame(320 * 8 * 24), 0, 320 * 8);
        }
    }
    setCursorPosition(page, uint8_t(row), uint8_t(col));
}

// The last scan line shown: CRTC 12h, with bit 8 in bit 1 and bit 9 in bit 6 of 07h.
void setVerticalDisplayEnd(int line) {
    VgaState& v = vga();
    v.crtc[0x12] = uint8_t(line);
    v.crtc[0x07] = uint8_t((v.crtc[0x07] & ~0x42) | ((line >> 7) & 0x02) | ((line >> 3) & 0x40));
}

// Cell height h for the whole rows that fit the mode's lines (400, 350 on an EGA), as the font
// loads that recalculate do (AX=1110h, 1111h, 1112h, 1114h): the display then ends after the
// last whole row, so a font of 14 lines shows 28 rows on 392 lines and no part of a 29th.
void setCellHeight(int h) {
    VgaState& v = vga();
    h = std::clamp(h, 1, 32);
    v.crtc[0x09] = uint8_t((v.crtc[0x09] & 0xE0) | (h - 1));
    int shownRows = std::max(1, v.height / h);
    setVerticalDisplayEnd(shownRows * h - 1);
    setBda8(0x0084, uint8_t(shownRows - 1));
    setBda16(0x0085, uint16_t(h));
    setBda16(0x004C, uint16_t(shownRows * columns() * 2));
    setCursorShape(0x0607);
}

// ---- Modes ----

constexpr uint8_t Text03Crtc[0x19] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                      0x0F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                      0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t Graphics13Crtc[0x19] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                          0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                          0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};

// The frame is kept for the next VESA mode, which shows it cleared (see clearVesaFrame):
// allocating megabytes again for every picture took most of a GIF's time.
void leaveVesa(VgaState& v) {
    v.vesaMode = 0;
    v.windowOffset = 0;
}

void commonBda(uint8_t mode, uint16_t cols, bool clear) {
    setBda8(0x0049, mode);
    setBda16(0x004A, cols);
    setBda16(0x004E, 0);
    for (uint16_t p = 0; p < 8; ++p) setBda16(uint16_t(0x0050 + 2 * p), 0);
    setBda8(0x0062, 0);
    setBda16(0x0063, 0x03D4);
    setBda8(0x0087, uint8_t(clear ? 0x60 : 0xE0));
    setBda8(0x0088, 0x09);
    setBda8(0x0089, 0x11);
}

// INT 10h AX=1012h: CX entries from BX on, three bytes each at ES:DX. The BIOS writes them
// to 3C9h after setting the write index, so the index ends past the last entry (wrapping at
// 256) and only the low 6 bits of each byte count.
void loadDacBlock(VgaState& v, const Regs& r) {
    uint8_t index = r.bl();
    uint32_t left = r.cx;
    const uint8_t* table =
        r.dx + left * 3 <= 0x10000 ? hostBytes(FarPtr{r.es, r.dx}.linear(), left * 3) : nullptr;
    uint16_t off = r.dx;
    while (left != 0) {
        // Up to the end of the DAC, then on from entry 0.
        const uint32_t n = std::min<uint32_t>(left, 256u - index);
        uint8_t* to = v.dac[index];
        if (table != nullptr) {
            std::memcpy(to, table, n * 3);
            table += n * 3;
        } else {
            for (uint32_t i = 0; i < n * 3; ++i) to[i] = peekByte(FarPtr{r.es, off++});
        }
        index = uint8_t(index + n);
        left -= n;
    }
    // Six bits a value, over the whole DAC, whose other entries hold six bits already: a loop
    // of a fixed count is vectorised.
    uint8_t* values = &v.dac[0][0];
    for (size_t i = 0; i < sizeof v.dac; ++i) values[i] &= 0x3F;
    v.dacWriteIndex = index;
    v.dacWriteComponent = 0;
    v.dacReading = false;
}

void fontService(Regs& r) {
    VgaState& v = vga();
    const int block = r.bl() & 7;  // the block a font goes into
    switch (r.al()) {
        case 0x00:
        case 0x10: {
            int h = std::clamp<int>(r.bh(), 1, 32);
            loadFont(v, farPtr(r.es, r.bp), h, r.dx & 0xFF, std::min<int>(r.cx, 256), block);
            if (r.al() == 0x10) setCellHeight(h);
            return;
        }
        case 0x02:
        case 0x12:
            loadFont(v, RomFont8x8, 8, 0, 256, block, RomFontId::Font8x8);
            if (r.al() == 0x12) setCellHeight(8);
            return;
        case 0x03:
            // The character map select: the blocks of maps A and B.
            v.sequencer[3] = uint8_t(r.bl() & 0x3F);
            return;
        case 0x01:
        case 0x11:
            loadFont(v, RomFont8x14, 14, 0, 256, block, RomFontId::Font8x14);
            if (r.al() == 0x11) setCellHeight(14);
            return;
        case 0x04:
        case 0x14:
            // The 8x16 font is the VGA's; an EGA has none.
            if (machine().options.video != VideoCard::Ega) {
                loadFont(v, RomFont8x16, 16, 0, 256, block, RomFontId::Font8x16);
                if (r.al() == 0x14) setCellHeight(16);
            }
            return;
        case 0x30: {
            // Font information: CX bytes per character, DL rows - 1, ES:BP the ROM font asked
            // for (BH 02h: 8x14, 03h: 8x8, 04h: its upper half, 06h: 8x16).
            r.cx = uint16_t(bda16(0x0085));
            r.setDl(bda8(0x0084));
            r.es = VideoRomSegment;
            switch (r.bh()) {
                case 0x02:
                    r.bp = Font8x14Off;
                    break;
                case 0x03:
                    r.bp = Font8x8Off;
                    break;
                case 0x04:
                    r.bp = uint16_t(Font8x8Off + 128 * 8);
                    break;
                default:  // 06h and the fonts this card does not have
                    r.bp = Font8x16Off;
                    break;
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace

bool setBiosMode(uint8_t mode, bool clear) {
    Machine& m = machine();
    VgaState& v = m.core.vga;
    mode = uint8_t(mode & 0x7F);
    if (mode == 0x13 && m.options.video == VideoCard::Ega) return false;
    if (mode != 0x03 && mode != 0x13) return false;
    leaveVesa(v);
    v.dacWriteIndex = v.dacReadIndex = 0;
    v.dacWriteComponent = v.dacReadComponent = 0;
    v.attributeFlipFlop = false;
    std::memset(v.crtc, 0, sizeof v.crtc);
    if (mode == 0x03) {
        // An EGA's mode 03h: 8x14 cells of 8 dots on 350 lines, refreshed 60 times a second;
        // a VGA's: 8x16 cells of 9 dots (8 with --char-width=8) on 400 lines.
        const bool ega = m.options.video == VideoCard::Ega;
        const int cell = ega ? 14 : 16;
        v.biosMode = 0x03;
        v.nineDotCells = !ega && m.options.charWidth != 8;
        v.sequencer[1] = v.nineDotCells ? 0x00 : 0x01;
        v.width = v.nineDotCells ? 720 : 640;
        v.height = ega ? 350 : 400;
        std::memcpy(v.crtc, Text03Crtc, sizeof Text03Crtc);
        v.crtc[0x09] = uint8_t((v.crtc[0x09] & 0xE0) | (cell - 1));
        setVerticalDisplayEnd(v.height - 1);
        v.attributePalette = TextAttributePalette;
        v.sequencer[3] = 0;
        v.attributeModeControl = 0x0C;
        v.blinkEnabled = true;
        v.lineGraphics = true;
        loadDac(v, TextDac);
        if (ega) {
            loadFont(v, RomFont8x14, 14, 0, 256, 0, RomFontId::Font8x14);
        } else {
            loadFont(v, RomFont8x16, 16, 0, 256, 0, RomFontId::Font8x16);
        }
        if (clear) clearTextMemory();
        commonBda(0x03, 80, clear);
        setBda16(0x004C, 0x1000);
        setBda8(0x0065, 0x29);
        setBda8(0x0066, 0x30);
        setBda8(0x0084, 24);
        setBda16(0x0085, uint16_t(cell));
        setCursorShape(0x0607);
    } else {
        v.biosMode = 0x13;
        v.sequencer[1] = 0x01;
        v.width = 320;
        v.height = 200;
        std::memcpy(v.crtc, Graphics13Crtc, sizeof Graphics13Crtc);
        set256ColourPalettes(v);
        if (clear) clearGraphicsFrame();
        commonBda(0x13, 40, clear);
        setBda16(0x004C, 0x2000);
        setBda8(0x0065, 0x00);
        setBda8(0x0084, 24);
        setBda16(0x0085, 8);
        setBda16(0x0060, 0x0000);
    }
    updateCrtcCursor();
    setFrameRate(m.options.video == VideoCard::Ega);
    return true;
}

void setTextMode() {
    setBiosMode(0x03, true);
}

void resetVideo(Machine& m) {
    m.core.vga = VgaState{};
    initVideoRom();
    setBiosMode(0x03, true);
}

void videoService(Regs& r) {
    VgaState& v = vga();
    switch (r.ah()) {
        case 0x00:
            setBiosMode(r.al(), (r.al() & 0x80) == 0);
            return;
        case 0x01:
            setCursorShape(r.cx);
            return;
        case 0x02:
            setCursorPosition(r.bh(), r.dh(), r.dl());
            return;
        case 0x03: {
            uint16_t pos = bda16(uint16_t(0x0050 + 2 * (r.bh() & 7)));
            r.dx = pos;
            r.cx = bda16(0x0060);
            return;
        }
        case 0x05:
            if (inTextMode() && r.al() < 8) {
                setBda8(0x0062, r.al());
                setBda16(0x004E, uint16_t(r.al() * bda16(0x004C)));
                uint16_t start = uint16_t(bda16(0x004E) / 2);
                v.crtc[0x0C] = uint8_t(start >> 8);
                v.crtc[0x0D] = uint8_t(start);
                updateCrtcCursor();
            }
            return;
        case 0x06:
            if (inTextMode()) scrollUp(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            return;
        case 0x07:
            if (inTextMode()) scrollDown(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            return;
        case 0x08:
            if (inTextMode()) {
                uint16_t pos = bda16(uint16_t(0x0050 + 2 * bda8(0x0062)));
                const uint8_t* c = textCell(pos >> 8, pos & 0xFF);
                r.ax = uint16_t(c[1] << 8 | c[0]);
            }
            return;
        case 0x09:
        case 0x0A:
            if (inTextMode()) {
                uint16_t pos = bda16(uint16_t(0x0050 + 2 * bda8(0x0062)));
                int start = (pos >> 8) * columns() + (pos & 0xFF);
                int end = std::min(start + r.cx, rows() * columns());
                for (int i = start; i < end; ++i) {
                    uint8_t* c = writtenTextCell(i / columns(), i % columns());
                    c[0] = r.al();
                    if (r.ah() == 0x09) c[1] = r.bl();
                }
            }
            return;
        case 0x0E:
            teletype(r.al(), r.bl());
            return;
        case 0x0F:
            r.setAl(bda8(0x0049));
            r.setAh(uint8_t(columns()));
            r.setBh(bda8(0x0062));
            return;
        case 0x10:
            if (r.al() == 0x03) {
                v.blinkEnabled = (r.bl() & 1) != 0;
                v.attributeModeControl = uint8_t(v.blinkEnabled ? v.attributeModeControl | 0x08
                                                                : v.attributeModeControl & ~0x08);
            } else if (r.al() == 0x12 && machine().options.video != VideoCard::Ega) {
                loadDacBlock(v, r);
            }
            return;
        case 0x11:
            fontService(r);
            return;
        case 0x12:
            if (r.bl() == 0x10) {
                r.bx = 0x0003;  // colour, 256 KB
                r.cx = 0x0009;
            }
            return;
        case 0x1A:
            if (r.al() == 0x00 && machine().options.video != VideoCard::Ega) {
                r.setAl(0x1A);
                r.bx = 0x0008;  // VGA with a colour display
            }
            return;
        case 0x4F:
            vesaService(r);
            return;
        default:
            return;
    }
}

}  // namespace pc::detail
