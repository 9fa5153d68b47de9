// Text screen primitives. Every cell write goes straight into the colour text memory; block
// moves use the platform's far copies. Coordinates outside the 32 KB of text memory are dropped
// rather than written past it.
#include "textui/screen.h"

#include <algorithm>

#include "base/menu_set.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace {

constexpr uint32_t TextMemoryBytes = 0x8000;
constexpr int Columns = 80;
constexpr int RowBytes = Columns * 2;
constexpr int TextMemoryRows = TextMemoryBytes / RowBytes;

// The window save area: one full page and the rectangle saved in it (inclusive).
struct WindowSave {
    uint8_t cells[4000];
    int left, top, right, bottom;
};
WindowSave windowSave;

uint8_t* textMemory() {
    return pc::farPtr(pc::TextSegment, 0);
}

bool cellInside(int column, int row) {
    return column >= 0 && column < Columns && row >= 0 && row < TextMemoryRows;
}

void writeCell(int column, int row, uint8_t ch, Attr attr) {
    if (!cellInside(column, row)) return;
    uint8_t* cell = textMemory() + row * RowBytes + column * 2;
    cell[0] = ch;
    cell[1] = attr;
}

int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void setCursorShape(uint16_t shape) {
    pc::Regs r;
    r.ax = 0x0100;
    r.cx = shape;
    pc::int86(0x10, r);
}

// The columns of a row that lie on the screen, for the block copies.
bool clipRow(int left, int right, int row, int& from, int& to) {
    if (row < 0 || row >= TextMemoryRows) return false;
    from = std::max(left, 0);
    to = std::min(right, Columns);
    return from < to;
}

void setStartAddress(uint16_t start) {
    pc::outPortWord(0x3D4, uint16_t(0x0D | (start & 0xFF) << 8));
    pc::outPortWord(0x3D4, uint16_t(0x0C | (start >> 8) << 8));
}

// Moves the shown start one row a frame over 25 frames, towards page 1 or back to page 0.
void slidePage(bool down) {
    pc::disableInterrupts();
    for (int k = 1; k <= 25; ++k) {
        waitRetrace();
        setStartAddress(uint16_t(down ? 80 * k : 2000 - 80 * k));
    }
    pc::enableInterrupts();
}

}  // namespace

void putCell(uint8_t ch, int column, int row, uint8_t foreground, uint8_t background) {
    writeCell(column, row, ch, makeAttr(foreground & 0x0F, background & 0x0F));
}

void putText(const char* text, int column, int row, uint8_t foreground, uint8_t background) {
    if (column == 255) column = std::max(0, 40 - visibleLength(text) / 2);
    int x = column - 1;
    int y = row;
    bool holdPosition = false;  // the byte follows a colour code or a line break
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p) {
        if (!holdPosition && ++x >= Columns) {
            x = 0;
            ++y;
        }
        holdPosition = false;
        uint8_t c = *p;
        if (c == 1 || c == 2) {
            if (p[1] == 0) break;
            int value = hexValue(*++p);
            if (value >= 0) (c == 1 ? foreground : background) = uint8_t(value);
            holdPosition = true;
        } else if (c == 10) {
            x = 0;
            ++y;
            holdPosition = true;
        } else {
            putCell(c, x, y, foreground, background);
        }
    }
}

void putAttrCell(uint8_t ch, int column, int row, Attr attr) {
    putCell(ch, column, row, attr & 0x0F, attr >> 4);
}

void putAttrText(const char* text, int column, int row, Attr attr) {
    putText(text, column, row, attr & 0x0F, attr >> 4);
}

int visibleLength(const char* text) {
    int length = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == 1 || *p == 2) {
            if (*++p == 0) break;
        } else {
            ++length;
        }
    }
    return length;
}

void clearScreen(Attr attr) {
    pc::farFillWords(pc::FarPtr{pc::TextSegment, 0}, uint16_t(' ' | attr << 8), 2000);
    setCursor(0, 0);
}

void setCursor(int column, int row) {
    pc::Regs r;
    r.ax = 0x0200;
    r.bx = 0;
    r.setDh(uint8_t(row));
    r.setDl(uint8_t(column));
    pc::int86(0x10, r);
}

void hideCursor() {
    setCursorShape(0x2000);
}

void showCursor() {
    setCursorShape(0x0607);
}

