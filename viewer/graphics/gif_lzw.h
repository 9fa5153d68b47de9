// The LZW decoder of GIF image data: it reads the data sub-blocks from gifSource and hands out
// the pixels its codes stand for, as many as the caller asks for at a time. Where they go
// (rows, interlacing) is the picture code's business.
#pragma once

#include <cstdint>

#include "graphics/gif_data.h"

constexpr uint16_t LzwTableSize = 4096;

// The decoder's counters between two calls of lzwPixels; its tables live beside its code.
struct LzwDecoder {
    uint16_t minCodeSize;
    uint16_t clearCode;
    uint16_t nextCode;  // the first code not yet in the table
    uint16_t codeSize;  // bits per code
    uint16_t sizeLimit;
    int16_t previousCode;  // -1 for none
    // Bits not yet taken, least significant first, and the current data sub-block.
    uint64_t bits;
    uint16_t bitCount;
    uint16_t blockLength;
    uint16_t blockPosition;
    // The rest of a string that did not fit the last call, held in the pixel stack.
    const uint8_t* pending;
    uint16_t pendingCount;
    bool finished;     // the end code, or a fault: no pixels follow
    GifResult result;  // why the pixels ended: GifOk at the end code
};

extern LzwDecoder lzwDecoder;

// Sets the decoder up for image data of this minimum code size; false outside 2..8.
bool startLzw(uint16_t minCodeSize);
// Writes up to n pixels to dst; fewer only when the pixels have ended, lzwDecoder.result says
// why.
uint32_t lzwPixels(uint8_t* dst, uint32_t n);
