// The tree's one PNG writer: indexed pictures at the smallest bit depth that holds their
// palette, truecolour pictures, and animated PNGs (APNG). libspng writes the signature and the
// chunks before the image data; the image data is compressed by libdeflate, a frame at a
// time (a large frame in bands by zlib on several threads, when the caller lets it), or for
// frames too large to hold streamed through zlib a row at a time. Rows are asked
// for one at a time, and the encoded bytes go straight to the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/host/colours.h"

namespace png {

using pc::Rgb;

// PNG allows no larger width or height.
constexpr uint32_t MaxDimension = 0x7FFFFFFF;

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    // 1 to 256 colours: an indexed picture, rows of one palette index a pixel. Empty: a
    // truecolour picture, rows of red, green and blue bytes.
    std::vector<Rgb> palette;
    // More than one: an animated PNG that plays for ever, each frame shown for
    // delayNumerator / delayDenominator seconds. The first frame is the still picture that
    // programs without APNG show.
    uint32_t frames = 1;
    uint16_t delayNumerator = 0;
    uint16_t delayDenominator = 1;
    // Pixels of this colour are fully transparent (a tRNS chunk), when set.
    bool hasTransparent = false;
    Rgb transparent;
};

// Fills row `row` of frame `frame` into `out` (width bytes, or 3 * width for truecolour).
using RowSource = std::function<void(uint32_t frame, uint32_t row, uint8_t* out)>;
// Takes encoded bytes; gives false when they cannot be written.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// The bits a pixel of an indexed picture of `colours` colours takes: 1, 2, 4 or 8.
int bitDepthFor(size_t colours);

// A frame whose rows take more bytes than this is streamed rather than held whole.
constexpr size_t WholeFrameLimit = size_t(64) << 20;

// Lets a large frame be drawn and compressed by several threads at once, in bands of rows.
struct Spread {
    // Takes up to `most` threads to work on a frame besides this one, as the frame starts;
    // they are handed back through giveThreads when it is done. Three or more let a frame of
    // a few megabytes go in bands, sooner but at more processor time in all (zlib, each band
    // primed with the window before it).
    std::function<unsigned(unsigned most)> takeThreads;
    std::function<void(unsigned)> giveThreads;
    // A source of the same rows as the writer's, independent of it and of every other: one
    // for each band's thread. Without it the rows are drawn on this thread first.
    std::function<RowSource()> rowSource;
};

// Encodes `picture`; gives false with a reason when the picture is out of PNG's bounds, the
// encoder fails or the sink refuses bytes (the reason is then empty: the sink knows why).
bool writePng(const Picture& picture, const RowSource& rows, const ByteSink& sink,
              std::string& error, size_t wholeFrameLimit = WholeFrameLimit,
              const Spread& spread = {});

}  // namespace png
