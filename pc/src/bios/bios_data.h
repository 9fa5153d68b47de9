// The BIOS data area at 0040:0000, read and written by its offsets. It lies in conventional
// memory, never in video memory or a VESA window: its bytes are reached directly, without the
// checks of the memory calls.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine.h"
#include "pc/memory.h"

namespace pc::detail {

inline uint8_t* biosData(uint16_t off) {
    return machine().memory.data() + FarPtr{BiosDataSegment, off}.linear();
}

inline uint8_t bda8(uint16_t off) {
    return *biosData(off);
}
inline void setBda8(uint16_t off, uint8_t v) {
    *biosData(off) = v;
}
inline uint16_t bda16(uint16_t off) {
    const uint8_t* p = biosData(off);
    return uint16_t(p[0] | p[1] << 8);
}
inline void setBda16(uint16_t off, uint16_t v) {
    uint8_t* p = biosData(off);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace pc::detail
