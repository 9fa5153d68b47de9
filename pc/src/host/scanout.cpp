// The scanout: what the monitor shows, from the VGA state and video memory. Every front end
// and the snapshots draw through here.
#include <algorithm>
#include <array>
#include <cstring>

#include "pc/host/clock.h"
#include "pc/host/screen.h"

#include "machine.h"

namespace pc::screen {

namespace {

using detail::machine;
using detail::VgaState;

constexpr uint32_t TextBase = 0xB8000;
constexpr uint32_t GraphicsBase = 0xA0000;
constexpr uint16_t TextCellMask = 0x3FFF;  // 32 KB of cells: the scanout wraps there
constexpr int Columns = 80;
constexpr uint64_t BlinkBit = 16;  // 16 frames on, 16 off

// For each glyph row byte, eight all-ones or all-zero pixels: a pixel is bg ^ ((fg ^ bg) & mask),
// which the compiler turns into a few vector operations per scan line of a cell. Pixels are
// colours (32 bits) or palette indexes (8 bits).
template <class Pixel>
struct alignas(32) RowMasks {
    Pixel m[8];
};
template <class Pixel>
constexpr std::array<RowMasks<Pixel>, 256> makeRowMasks() {
    std::array<RowMasks<Pixel>, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i) t[size_t(b)].m[i] = (b & (0x80 >> i)) ? Pixel(~Pixel(0)) : 0;
    return t;
}
template <class Pixel>
constexpr std::array<RowMasks<Pixel>, 256> RowMaskTable = makeRowMasks<Pixel>();

const VgaState& vga() {
    return machine().core.vga;
}

const uint8_t* memoryAt(uint32_t linear) {
    const auto& mem = machine().memory;
    return mem.size() >= 0x100000 ? mem.data() + linear : nullptr;
}

uint32_t pack(Rgb c) {
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

bool isVesa() {
    return vga().vesaMode != 0;
}

bool phaseVisible() {
    return (frameNumber() & BlinkBit) == 0;
}

void blank(Image& out, int w, int h) {
    out.width = w;
    out.height = h;
    out.pixels.assign(size_t(w) * size_t(h), 0);
}

void sizeImage(Image& out, int w, int h) {
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * size_t(h));
}

// Eight pixels in lanes the machine handles whole whatever the optimisation level: two
// vectors of four colours, one vector of eight colours where the processor has them (Wide),
// or one word of eight palette indexes. A scan line of cells is bound by its stores: the
// wide lanes halve them.
template <class Pixel, bool Wide>
struct Lanes;
template <>
struct Lanes<uint32_t, false> {
    typedef uint32_t Lane __attribute__((vector_size(16)));
    typedef uint32_t Alias __attribute__((vector_size(16), may_alias));
    static constexpr int Count = 2;
};
template <>
struct Lanes<uint32_t, true> {
    typedef uint32_t Lane __attribute__((vector_size(32)));
    typedef uint32_t Alias __attribute__((vector_size(32), may_alias));
    static constexpr int Count = 1;
};
template <>
struct Lanes<uint8_t, false> {
    using Lane = uint64_t;
    typedef uint64_t Alias __attribute__((may_alias));
    static constexpr int Count = 1;
};
template <class Pixel, bool Wide>
using Lane = typename Lanes<Pixel, Wide>::Lane;

// One cell of a text row as its scan lines are drawn: the glyph and the colours, and for the
// ninth column whether it copies the eighth (C0h-DFh with line graphics on).
template <class Pixel, bool Wide>
struct CellLook {
    Lane<Pixel, Wide> bg;
    Lane<Pixel, Wide> diff;  // foreground ^ background
    const uint8_t* glyph;
    Pixel ninthBg, ninthDiff;  // the colours once, for the ninth column
    uint8_t ninthCopies;       // 1: the ninth pixel is the eighth's; 0: the background
};

// One cell, its scan lines top to bottom: the colours stay in registers for all of them.
template <class Pixel, bool Wide, int CellWidth>
[[gnu::always_inline]] inline void paintCell(const CellLook<Pixel, Wide>& c, int lines, int width,
                                             Pixel* dst) {
    constexpr int Count = Lanes<Pixel, Wide>::Count;
    const Lane<Pixel, Wide> bg = c.bg, diff = c.diff;
    // Unrolled in every build type, as -O3 unrolls it by itself: the loop is short enough that
    // its own counting and branching cost as much as its stores.
#pragma GCC unroll 4
    for (int line = 0; line < lines; ++line, dst += width) {
        const uint8_t bits = c.glyph[line];
        // Read as lanes, not copied: a copy of the masks through memory stalls the wide loads.
        const auto* mask = reinterpret_cast<const typename Lanes<Pixel, Wide>::Alias*>(
            RowMaskTable<Pixel>[bits].m);
        for (int k = 0; k < Count; ++k) {
            const Lane<Pixel, Wide> lane = bg ^ (diff & mask[k]);
            std::memcpy(dst + k * 8 / Count, &lane, sizeof lane);
        }
        if constexpr (CellWidth == 9) {
            // The ninth column is the background, or for C0h-DFh a copy of the eighth.
            dst[8] = Pixel(c.ninthBg ^ (c.ninthDiff & Pixel(0 - Pixel(bits & c.ninthCopies))));
        }
    }
}

// The text screen into `pixels` (80 cells wide, the mode's scan lines high), each pixel the
// colour of `palette` that its attribute's index selects.
template <class Pixel, bool Wide>
[[gnu::always_inline]] inline void paintText(const Pixel (&palette)[16], Pixel* pixels) {
    const VgaState& v = vga();
    const uint8_t* text = memoryAt(TextBase);
    const int cw = cellWidth();
    const int h = cellHeight();
    const int rows = textRows();
    const int width = Columns * cw;
    // Lines past the vertical display end are the border, black.
    const int scanLines = shownLines();
    std::fill(pixels + size_t(scanLines) * size_t(width), pixels + size_t(v.height) * size_t(width),
              Pixel(0));
    const bool blink = v.blinkEnabled;
    const bool visible = phaseVisible();
    const bool ninthRepeats = cw == 9 && v.lineGraphics;
    const uint16_t start = startAddress();
    const uint8_t* mapA = detail::characterMap(v, true);
    const uint8_t* mapB = detail::characterMap(v, false);

    CellLook<Pixel, Wide> cells[Columns];
    for (int row = 0; row < rows; ++row) {
        const int y0 = row * h;
        const int lines = std::min(h, scanLines - y0);
        for (int col = 0; col < Columns; ++col) {
            const uint32_t offset = uint32_t((start + row * Columns + col) & TextCellMask) * 2;
            const uint8_t ch = text[offset];
            const uint8_t attr = text[offset + 1];
            const int bgIndex = blink ? (attr >> 4) & 7 : attr >> 4;
            int fgIndex = attr & 15;
            if (blink && (attr & 0x80) && !visible) fgIndex = bgIndex;
            CellLook<Pixel, Wide>& c = cells[col];
            c.glyph = ((attr & 8) ? mapA : mapB) + size_t(ch) * 32;
            const Pixel bg = palette[bgIndex];
            c.ninthBg = bg;
            c.ninthDiff = Pixel(palette[fgIndex] ^ bg);
            // Each colour in every lane.
            if constexpr (sizeof(Pixel) == 1) {
                c.bg = bg * 0x0101010101010101ull;
                c.diff = c.ninthDiff * 0x0101010101010101ull;
            } else {
                c.bg = Lane<Pixel, Wide>{} + bg;
                c.diff = Lane<Pixel, Wide>{} + c.ninthDiff;
            }
            c.ninthCopies = ninthRepeats && (ch & 0xE0) == 0xC0 ? 1 : 0;
        }
        Pixel* dst = pixels + size_t(y0) * size_t(width);
        for (int col = 0; col < Columns; ++col) {
            if (cw == 9) {
                paintCell<Pixel, Wide, 9>(cells[col], lines, width, dst + col * 9);
            } else {
                paintCell<Pixel, Wide, 8>(cells[col], lines, width, dst + col * 8);
            }
        }
    }

    if (cursorVisible()) {
        const int row = cursorRow();
        const int col = cursorColumn();
        const uint32_t offset = uint32_t((start + row * Columns + col) & TextCellMask) * 2;
        const Pixel fg = palette[text[offset + 1] & 15];
        const int last = std::min({cursorEndLine(), h - 1, scanLines - 1 - row * h});
        for (int line = cursorStartLine(); line <= last; ++line) {
            Pixel* dst = pixels + size_t(row * h + line) * size_t(width) + size_t(col * cw);
            std::fill(dst, dst + cw, fg);
        }
    }
}

void paintColours(const uint32_t (&palette)[16], uint32_t* pixels) {
    paintText<uint32_t, false>(palette, pixels);
}

// The painting is inlined here, so that it is compiled for the processor with the wide lanes.
[[gnu::target("avx2")]] void paintColoursWide(const uint32_t (&palette)[16], uint32_t* pixels) {
    paintText<uint32_t, true>(palette, pixels);
}

void renderText(Image& out) {
    const int width = Columns * cellWidth();
    const int scanLines = vga().height;
    if (memoryAt(TextBase) == nullptr) return blank(out, width, scanLines);
    sizeImage(out, width, scanLines);
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = pack(textColour(i));
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        paintColoursWide(palette, out.pixels.data());
    } else {
        paintColours(palette, out.pixels.data());
    }
}

