// Arbitrary bytes played: the first byte picks the rate, the rule set and when the user steps
// the rate or asks for the rest at once; the file's rate sequences are watched as the bytes are
// handed out. Nothing may crash, and no cell is drawn that no byte brought.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "art/playback.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Frames of the VGA on which the bytes arrive; a step or the finish at the frames the input
// chose. Past a bound the rest is asked for at once, so that every input ends quickly.
class FuzzClock final : public art::PlayClock {
  public:
    explicit FuzzClock(uint8_t choice) : choice_(choice) {}

    uint64_t frame() override { return frame_; }
    bool waitFrame() override {
        ++frame_;
        return true;
    }
    int rateSteps() override {
        if (frame_ % 7 != 3 || stepped_ == frame_) return 0;
        stepped_ = frame_;
        return (choice_ & 0x20) != 0 ? 1 : -1;
    }
    bool finishAsked() override { return frame_ >= ((choice_ & 0x40) != 0 ? 5u : 400u); }

  private:
    uint8_t choice_;
    uint64_t frame_ = 0;
    uint64_t stepped_ = UINT64_MAX;
};

// Counts the bytes the interpreter reads and the cells drawn into a screen of 80x25.
class CountingSink final : public art::CellSink {
  public:
    int32_t columns() const override { return 80; }
    int32_t lastRow() const override { return 24; }
    bool scrolls() const override { return true; }
    void lineDown(int32_t& row) override {
        if (row < 24) ++row;
    }
    void put(int32_t, int32_t, art::Cell) override { ++cells; }
    void putTrue(int32_t, int32_t, art::Cell, art::TrueColours) override { ++cells; }
    void clear() override {}
    void eraseLine(int32_t, int32_t, art::Cell) override {}
    bool stopRequested() override { return false; }

    uint64_t cells = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    const std::span<const uint8_t> file(data + 1, size - 1);
    art::SpanInput input(file);
    art::ArtFile art = art::open(input, "A.ANS");
    art.format = art::ArtFormat::Ansi;
    art.layout = art::FormatLayout{};
    art.layout.dataEnd = art.sauce.artBytes;
    const art::RuleSet set = (choice & 0x10) != 0 ? art::RuleSet::Viewer : art::RuleSet::Terminal;
    FuzzClock clock(choice);
    CountingSink sink;
    art::AnsiState state;
    art::play(art, input, set, sink, state, clock, art::PlayRates[choice % art::PlayRates.size()]);
    // A cell a byte at most: nothing is drawn that did not arrive.
    check(sink.cells <= file.size());
    return 0;
}
