#include <cstdint>

#include "art/colours.h"

namespace art {

const Palette16 StandardPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x2A},
    {0x00, 0x2A, 0x00},
    {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00},
    {0x2A, 0x00, 0x2A},
    {0x2A, 0x15, 0x00},
    {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15},
    {0x15, 0x15, 0x3F},
    {0x15, 0x3F, 0x15},
    {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15},
    {0x3F, 0x15, 0x3F},
    {0x3F, 0x3F, 0x15},
    {0x3F, 0x3F, 0x3F},
}};

uint8_t nearestStandardColour(Rgb colour) {
    uint8_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint8_t i = 0; i < 16; ++i) {
        const uint8_t* c = StandardPalette.colour[i];
        const int32_t dr = int32_t(colour.r) - widen6(c[0]);
        const int32_t dg = int32_t(colour.g) - widen6(c[1]);
        const int32_t db = int32_t(colour.b) - widen6(c[2]);
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace art
