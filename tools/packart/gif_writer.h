// A small GIF writer: global and local colour tables, several images, interlacing, comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packart {

struct GifImage {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;        // width x height palette indices, row after row
    std::vector<uint8_t> localPalette;  // 8-bit RGB triplets; empty: use the global table
    bool interlaced = false;
};

// `globalPalette` holds up to 256 RGB triplets (padded to a power of two); empty: none.
std::vector<uint8_t> encodeGif(uint16_t screenWidth, uint16_t screenHeight,
                               const std::vector<uint8_t>& globalPalette,
                               const std::vector<GifImage>& images,
                               const std::string& comment = {});

// The LZW image data of one image (minimum code size byte, sub-blocks, terminator).
std::vector<uint8_t> encodeLzw(const std::vector<uint8_t>& indices, int minimumCodeSize);

}  // namespace packart
