// Where the cells of an art file go: the one interface of every destination, the viewer's
// screen, page buffer and overview and the exporter's canvas alike. The ANSI interpreter moves
// a cursor over it; the readers of the other formats place cells at the rows and columns of
// the art, which `art::draw` fits to it (cut at its width, scrolled on a screen, ended at its
// last row).
#pragma once

#include <cstdint>
#include <limits>

#include "art/canvas.h"

namespace art {

class CellSink {
  public:
    virtual ~CellSink() = default;

    // Destinations whose drawing pauses before every character (a screen the user watches
    // being drawn) say so here; they draw character by character, never in runs.
    static constexpr bool Pauses = false;

    // The width: ANSI rows wrap there, cells of wider art are cut there.
    virtual int32_t columns() const = 0;
    // The lowest row a cursor move down reaches.
    virtual int32_t lastRow() const { return std::numeric_limits<int32_t>::max(); }
    // Drawing ends for good once the cursor reaches this row.
    virtual int32_t rowLimit() const { return std::numeric_limits<int32_t>::max(); }
    // Whether rows below the last one scroll the destination up; otherwise they are past its end.
    virtual bool scrolls() const { return false; }
    // Whether the destination is the screen itself, where the viewer's ESC[2J and ESC[K act;
    // a page buffer keeps its cells under the viewer's rules.
    virtual bool isScreen() const { return false; }

    // One row down from `row` (a screen scrolls at its last row instead).
    virtual void lineDown(int32_t& row);

    // A character. A column at or past the width lands where the destination's own arithmetic
    // puts it (the viewer's page holds cell row * width + column); cells outside are dropped.
    virtual void put(int32_t row, int32_t column, Cell cell) = 0;
    // The row whose drawing shows a cell put at `row` and `column` (the column maybe past the
    // width, where the destination's arithmetic takes it to a later row).
    virtual int64_t rowOfCell(int32_t row, int32_t column) const {
        return int64_t(row) + column / columns();
    }
    // A cell in colours of its own; `cell.attr` holds the nearest standard ones.
    virtual void putTrue(int32_t row, int32_t column, Cell cell, TrueColours colours) = 0;
    // The fast path of text: the characters from `chars` on within the row, up to `most` of
    // them or the first byte that ends a run (see endsRun; the first is a character), in one
    // attribute; gives the count drawn. Called only with the whole run inside the width.
    virtual int32_t putRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column,
                           uint8_t attr);

    // The screen cleared (ESC[2J under the rules that erase, PCBoard's @CLS@, Avatar's ^L).
    virtual void clear() = 0;
    // Cells from `column` to the end of the row become `blank`.
    virtual void eraseLine(int32_t row, int32_t column, Cell blank) = 0;

    // Waits while the user holds the drawing (a watched screen); nothing elsewhere.
    virtual void pause() {}
    // Nothing more can be kept or is wanted (a full canvas, the user's stop): drawing ends.
    virtual bool stopRequested() = 0;
};

// Rows only grow by one a line past the destination; this keeps them far from overflow in files
// of any length.
constexpr int32_t RowCeiling = 1 << 30;

inline void stepRow(int32_t& row) {
    if (row < RowCeiling) ++row;
}

inline void CellSink::lineDown(int32_t& row) {
    stepRow(row);
}

// The bytes that end a run of characters: TAB, LF, CR, Ctrl-Z and ESC. A table, so that the
// scan of a run takes one branch a byte.
inline constexpr struct RunEnderTable {
    bool ends[256] = {};
    constexpr RunEnderTable() {
        for (uint8_t b : {9, 10, 13, 26, 27}) ends[b] = true;
    }
} RunEnders;

inline bool endsRun(uint8_t b) {
    return RunEnders.ends[b];
}

inline int32_t CellSink::putRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column,
                                uint8_t attr) {
    int32_t n = 0;
    do {
        put(row, column + n, Cell{chars[n], attr});
        ++n;
    } while (n != most && !endsRun(chars[n]));
    return n;
}

// A canvas as a destination: rows without end, the canvas's width.
class CanvasSink final : public CellSink {
  public:
    explicit CanvasSink(Canvas& canvas) : canvas_(canvas) {}

    int32_t columns() const override { return canvas_.columns(); }
    void put(int32_t row, int32_t column, Cell cell) override;
    void putTrue(int32_t row, int32_t column, Cell cell, TrueColours colours) override {
        canvas_.drawTrue(row, column, cell, colours);
    }
    int32_t putRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column,
                   uint8_t attr) override {
        int32_t n = 1;
        while (n != most && !endsRun(chars[n])) ++n;
        canvas_.drawRun(row, column, chars, n, attr);
        return n;
    }
    void clear() override { canvas_.clear(); }
    void eraseLine(int32_t row, int32_t column, Cell blank) override {
        canvas_.erase(row, column, blank);
    }
    // A full canvas ends the file: nothing more could be kept anyway.
    bool stopRequested() override { return canvas_.full(); }

  private:
    Canvas& canvas_;
};

}  // namespace art
