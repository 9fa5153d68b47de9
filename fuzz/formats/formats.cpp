// Arbitrary bytes as a file of every format besides ANSI: the layout must lie inside the file,
// and the cells a reader hands on must lie inside the layout's width and below the sink's
// limit, whatever the bytes say. The seeds are the recipes of the reader tests.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "art/art_file.h"

namespace {

// Small enough that every input decodes quickly: the shared corpus's files among the seeds
// ran at some 450 inputs a second with 200 rows, each row after the first few taking the same
// paths again.
constexpr int32_t FuzzRows = 25;

void check(bool ok) {
    if (!ok) std::abort();
}

// Checks every cell against the layout's width (its own is wider, so that nothing is cut before
// the check) and ends drawing at FuzzRows.
class CheckingSink final : public art::CellSink {
  public:
    explicit CheckingSink(int32_t columns) : columns_(columns) {}
    int32_t columns() const override { return art::CanvasColumnLimit + 1; }
    int32_t lastRow() const override { return FuzzRows - 1; }
    void put(int32_t row, int32_t column, art::Cell) override { at(row, column); }
    void putTrue(int32_t row, int32_t column, art::Cell, art::TrueColours c) override {
        at(row, column);
        check(c.fg >> 24 == 1 && c.bg >> 24 == 1);
    }
    void clear() override {}
    void eraseLine(int32_t row, int32_t column, art::Cell) override { at(row, column); }
    bool stopRequested() override { return false; }

  private:
    void at(int32_t row, int32_t column) const {
        check(row >= 0 && row < FuzzRows && column >= 0 && column < columns_);
    }
    int32_t columns_;
};

constexpr art::ArtFormat Formats[] = {art::ArtFormat::Bin,     art::ArtFormat::XBin,
                                      art::ArtFormat::ArtWorx, art::ArtFormat::IceDraw,
                                      art::ArtFormat::Tundra,  art::ArtFormat::PcBoard,
                                      art::ArtFormat::Avatar};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    art::SpanInput input(std::span<const uint8_t>(data, size));
    const art::Sauce sauce = art::readSauce(input);
    check(sauce.artBytes <= size);
    art::chooseFormat(sauce, "FILE.XB", input);
    for (art::ArtFormat format : Formats) {
        art::ArtFile file;
        file.sauce = sauce;
        file.format = format;
        art::FormatLayout& layout = file.layout;
        std::string error;
        if (!art::readLayout(input, sauce, format, layout, error)) {
            check(!error.empty());
            continue;
        }
        check(layout.columns >= 1 && layout.columns <= 65535);
        check(layout.dataAt <= layout.dataEnd && layout.dataEnd <= sauce.artBytes);
        check(layout.fontAt + art::fontBytes(layout) <= sauce.artBytes);
        check(layout.glyphCount == 0 || (layout.fontHeight >= 1 && layout.fontHeight <= 32));
        CheckingSink sink(layout.columns);
        art::draw(file, input, art::RuleSet::Terminal, sink);
    }
    return 0;
}
