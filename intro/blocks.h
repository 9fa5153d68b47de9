// The intro's packed data blocks, generated at build time from the art sources.
#pragma once

#include <cstdint>
#include <span>

extern const uint8_t PaletteBlock[];
extern const uint32_t PaletteBlockSize;
extern const uint8_t RampSetBlock[];
extern const uint32_t RampSetBlockSize;
extern const uint8_t PictureBlock[];
extern const uint32_t PictureBlockSize;

inline std::span<const uint8_t> paletteData() {
    return {PaletteBlock, PaletteBlockSize};
}
inline std::span<const uint8_t> rampSetData() {
    return {RampSetBlock, RampSetBlockSize};
}
inline std::span<const uint8_t> pictureData() {
    return {PictureBlock, PictureBlockSize};
}