Key readKey() {
    pc::Regs r;
    r.ax = 0x0700;
    pc::int86(0x21, r);
    if (r.al() != 0) return {false, r.al()};
    r.ax = 0x0700;
    pc::int86(0x21, r);
    return {true, r.al()};
}

void waitKey() {
    readKey();
}

void saveRect(uint8_t* area, int left, int top, int right, int bottom) {
    int width = right - left;
    for (int row = top; row < bottom; ++row) {
        int from, to;
        if (!clipRow(left, right, row, from, to)) continue;
        pc::farRead(area + ((row - top) * width + from - left) * 2,
                    pc::FarPtr{pc::TextSegment, uint16_t(row * RowBytes + from * 2)},
                    uint32_t(to - from) * 2);
    }
}

void restoreRect(const uint8_t* area, int left, int top, int right, int bottom) {
    int width = right - left;
    for (int row = top; row < bottom; ++row) {
        int from, to;
        if (!clipRow(left, right, row, from, to)) continue;
        pc::farCopy(pc::FarPtr{pc::TextSegment, uint16_t(row * RowBytes + from * 2)},
                    area + ((row - top) * width + from - left) * 2, uint32_t(to - from) * 2);
    }
}

void copyScreenImage(const uint8_t* image, uint16_t byteOffset) {
    if (byteOffset >= TextMemoryBytes) return;
    uint32_t n = std::min<uint32_t>(4000, TextMemoryBytes - byteOffset);
    pc::farCopy(pc::FarPtr{pc::TextSegment, byteOffset}, image, n);
}

void drawFrame(int left, int top, int right, int bottom) {
    const uint8_t* ch = menuSet.frameChars;
    auto attr = [](int i) { return Attr(menuSet.frameAttrs[i] & 0xFF); };
    for (int row = top; row <= bottom; ++row)
        for (int column = left + 1; column < right; ++column)
            writeCell(column, row, ' ', menuSet.normalAttr);
    for (int column = left + 1; column < right; ++column) {
        writeCell(column, top, ch[0], attr(0));
        writeCell(column, bottom, ch[1], attr(1));
    }
    for (int row = top + 1; row < bottom; ++row) {
        writeCell(left, row, ch[2], attr(2));
        writeCell(right, row, ch[3], attr(3));
    }
    writeCell(left, top, ch[4], attr(4));
    writeCell(right, top, ch[5], attr(5));
    writeCell(left, bottom, ch[6], attr(6));
    writeCell(right, bottom, ch[7], attr(7));
}

int openWindow(int left, int top, int right, int bottom) {
    // The save area holds one page: a taller rectangle keeps only the rows that fit.
    int width = std::max(right - left + 1, 1);
    int savedBottom = std::min(bottom, top + int(sizeof windowSave.cells) / (width * 2) - 1);
    windowSave.left = left;
    windowSave.top = top;
    windowSave.right = right;
    windowSave.bottom = savedBottom;
    saveRect(windowSave.cells, left, top, right + 1, savedBottom + 1);
    drawFrame(left, top, right, bottom);
    return 0;
}

void closeWindow(int) {
    const WindowSave& w = windowSave;
    restoreRect(w.cells, w.left, w.top, w.right + 1, w.bottom + 1);
}

void messageBox(const char* text) {
    int h = visibleLength(text) / 2;
    int window = openWindow(38 - h, 11, 42 + h, 13);
    putAttrText(text, 40 - h, 12, menuSet.normalAttr);
    waitKey();
    closeWindow(window);
}

void paintBackground(int left, int top, int right, int bottom, uint8_t colour) {
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            if (cellInside(column, row)) {
                uint8_t& attr = textMemory()[row * RowBytes + column * 2 + 1];
                attr = uint8_t((attr & 0x0F) | (colour * 16));
            }
}

void paintForeground(int left, int top, int right, int bottom, uint8_t colour) {
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            if (cellInside(column, row)) {
                uint8_t& attr = textMemory()[row * RowBytes + column * 2 + 1];
                attr = uint8_t((attr & 0xF0) | (colour & 0x0F));
            }
}

volatile uint32_t retracesSeen = 0;

void waitRetrace() {
    while ((pc::inPort(0x3DA) & 0x08) == 0) {
    }
    while ((pc::inPort(0x3DA) & 0x08) != 0) {
    }
    retracesSeen = retracesSeen + 1;
}

void slideDown() {
    slidePage(true);
}

void slideUp() {
    slidePage(false);
}
