// The test picture of the front-end tests: mode 13h in four quarters of blue, green, red and
// yellow (palette entries 1, 2, 4 and 14), as it stands in the frame buffer at A000:0000.
#pragma once

#include <cstdint>

#include "pc/memory.h"

inline void drawQuarters() {
    static constexpr uint8_t quarters[4] = {1, 2, 4, 14};
    uint8_t* frame = pc::farPtr(pc::GraphicsSegment, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) frame[y * 320 + x] = quarters[(y >= 100) * 2 + (x >= 160)];
}
