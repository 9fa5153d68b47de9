// The text console of the small programs: text at the cursor in the current attribute,
// written straight into the colour text memory, with scrolling, the bell and Ctrl-Break.
#include "pc/console.h"

#include <algorithm>
#include <string>

#include "bios/bios_data.h"
#include "machine.h"
#include "pc/host/clock.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"

namespace pc::con {

namespace {

using detail::bda16;
using detail::bda8;
using detail::machine;

detail::ConsoleState& state() {
    return machine().core.console;
}

constexpr int64_t VideoByteNanos = 62;

int columns() {
    return bda16(0x004A) == 0 ? 80 : bda16(0x004A);
}
int rows() {
    return bda8(0x0084) + 1;
}

uint8_t* cell(int row, int col) {
    return farPtr(TextSegment, uint16_t(((row * columns() + col) * 2) & 0x7FFF));
}

void setCursor(int row, int col) {
    Regs r;
    r.ax = 0x0200;
    r.bx = 0;
    r.setDh(uint8_t(row));
    r.setDl(uint8_t(col));
    int86(0x10, r);
}

void scrollUp() {
    int cols = columns(), n = rows();
    for (int r = 0; r + 1 < n; ++r) {
        for (int c = 0; c < cols; ++c) {
            uint8_t* dst = cell(r, c);
            const uint8_t* src = cell(r + 1, c);
            dst[0] = src[0];
            dst[1] = src[1];
        }
    }
    for (int c = 0; c < cols; ++c) {
        uint8_t* dst = cell(n - 1, c);
        dst[0] = ' ';
        dst[1] = state().attr;
    }
}

void put(std::string_view text) {
    uint16_t pos = bda16(0x0050);
    int row = pos >> 8, col = pos & 0xFF;
    int cols = columns(), n = rows();
    if (row >= n) row = n - 1;
    for (char ch : text) {
        switch (ch) {
            case 7:
                detail::ringBell();
                continue;
            case 8:
                if (col > 0) --col;
                continue;
            case 10:
                ++row;
                break;
            case 13:
                col = 0;
                continue;
            default: {
                uint8_t* c = cell(row, col);
                c[0] = uint8_t(ch);
                c[1] = state().attr;
                if (++col >= cols) {
                    col = 0;
                    ++row;
                }
                break;
            }
        }
        if (row >= n) {
            scrollUp();
            row = n - 1;
        }
    }
    detail::callPoint(int64_t(text.size()) * 2 * VideoByteNanos);
    setCursor(row, col);
}

// Ctrl-Break was pressed: the keyboard is emptied, "^C" ends the line, the program ends.
void checkBreak() {
    if (!detail::takeBreakFlag()) return;
    detail::clearBiosKeyBuffer();
    state().hasPendingScan = false;
    put("^C\r\n");
    exitProgram(255);
}

}  // namespace

void start() {
    uint8_t mode = bda8(0x0049);
    if (mode > 0x03 && mode != 0x07) detail::setTextMode();
    uint16_t pos = bda16(0x0050);
    int row = std::min(pos >> 8, rows() - 1), col = std::min(pos & 0xFF, columns() - 1);
    state().attr = uint8_t(cell(row, col)[1] & 0x7F);
    state().hasPendingScan = false;
}

uint8_t attribute() {
    return state().attr;
}

void setAttribute(uint8_t attr) {
    state().attr = attr;
}

void write(std::string_view text) {
    checkBreak();
    put(text);
}

void writeUnsigned(uint32_t n) {
    write(std::to_string(n));
}

void writeLine(std::string_view text) {
    write(text);
    put("\r\n");
}

void clearScreen() {
    int n = rows() * columns();
    uint8_t* text = farPtr(TextSegment, 0);
    for (int i = 0; i < n && i < 0x4000; ++i) {
        text[i * 2] = ' ';
        text[i * 2 + 1] = state().attr;
    }
    detail::callPoint(int64_t(n) * 2 * VideoByteNanos);
    setCursor(0, 0);
}

void delay(uint32_t ms) {
    delayMilliseconds(ms);
}

bool keyPressed() {
    checkBreak();
    if (state().hasPendingScan) return true;
    Regs r;
    r.ax = 0x0100;
    int86(0x16, r);
    checkBreak();
    return !r.zero();
}

uint8_t readKey() {
    checkBreak();
    if (state().hasPendingScan) {
        state().hasPendingScan = false;
        return state().pendingScan;
    }
    Regs r;
    r.ax = 0x0000;
    int86(0x16, r);
    checkBreak();
    if (r.al() == 0) {
        state().pendingScan = r.ah();
        state().hasPendingScan = true;
    }
    return r.al();
}

}  // namespace pc::con