// The bytes of the graphics frame the scanout shows (the 13h frame or the VESA frame), nullptr
// for none.
const uint8_t* graphicsFrame(size_t& available) {
    available = 0;
    if (isVesa()) {
        detail::syncVesaWindow(machine());
        available = vga().vesaFrame.size();
        return vga().vesaFrame.data();
    }
    if (vga().biosMode != 0x13) return nullptr;
    const uint8_t* src = memoryAt(GraphicsBase);
    if (src != nullptr) available = 0x10000;
    return src;
}

void dacPalette(uint32_t (&palette)[256]) {
    for (int i = 0; i < 256; ++i) palette[i] = pack(dacColour(uint8_t(i)));
}

void renderGraphics(Image& out) {
    const int w = graphicsWidth();
    const int h = graphicsHeight();
    uint32_t palette[256];
    dacPalette(palette);
    size_t available = 0;
    const uint8_t* src = graphicsFrame(available);
    if (src == nullptr) return blank(out, w, h);
    sizeImage(out, w, h);
    const size_t count = std::min(available, out.pixels.size());
    uint32_t* dst = out.pixels.data();
    for (size_t i = 0; i < count; ++i) dst[i] = palette[src[i]];
    std::fill(dst + count, dst + out.pixels.size(), palette[0]);
}

}  // namespace

