// The LZW decoder of GIF image data. It works in fixed tables of its own and writes each string
// straight into the caller's pixels when it fits there, from its last pixel back.
#include "graphics/gif_lzw.h"

#include <cstring>

LzwDecoder lzwDecoder;

namespace {

constexpr uint16_t MaxCodeSize = 12;

// The decoder's tables, set up afresh for every image; each is an array of its own so that
// nothing can run from one into the next unnoticed.
uint16_t prefixTable[LzwTableSize];  // for a code of C + 2 or more: its string less the last pixel
uint8_t suffixTable[LzwTableSize];   // ... and that last pixel
uint16_t lengthTable[LzwTableSize];  // pixels in the string of each code
uint8_t pixelStack[LzwTableSize];    // one string, built from its end
uint8_t blockBuffer[255];            // the current data sub-block

constexpr uint16_t CodeMasks[16] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F,
                                    0x00FF, 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF};

void resetCodes(LzwDecoder& d) {
    d.codeSize = uint16_t(d.minCodeSize + 1);
    d.sizeLimit = uint16_t(1u << d.codeSize);
    d.nextCode = uint16_t(d.clearCode + 2);
    d.previousCode = -1;
    d.firstPixel = -1;
}

}  // namespace

bool startLzw(uint16_t minCodeSize) {
    if (minCodeSize < 2 || minCodeSize > 8) return false;
    LzwDecoder& d = lzwDecoder;
    d = LzwDecoder{};
    d.minCodeSize = minCodeSize;
    d.clearCode = uint16_t(1u << minCodeSize);
    resetCodes(d);
    d.result = GifOk;
    for (uint16_t root = 0; root < d.clearCode; ++root) lengthTable[root] = 1;
    return true;
}

uint32_t lzwPixels(uint8_t* dst, uint32_t n) {
    // Worked on in a copy, which the compiler keeps in registers, and written back at the end.
    LzwDecoder d = lzwDecoder;
    uint32_t done = 0;
    if (d.pendingCount != 0) {
        uint32_t take = d.pendingCount < n ? d.pendingCount : n;
        std::memcpy(dst, d.pending, take);
        d.pending += take;
        d.pendingCount = uint16_t(d.pendingCount - take);
        done = take;
    }

    const uint16_t clearCode = d.clearCode;
    const uint16_t endCode = uint16_t(clearCode + 1);
    uint8_t* const stackEnd = pixelStack + LzwTableSize;
    while (done < n && !d.finished) {
        if (d.bitCount < d.codeSize && d.blockLength - d.blockPosition >= 2) {
            // Two bytes at once while the block has them; never more than the block holds.
            d.bits |= uint32_t(blockBuffer[d.blockPosition] | blockBuffer[d.blockPosition + 1] << 8)
                      << d.bitCount;
            d.blockPosition = uint16_t(d.blockPosition + 2);
            d.bitCount = uint16_t(d.bitCount + 16);
        }
        while (d.bitCount < d.codeSize) {
            if (d.blockPosition == d.blockLength) {
                // The next sub-block is read only when a code needs its bits.
                int size = sourceByte(gifSource);
                if (size <= 0 ||
                    sourceRead(gifSource, blockBuffer, uint32_t(size)) < uint32_t(size)) {
                    d.finished = true;
                    d.result = GifUnexpectedEnd;
                    break;
                }
                d.blockLength = uint16_t(size);
                d.blockPosition = 0;
            }
            d.bits |= uint32_t(blockBuffer[d.blockPosition++]) << d.bitCount;
            d.bitCount = uint16_t(d.bitCount + 8);
        }
        if (d.finished) break;
        const uint16_t code = uint16_t(d.bits & CodeMasks[d.codeSize]);
        d.bits >>= d.codeSize;
        d.bitCount = uint16_t(d.bitCount - d.codeSize);

        if (code == endCode || code > d.nextCode) {
            d.finished = true;
            d.result = code == endCode ? GifOk : GifBadLzwCode;
            break;
        }
        if (code == clearCode) {
            resetCodes(d);
            continue;
        }

        uint16_t c = code;
        uint16_t length;
        const bool notYetInTable = code == d.nextCode;
        if (notYetInTable) {
            if (d.previousCode < 0) {
                d.finished = true;
                d.result = GifBadFirstCode;
                break;
            }
            c = uint16_t(d.previousCode);
            length = uint16_t(lengthTable[c] + 1);
        } else {
            length = lengthTable[c];
        }

        // The string is written from its end: in place when it fits, else into the pixel stack.
        // Every table entry's prefix is an older code than the entry itself, so a chain is at
        // most 4092 pixels long and the stack cannot overflow.
        const bool fits = length <= n - done;
        uint8_t* const first = fits ? dst + done : stackEnd - length;
        uint8_t* p = first + length - 1;
        if (notYetInTable) *p-- = uint8_t(d.firstPixel);
        while (c >= clearCode) {
            *p-- = suffixTable[c];
            c = prefixTable[c];
        }
        *p = uint8_t(c);
        if (fits) {
            done += length;
        } else {
            const uint32_t take = n - done;
            std::memcpy(dst + done, first, take);
            d.pending = first + take;
            d.pendingCount = uint16_t(length - take);
            done = n;
        }
        d.firstPixel = int16_t(c);

        if (d.nextCode < LzwTableSize && d.previousCode >= 0) {
            prefixTable[d.nextCode] = uint16_t(d.previousCode);
            suffixTable[d.nextCode] = uint8_t(d.firstPixel);
            lengthTable[d.nextCode] = uint16_t(lengthTable[d.previousCode] + 1);
            ++d.nextCode;
            if (d.nextCode >= d.sizeLimit && d.codeSize < MaxCodeSize) {
                ++d.codeSize;
                d.sizeLimit = uint16_t(d.sizeLimit << 1);
            }
        }
        d.previousCode = int16_t(code);
    }
    lzwDecoder = d;
    return done;
}
