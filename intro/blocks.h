// The intro's packed data blocks, generated at build time from the art sources.
#pragma once

#include <cstdint>
#include <span>

extern const uint8_t paletteBlock[];
extern const uint32_t paletteBlockSize;
extern const uint8_t rampSetBlock[];
extern const uint32_t rampSetBlockSize;
extern const uint8_t pictureBlock[];
extern const uint32_t pictureBlockSize;

inline std::span<const uint8_t> paletteData() {
    return {paletteBlock, paletteBlockSize};
}
inline std::span<const uint8_t> rampSetData() {
    return {rampSetBlock, rampSetBlockSize};
}
inline std::span<const uint8_t> pictureData() {
    return {pictureBlock, pictureBlockSize};
}