uint16_t mode() {
    return isVesa() ? vga().vesaMode : vga().biosMode;
}

bool isTextMode() {
    const uint8_t m = vga().biosMode;
    return !isVesa() && (m <= 0x03 || m == 0x07);
}

int shownLines() {
    const VgaState& v = vga();
    const int end = v.crtc[0x12] | (v.crtc[0x07] & 0x02) << 7 | (v.crtc[0x07] & 0x40) << 3;
    return std::min<int>(end + 1, v.height);
}

int textRows() {
    return (shownLines() + cellHeight() - 1) / cellHeight();
}

int cellHeight() {
    return (vga().crtc[0x09] & 0x1F) + 1;
}

int cellWidth() {
    return vga().nineDotCells && machine().options.charWidth != 8 ? 9 : 8;
}

uint16_t startAddress() {
    return uint16_t((vga().crtc[0x0C] << 8) | vga().crtc[0x0D]);
}

TextCell cell(int row, int column) {
    const uint8_t* text = memoryAt(TextBase);
    if (text == nullptr || row < 0 || column < 0 || column >= Columns) return {};
    const uint32_t offset = uint32_t((startAddress() + row * Columns + column) & TextCellMask) * 2;
    return {text[offset], text[offset + 1]};
}

bool blinkEnabled() {
    return vga().blinkEnabled;
}

