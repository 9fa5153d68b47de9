// A canvas of character cells as a text-mode VGA holds them: a fixed width and as many rows as
// the art draws. The readers of art files draw into it; the exporter turns it into pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "art/colours.h"

namespace art {

struct Cell {
    uint8_t ch = 0;
    uint8_t attr = 0;  // background * 16 + foreground; a cell nothing wrote is a black blank
    friend constexpr bool operator==(Cell, Cell) = default;
};

// The most cells a canvas holds (two bytes each): beyond it the art is refused as too large.
constexpr size_t CanvasCellLimit = size_t(1) << 22;
constexpr int32_t CanvasColumnLimit = 65535;  // SAUCE's width field holds no more

class Canvas {
  public:
    // `columns` from 1 to CanvasColumnLimit; as many rows as `cellLimit` cells hold (none when
    // one row is wider).
    explicit Canvas(int32_t columns, size_t cellLimit = CanvasCellLimit);

    int32_t columns() const { return columns_; }
    // One more than the lowest row that holds a written cell.
    int32_t rows() const { return rows_; }
    // One more than the rightmost column a character was drawn in (erasing does not count).
    int32_t drawnColumns() const { return drawnColumns_; }
    // A write went past the cell limit and was dropped: the art is too large.
    bool full() const { return full_; }

    // A character at row and column; a column past the width or a row past the limit is
    // dropped (and a row past the limit makes the canvas full).
    void draw(int32_t row, int32_t column, Cell cell);
    // `n` characters in one attribute from `column` on, all within the row.
    void drawRun(int32_t row, int32_t column, const uint8_t* chars, int32_t n, uint8_t attr);
    // The same with colours of its own; `cell.attr` is kept for what knows only attributes.
    void drawTrue(int32_t row, int32_t column, Cell cell, TrueColours colours);
    // Cells `from` to the end of the row become `blank`.
    void erase(int32_t row, int32_t from, Cell blank);
    // Back to no rows at all.
    void clear();

    Cell at(int32_t row, int32_t column) const {
        return cells_[size_t(row) * size_t(columns_) + size_t(column)];
    }
    // The `columns()` cells of a row below rows().
    const Cell* row(int32_t r) const { return cells_.data() + size_t(r) * size_t(columns_); }

    // Whether some cell was drawn with colours of its own (the layer is kept from then on).
    bool hasTrueColours() const { return !colours_.empty(); }
    // The own colours of the `columns()` cells of a row below rows(); nullptr without any.
    const TrueColours* colourRow(int32_t r) const {
        return colours_.empty() ? nullptr : colours_.data() + size_t(r) * size_t(columns_);
    }

  private:
    Cell* reach(int32_t row);

    int32_t columns_;
    size_t rowLimit_;
    int32_t rows_ = 0;
    int32_t drawnColumns_ = 0;
    bool full_ = false;
    std::vector<Cell> cells_;
    std::vector<TrueColours> colours_;  // empty, or as long as cells_
};

}  // namespace art
