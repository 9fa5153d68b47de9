// The text view's three destinations of art files: the text screen, the page buffer as cells and
// the page buffer as overview pixels. Every destination checks each write against its own
// bounds, so no sequence and no file can put a cell outside the screen rows or the page buffer.
#pragma once

// The page buffer's writes are defined here, where the interpreter's loop can take them inline.

#include <algorithm>
#include <cstdint>

#include "art/cell_sink.h"
#include "textart/overview.h"
#include "textart/render.h"

// What the three share: the page's 80 columns and 409 rows, the Stop bit of the view's keyboard
// handler, and colours of 24 bits as slots of the palette.
class ViewDestination : public art::CellSink {
  public:
    int32_t columns() const final { return PageColumns; }
    int32_t rowLimit() const final { return PageRows; }
    bool stopRequested() final;
    void putTrue(int32_t row, int32_t column, art::Cell cell, art::TrueColours colours) final;
};

// Onto the text screen of its rows (25, 50, or what a file's font gives), which scrolls up at its
// last row; the drawing pauses while Enter or Space is held.
class ScreenDestination final : public ViewDestination {
  public:
    static constexpr bool Pauses = true;

    explicit ScreenDestination(int32_t height) : height_(height) {}

    int32_t lastRow() const override { return height_ - 1; }
    bool scrolls() const override { return true; }
    bool isScreen() const override { return true; }
    void lineDown(int32_t& row) override;
    void put(int32_t row, int32_t column, art::Cell cell) override;
    void clear() override;
    void eraseLine(int32_t row, int32_t column, art::Cell blank) override;
    void pause() override;

  private:
    int32_t height_;
};

// What the two page buffer destinations share: the page's last row, clearing that empties it and
// erasing that puts blanks.
class PageBufferDestination : public ViewDestination {
  public:
    explicit PageBufferDestination(uint8_t* page) : page_(page) {}

    int32_t lastRow() const final { return PageRows - 1; }
    void clear() final;
    void eraseLine(int32_t row, int32_t column, art::Cell blank) final;

  protected:
    uint8_t* page_;
};

// Into the page buffer as character and attribute pairs.
class PageDestination final : public PageBufferDestination {
  public:
    using PageBufferDestination::PageBufferDestination;

    void put(int32_t row, int32_t column, art::Cell cell) override;
    int32_t putRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column,
                   uint8_t attr) override;
};

// Into the page buffer as two pixels a cell: the top one at row * 160 + column, the bottom one
// 80 bytes further.
class OverviewDestination final : public PageBufferDestination {
  public:
    // `foregroundMask` is 7 where attribute bit 3 picks a font bank rather than a brighter colour.
    OverviewDestination(uint8_t* page, uint8_t foregroundMask)
        : PageBufferDestination(page), foregroundMask_(foregroundMask) {}

    // The text row of the cell's lower pixel: a column past 79 moves its pixels down by one
    // pixel row for every 80, not by one text row. A cell whose pixels fall past the page has no
    // row.
    int64_t rowOfCell(int32_t row, int32_t column) const override {
        const int64_t top = int64_t(row) * 160 + column;
        if (top >= int64_t(PageBufferBytes)) return PageRows;
        return std::min<int64_t>((top / PageColumns + 1) / 2, PageRows - 1);
    }
    void put(int32_t row, int32_t column, art::Cell cell) override;
    int32_t putRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column,
                   uint8_t attr) override;

  private:
    // The run drawn again where it has a shape not yet met in its attribute, that shape's pixels
    // worked out where it first occurs: palette entries are given out in the order the
    // combinations occur.
    void drawLearning(const uint8_t* chars, int32_t n, uint8_t* top, uint8_t attr);
    void store(int32_t offset, uint8_t index) const {
        if (offset < int32_t(PageBufferBytes)) page_[offset] = index;
    }

    uint8_t foregroundMask_;
    // The pixels of each shape in each pair of colours (the attribute), the top one in the low
    // byte, as they are worked out; `known` has a bit for each shape of a pair. Palette entries
    // are still given out in the order the combinations first occur.
    uint8_t known_[256] = {};
    uint16_t pixels_[256][8] = {};
};

inline void PageDestination::put(int32_t row, int32_t column, art::Cell cell) {
    if (row >= PageRows) return;
    const int32_t at = row * PageColumns + column;
    if (at >= PageRows * PageColumns) return;
    uint8_t* p = page_ + at * 2;
    p[0] = cell.ch;
    p[1] = cell.attr;
}

inline int32_t PageDestination::putRun(const uint8_t* chars, int32_t most, int32_t row,
                                       int32_t column, uint8_t attr) {
    uint8_t* p = page_ + (row * PageColumns + column) * 2;
    int32_t n = 0;
    do {
        p[2 * n] = chars[n];
        p[2 * n + 1] = attr;
        ++n;
    } while (n != most && !art::endsRun(chars[n]));
    return n;
}

inline void OverviewDestination::put(int32_t row, int32_t column, art::Cell cell) {
    if (row >= PageRows) return;
    const uint16_t both = overviewPixels(
        overviewShapes[cell.ch], uint8_t(cell.attr & foregroundMask_), uint8_t(cell.attr >> 4));
    const int32_t offset = row * 160 + column;
    store(offset, uint8_t(both));
    store(offset + PageColumns, uint8_t(both >> 8));
}

inline int32_t OverviewDestination::putRun(const uint8_t* chars, int32_t most, int32_t row,
                                           int32_t column, uint8_t attr) {
    const uint16_t* const cached = pixels_[attr];
    uint8_t* const top = page_ + row * 160 + column;
    // The run drawn in the pixels known of its attribute, the shapes it has noted on the way.
    uint32_t shapes = 0;
    int32_t n = 0;
    do {
        const uint8_t shape = overviewShapes[chars[n]];
        shapes |= 1u << shape;
        const uint16_t both = cached[shape];
        top[n] = uint8_t(both);
        top[n + PageColumns] = uint8_t(both >> 8);
        ++n;
    } while (n != most && !art::endsRun(chars[n]));
    if ((shapes & ~uint32_t(known_[attr])) != 0) drawLearning(chars, n, top, attr);
    return n;
}