bool blinkPhaseVisible() {
    return phaseVisible();
}

bool cursorVisible() {
    const uint8_t startReg = vga().crtc[0x0A];
    if (startReg & 0x20) return false;
    if (cursorStartLine() > cursorEndLine() || cursorStartLine() >= cellHeight()) return false;
    if (cursorRow() >= textRows()) return false;
    return phaseVisible();
}

namespace {
int cursorCell() {
    const uint16_t location = uint16_t((vga().crtc[0x0E] << 8) | vga().crtc[0x0F]);
    return (location - startAddress()) & TextCellMask;
}
}  // namespace

int cursorRow() {
    return cursorCell() / Columns;
}

int cursorColumn() {
    return cursorCell() % Columns;
}

int cursorStartLine() {
    return vga().crtc[0x0A] & 0x1F;
}

int cursorEndLine() {
    return vga().crtc[0x0B] & 0x1F;
}

const uint8_t* fontGlyph(uint8_t ch, uint8_t attr) {
    return detail::characterMap(vga(), (attr & 8) != 0) + size_t(ch) * 32;
}

Rgb textColour(int index) {
    return dacColour(uint8_t(vga().attributePalette[index & 15] & 0x3F));
}

int graphicsWidth() {
    if (isVesa()) return vga().width;
    return vga().biosMode == 0x13 ? 320 : vga().width;
}

int graphicsHeight() {
    if (isVesa()) return vga().height;
    return vga().biosMode == 0x13 ? 200 : vga().height;
}

uint8_t pixel(int x, int y) {
    const int w = graphicsWidth();
    if (x < 0 || y < 0 || x >= w || y >= graphicsHeight()) return 0;
    const size_t offset = size_t(y) * size_t(w) + size_t(x);
    if (isVesa()) {
        // Window bytes kept at A000:0000 are current there, the rest in the frame.
        const VgaState& v = vga();
        const uint8_t* window = memoryAt(GraphicsBase);
        if (window != nullptr && v.windowPointerTaken && offset >= v.windowOffset &&
            offset - v.windowOffset < 0x10000)
            return window[offset - v.windowOffset];
        return offset < v.vesaFrame.size() ? v.vesaFrame[offset] : 0;
    }
    const uint8_t* frame = memoryAt(GraphicsBase);
    return frame != nullptr && offset < 0x10000 ? frame[offset] : 0;
}

Rgb dacColour(uint8_t index) {
    const uint8_t* c = vga().dac[index];
    return {dacTo8(c[0] & 0x3F), dacTo8(c[1] & 0x3F), dacTo8(c[2] & 0x3F)};
}

void render(Image& out) {
    if (isTextMode()) {
        renderText(out);
    } else {
        renderGraphics(out);
    }
}

void renderIndexed(IndexedImage& out) {
    out.palette.clear();
    if (isTextMode()) {
        out.width = Columns * cellWidth();
        out.height = vga().height;
        out.indexes.assign(size_t(out.width) * size_t(out.height), 0);
        if (memoryAt(TextBase) == nullptr) return;
        uint8_t numbers[16];
        for (int i = 0; i < 16; ++i) {
            numbers[i] = uint8_t(i);
            out.palette.push_back(textColour(i));
        }
        paintText<uint8_t, false>(numbers, out.indexes.data());
        return;
    }
    out.width = graphicsWidth();
    out.height = graphicsHeight();
    for (int i = 0; i < 256; ++i) out.palette.push_back(dacColour(uint8_t(i)));
    out.indexes.resize(size_t(out.width) * size_t(out.height));
    size_t available = 0;
    const uint8_t* src = graphicsFrame(available);
    const size_t count = src != nullptr ? std::min(available, out.indexes.size()) : 0;
    if (count > 0) std::memcpy(out.indexes.data(), src, count);
    std::fill(out.indexes.begin() + long(count), out.indexes.end(), uint8_t(0));
}

}  // namespace pc::screen
