#include "textart/destinations.h"

#include <algorithm>
#include <cstring>

#include "base/attr.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "textart/colour_slots.h"
#include "textart/overview.h"
#include "textart/view_keys.h"
#include "textui/screen.h"

namespace {

constexpr int32_t LastColumn = PageColumns - 1;
constexpr uint16_t Blank07 = 0x0720;

uint16_t cellWord(art::Cell cell) {
    return uint16_t(cell.ch | cell.attr << 8);
}

}  // namespace

bool ViewDestination::stopRequested() {
    return (keyState & KeyStop) != 0;
}

void ViewDestination::putTrue(int32_t row, int32_t column, art::Cell cell, art::TrueColours c) {
    const uint8_t fg = c.fg != 0 ? colourSlot(c.fg) : uint8_t(cell.attr & 15);
    const uint8_t bg = c.bg != 0 ? colourSlot(c.bg) : uint8_t(cell.attr >> 4);
    put(row, column, art::Cell{cell.ch, makeAttr(fg, bg)});
}

void ScreenDestination::lineDown(int32_t& row) {
    art::stepRow(row);
    if (row < height_) return;
    row = height_ - 1;
    waitRetrace();
    pc::farMove(pc::FarPtr{pc::TextSegment, 0}, pc::FarPtr{pc::TextSegment, 160},
                uint32_t(height_ - 1) * 160);
    pc::farFillWords(pc::FarPtr{pc::TextSegment, uint16_t((height_ - 1) * 160)}, Blank07,
                     PageColumns);
}

void ScreenDestination::put(int32_t row, int32_t column, art::Cell cell) {
    if (row >= height_) return;
    const int32_t at = row * PageColumns + column;  // a column past 79 spills onto the next row
    if (at >= height_ * PageColumns) return;
    putCell(cell.ch, at % PageColumns, at / PageColumns, uint8_t(cell.attr & 15),
            uint8_t(cell.attr >> 4));
}

void ScreenDestination::clear() {
    clearScreen(0x07);
    if (height_ > 25)
        pc::farFillWords(pc::FarPtr{pc::TextSegment, 4000}, Blank07,
                         uint32_t(height_ - 25) * PageColumns);
}

void ScreenDestination::eraseLine(int32_t row, int32_t column, art::Cell blank) {
    if (row >= height_ || column > LastColumn) return;
    pc::farFillWords(pc::FarPtr{pc::TextSegment, uint16_t(row * 160 + column * 2)}, cellWord(blank),
                     uint32_t(PageColumns - column));
}

void ScreenDestination::pause() {
    while (pauseHeld != 0) pc::halt();
}

void PageBufferDestination::clear() {
    std::memset(page_, 0, PageBufferBytes);
}

void PageBufferDestination::eraseLine(int32_t row, int32_t column, art::Cell blank) {
    for (int32_t c = std::max(column, 0); c < PageColumns; ++c) put(row, c, blank);
}

void OverviewDestination::drawLearning(const uint8_t* chars, int32_t n, uint8_t* top,
                                       uint8_t attr) {
    uint16_t* const cached = pixels_[attr];
    const uint8_t fg = uint8_t(attr & foregroundMask_);
    const uint8_t bg = uint8_t(attr >> 4);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t shape = overviewShapes[chars[i]];
        if ((known_[attr] >> shape & 1) == 0) {
            cached[shape] = overviewPixels(shape, fg, bg);
            known_[attr] = uint8_t(known_[attr] | 1u << shape);
        }
        top[i] = uint8_t(cached[shape]);
        top[i + PageColumns] = uint8_t(cached[shape] >> 8);
    }
}
