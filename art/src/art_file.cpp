#include "art/art_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "format_parts.h"

namespace art {

namespace {

// The cells of a format's reader fitted to a destination: cut at its width, scrolled up on a
// screen when they pass its last row (a jump of a screen or more clears it), past the end of
// any other destination the end of drawing; the rows holding a cell counted.
class Placement final : public detail::Cells {
  public:
    explicit Placement(CellSink& sink) : sink_(sink) {}

    int32_t rows() const { return rows_; }

    void put(int32_t row, int32_t column, Cell cell) override {
        if (place(row, column)) sink_.put(row - top_, column, cell);
    }
    void putTrue(int32_t row, int32_t column, Cell cell, TrueColours colours) override {
        if (place(row, column)) sink_.putTrue(row - top_, column, cell, colours);
    }
    void clear() override {
        sink_.clear();
        top_ = 0;
        rows_ = 0;
    }
    void eraseLine(int32_t row, int32_t column, Cell blank) override {
        column = std::max(column, 0);
        if (place(row, column)) sink_.eraseLine(row - top_, column, blank);
    }
    bool full() override {
        sink_.pause();
        return pastTheEnd_ || sink_.stopRequested();
    }

  private:
    bool place(int32_t row, int32_t column) {
        const int32_t lastRow = sink_.lastRow();
        const bool inWidth = column >= 0 && column < sink_.columns();
        if (row >= top_ && row - top_ > lastRow) {
            if (!sink_.scrolls()) {
                pastTheEnd_ = true;
                return false;
            }
            if (!inWidth) return false;
            scrollBy(row - top_ - lastRow);
        }
        if (row < top_ || !inWidth) return false;
        rows_ = std::max(rows_, row + 1);
        return true;
    }

    void scrollBy(int32_t lines) {
        const int32_t lastRow = sink_.lastRow();
        top_ += lines;
        if (lines > lastRow) {
            sink_.clear();
            return;
        }
        for (int32_t i = 0; i < lines; ++i) {
            int32_t bottom = lastRow;
            sink_.lineDown(bottom);
        }
    }

    CellSink& sink_;
    int32_t top_ = 0;  // the art's row at the destination's first
    int32_t rows_ = 0;
    bool pastTheEnd_ = false;
};

}  // namespace

ArtFile open(ByteInput& input, std::string_view name) {
    ArtFile file;
    file.sauce = readSauce(input);
    file.format = chooseFormat(file.sauce, name, input);
    if (!readLayout(input, file.sauce, file.format, file.layout, file.refusal)) return file;
    if (file.format == ArtFormat::Ansi) {
        uint8_t sample[BinarySampleBytes];
        const size_t n =
            input.read(0, sample, size_t(std::min<uint64_t>(sizeof sample, file.sauce.artBytes)));
        if (std::string why = binaryReason({sample, n}); !why.empty())
            file.refusal = "not text art: " + why;
    }
    return file;
}

void readInWidth(ArtFile& file, int32_t columns) {
    if (columns > 0 && file.format == ArtFormat::Bin)
        file.layout.columns = std::min(columns, CanvasColumnLimit);
}

int32_t drawingColumns(const ArtFile& file, RuleSet set, int32_t columns) {
    if (columns > 0) return std::min(columns, CanvasColumnLimit);
    if (set == RuleSet::Viewer) return StandardColumns;
    return std::min(file.layout.columns, CanvasColumnLimit);
}

int32_t pictureColumns(const ArtFile& file, const Canvas& canvas, int32_t columns) {
    if (file.format != ArtFormat::Ansi || columns > 0 || canvas.drawnColumns() > StandardColumns)
        return canvas.columns();
    return std::min(canvas.columns(), StandardColumns);
}

namespace detail {

void startSource(InputSource& source, ByteInput& input, uint64_t size) {
    source.input = &input;
    source.next = 0;
    source.stop = std::min(size, input.size());
    source.at = source.end = source.chunk;
}

bool refillSource(InputSource& source) {
    if (source.next >= source.stop) return false;
    const size_t want = size_t(std::min<uint64_t>(sizeof source.chunk, source.stop - source.next));
    if (const std::span<const uint8_t> bytes = source.input->inMemory(); !bytes.empty()) {
        source.at = bytes.data() + source.next;
        source.end = source.at + want;
        source.next += want;
        return true;
    }
    const size_t got = source.input->read(source.next, source.chunk, want);
    if (got == 0) {
        source.stop = source.next;  // a read error ends the file
        return false;
    }
    source.next += got;
    source.at = source.chunk;
    source.end = source.chunk + got;
    return true;
}

Drawn drawFormat(const ArtFile& file, ByteInput& input, CellSink& sink) {
    Placement placed(sink);
    Drawn drawn;
    drawn.note = decodeCells(input, file.layout, placed);
    drawn.rows = placed.rows();
    return drawn;
}

}  // namespace detail

}  // namespace art
