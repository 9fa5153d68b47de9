#include <cstddef>
#include <cstdint>

#include "art/colours.h"

namespace art {

const Palette16 StandardPalette = [] {
    Palette16 p;
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            p.colour[i][k] = pc::TextColours6[std::size_t(i)][std::size_t(k)];
    return p;
}();

uint8_t nearestStandardColour(Rgb colour) {
    uint8_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint8_t i = 0; i < 16; ++i) {
        const uint8_t* c = StandardPalette.colour[i];
        const int32_t dr = int32_t(colour.r) - pc::dacTo8(c[0]);
        const int32_t dg = int32_t(colour.g) - pc::dacTo8(c[1]);
        const int32_t db = int32_t(colour.b) - pc::dacTo8(c[2]);
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace art
