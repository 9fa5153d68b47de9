// Terminal input of any kind, split into reads at any time: the make and break codes that come
// out stay balanced (no key pressed twice or released while up), and nothing stays down once
// every key has been let go.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "terminal_keys.h"

namespace {

using namespace pc::term;

// Follows the keys the codes say are down.
struct Keys {
    std::array<bool, 512> down{};
    void check(const std::vector<uint8_t>& codes) {
        for (size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == 0xE1) {  // Pause: a sequence of its own, balanced in itself
                i += 5;
                continue;
            }
            size_t base = 0;
            if (codes[i] == 0xE0 && i + 1 < codes.size()) {
                base = 256;
                ++i;
            }
            uint8_t c = codes[i];
            if (base == 256 && (c & 0x7F) == 0x46) continue;  // Ctrl+Break
            bool& d = down[base + (c & 0x7F)];
            bool make = c < 0x80;
            if (make == d) std::abort();
            d = make;
        }
    }
    void checkAllUp() const {
        for (bool d : down) {
            if (d) std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SequenceDecoder decoder;
    KeyTracker tracker;
    Keys keys;
    std::vector<uint8_t> codes;
    int64_t now = 0;
    auto handle = [&](const SequenceDecoder::Output& out) {
        for (const KeyEvent& k : out.keys) tracker.handle(k, now, codes);
        if (out.focusLost) tracker.releaseAll(codes);
    };
    // Control bytes of the input: FF n waits n milliseconds, FE switches exact events on.
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        bool end = i == size;
        if (!end && data[i] != 0xFF && data[i] != 0xFE) continue;
        SequenceDecoder::Output out;
        decoder.feed(reinterpret_cast<const char*>(data + start), i - start, now, out);
        handle(out);
        if (!end && data[i] == 0xFE) decoder.setExactEvents(true);
        if (!end && data[i] == 0xFF && i + 1 < size) now += int64_t(data[++i]) * 1'000'000;
        SequenceDecoder::Output timed;
        decoder.flush(now, timed);
        handle(timed);
        tracker.tick(now, codes);
        keys.check(codes);
        codes.clear();
        start = i + 1;
    }
    tracker.releaseAll(codes);
    keys.check(codes);
    keys.checkAllUp();
    return 0;
}
