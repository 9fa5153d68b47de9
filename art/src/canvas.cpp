#include "art/canvas.h"

#include <algorithm>
#include <limits>

#include "art/cell_sink.h"

namespace art {

Canvas::Canvas(int32_t columns, size_t cellLimit)
    : columns_(std::clamp(columns, int32_t(1), CanvasColumnLimit)),
      rowLimit_(cellLimit / size_t(columns_)) {}

Cell* Canvas::reach(int32_t row) {
    if (row < 0) return nullptr;
    if (size_t(row) >= rowLimit_) {
        full_ = true;
        return nullptr;
    }
    if (row >= rows_) {
        const size_t needed = (size_t(row) + 1) * size_t(columns_);
        if (cells_.size() < needed) {
            // Grow by half again, so that a file costs about its cells however it is drawn.
            size_t grown = std::max(needed, cells_.size() + cells_.size() / 2);
            grown = std::min(grown, rowLimit_ * size_t(columns_));
            cells_.resize(grown);
            if (!colours_.empty()) colours_.resize(grown);
        }
        rows_ = row + 1;
    }
    return cells_.data() + size_t(row) * size_t(columns_);
}

void Canvas::draw(int32_t row, int32_t column, Cell cell) {
    if (column < 0 || column >= columns_) return;
    Cell* line = reach(row);
    if (line == nullptr) return;
    line[column] = cell;
    if (!colours_.empty()) colours_[size_t(line - cells_.data()) + size_t(column)] = {};
    drawnColumns_ = std::max(drawnColumns_, column + 1);
}

void Canvas::drawTrue(int32_t row, int32_t column, Cell cell, TrueColours colours) {
    if (column < 0 || column >= columns_) return;
    Cell* line = reach(row);
    if (line == nullptr) return;
    if (colours_.empty()) colours_.resize(cells_.size());
    line[column] = cell;
    colours_[size_t(line - cells_.data()) + size_t(column)] = colours;
    drawnColumns_ = std::max(drawnColumns_, column + 1);
}

void Canvas::drawRun(int32_t row, int32_t column, const uint8_t* chars, int32_t n, uint8_t attr) {
    if (column < 0 || n <= 0 || column + n > columns_) return;
    Cell* line = reach(row);
    if (line == nullptr) return;
    for (int32_t i = 0; i < n; ++i) line[column + i] = Cell{chars[i], attr};
    if (!colours_.empty()) {
        const auto at = colours_.begin() + (line - cells_.data()) + column;
        std::fill(at, at + n, TrueColours{});
    }
    drawnColumns_ = std::max(drawnColumns_, column + n);
}

void Canvas::erase(int32_t row, int32_t from, Cell blank) {
    if (from < 0 || from >= columns_) return;
    Cell* line = reach(row);
    if (line == nullptr) return;
    std::fill(line + from, line + columns_, blank);
    if (!colours_.empty()) {
        const size_t at = size_t(line - cells_.data());
        std::fill(colours_.begin() + ptrdiff_t(at + size_t(from)),
                  colours_.begin() + ptrdiff_t(at + size_t(columns_)), TrueColours{});
    }
}

void Canvas::clear() {
    const ptrdiff_t used = ptrdiff_t(size_t(rows_) * size_t(columns_));
    std::fill(cells_.begin(), cells_.begin() + used, Cell{});
    if (!colours_.empty()) std::fill(colours_.begin(), colours_.begin() + used, TrueColours{});
    rows_ = 0;
    drawnColumns_ = 0;
}

// Under the rules that keep a column past the width, its cell lands on the rows below, as the
// viewer's page holds cell row * width + column.
void CanvasSink::put(int32_t row, int32_t column, Cell cell) {
    const int32_t width = canvas_.columns();
    if (column < width) {
        canvas_.draw(row, column, cell);
        return;
    }
    const int64_t at = int64_t(row) * width + column;
    const int64_t r = at / width;
    if (r > std::numeric_limits<int32_t>::max()) return;
    canvas_.draw(int32_t(r), int32_t(at % width), cell);
}

}  // namespace art
