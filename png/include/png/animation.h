// Animated PNGs whose frames each cover a rectangle of the picture and show for a time of
// their own: a played piece, where most frames change a few rows. Indexed pixels over one
// palette, the frames drawn over what the one before left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png/writer.h"

namespace png {

struct AnimationFrame {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Shown for delayNumerator / delayDenominator seconds.
    uint16_t delayNumerator = 0;
    uint16_t delayDenominator = 1000;
    std::vector<uint8_t> pixels;  // width * height palette indices, row by row
};

struct Animation {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgb> palette;  // 1 to 256 colours
    // The first covers the whole picture: it is the still picture of programs without APNG.
    std::vector<AnimationFrame> frames;
};

// Encodes `animation`, played for ever; gives false with a reason (empty when the sink refused
// bytes: it knows why).
bool writeAnimation(const Animation& animation, const ByteSink& sink, std::string& error);

}  // namespace png
