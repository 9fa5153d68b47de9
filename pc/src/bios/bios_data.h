// The BIOS data area at 0040:0000, read and written by its offsets.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace pc::detail {

inline uint8_t bda8(uint16_t off) {
    return peekByte(FarPtr{BiosDataSegment, off});
}
inline void setBda8(uint16_t off, uint8_t v) {
    pokeByte(FarPtr{BiosDataSegment, off}, v);
}
inline uint16_t bda16(uint16_t off) {
    return peekWord(FarPtr{BiosDataSegment, off});
}
inline void setBda16(uint16_t off, uint16_t v) {
    pokeWord(FarPtr{BiosDataSegment, off}, v);
}

}  // namespace pc::detail
