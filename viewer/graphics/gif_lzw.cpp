// The LZW decoder of GIF image data. It works in fixed tables of its own, keeps one row of the
// picture and hands every finished row on as soon as its last pixel is known.
#include <cstring>

#include "graphics/gif.h"

namespace {

constexpr uint16_t TableSize = 4096;
constexpr uint16_t RowBufferSize = 1280;  // the widest image any mode holds
constexpr uint16_t MaxCodeSize = 12;

// The decoder's tables, set up afresh for every image; each is an array of its own so that
// nothing can run from one into the next unnoticed. Its counters live in decodeImage itself,
// where the compiler can keep them in registers.
uint16_t prefixTable[TableSize];   // for a code of C + 2 or more: its string less the last pixel
uint8_t suffixTable[TableSize];    // ... and that last pixel
uint16_t lengthTable[TableSize];   // pixels in the string of each code
uint8_t pixelStack[TableSize];     // one string, built from its end
uint8_t rowBuffer[RowBufferSize];  // the row being built
uint8_t blockBuffer[255];          // the current data sub-block

constexpr uint16_t codeMasks[16] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F,
                                    0x00FF, 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF};
constexpr uint8_t interlaceStart[5] = {0, 4, 2, 1, 0};
constexpr uint8_t interlaceStep[5] = {8, 8, 4, 2, 0};

}  // namespace

GifRowSink gifRowSink = putPictureRow;

GifResult decodeImage(uint16_t minCodeSize) {
    if (minCodeSize < 2 || minCodeSize > 8) return GifBadSymbolSize;

    const uint16_t clearCode = uint16_t(1u << minCodeSize);
    const uint16_t endCode = uint16_t(clearCode + 1);
    uint16_t nextCode = uint16_t(clearCode + 2);
    uint16_t codeSize = uint16_t(minCodeSize + 1);
    uint16_t sizeLimit = uint16_t(1u << codeSize);
    int16_t previousCode = -1;
    int16_t firstPixel = -1;

    // Bits not yet taken, least significant first. They come from the current sub-block as
    // codes need them; the next sub-block is read only when a code needs its bits.
    uint32_t bits = 0;
    uint16_t bitCount = 0;
    uint16_t blockLength = 0;
    uint16_t blockPosition = 0;

    const uint16_t width = imageInfo.width;
    const uint16_t height = imageInfo.height;
    const bool interlaced = (imageInfo.flags & 0x40) != 0;
    // A row wider than the buffer keeps counting to its width but stores no more.
    const uint16_t stored = width < RowBufferSize ? width : RowBufferSize;
    uint8_t* const row = rowBuffer;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t pass = 0;

    auto nextRow = [&] {
        if (!interlaced) {
            // Surplus rows never wrap round onto the picture.
            if (y < 0xFFFF) ++y;
            return;
        }
        uint32_t next = uint32_t(y) + interlaceStep[pass];
        while (next >= height && pass < 4) {
            ++pass;
            next = interlaceStart[pass];
        }
        y = uint16_t(next);
    };

    auto output = [&](const uint8_t* pixels, uint32_t count) {
        // An image of width 0 never completes a row: its pixels have nowhere to go.
        if (width == 0) return;
        while (count != 0) {
            uint32_t take = uint32_t(width - x);
            if (take > count) take = count;
            if (x < stored) {
                uint32_t keep = uint32_t(stored - x);
                std::memcpy(row + x, pixels, take < keep ? take : keep);
            }
            x = uint16_t(x + take);
            pixels += take;
            count -= take;
            if (x == width) {
                gifRowSink(row, y);
                x = 0;
                nextRow();
            }
        }
    };

    for (uint16_t root = 0; root < clearCode; ++root) lengthTable[root] = 1;
    uint8_t* const stackEnd = pixelStack + TableSize;
    for (;;) {
        if (bitCount < codeSize && blockLength - blockPosition >= 2) {
            // Two bytes at once while the block has them; never more than the block holds.
            bits |= uint32_t(blockBuffer[blockPosition] | blockBuffer[blockPosition + 1] << 8)
                    << bitCount;
            blockPosition = uint16_t(blockPosition + 2);
            bitCount = uint16_t(bitCount + 16);
        }
        while (bitCount < codeSize) {
            if (blockPosition == blockLength) {
                int size = gifGetByte();
                if (size <= 0) return GifUnexpectedEnd;
                if (gifRead(blockBuffer, uint32_t(size)) < uint32_t(size)) return GifUnexpectedEnd;
                blockLength = uint16_t(size);
                blockPosition = 0;
            }
            bits |= uint32_t(blockBuffer[blockPosition++]) << bitCount;
            bitCount = uint16_t(bitCount + 8);
        }
        const uint16_t code = uint16_t(bits & codeMasks[codeSize]);
        bits >>= codeSize;
        bitCount = uint16_t(bitCount - codeSize);

        if (code == endCode) return GifOk;
        if (code > nextCode) return GifBadLzwCode;
        if (code == clearCode) {
            codeSize = uint16_t(minCodeSize + 1);
            sizeLimit = uint16_t(1u << codeSize);
            nextCode = uint16_t(clearCode + 2);
            previousCode = -1;
            firstPixel = -1;
            continue;
        }

        uint16_t c = code;
        uint16_t length;
        const bool notYetInTable = code == nextCode;
        if (notYetInTable) {
            if (previousCode < 0) return GifBadFirstCode;
            c = uint16_t(previousCode);
            length = uint16_t(lengthTable[c] + 1);
        } else {
            length = lengthTable[c];
        }

        if (uint32_t(x) + length <= stored && stored == width) {
            // The whole string lies in this row: write it in place, from its end.
            uint8_t* p = row + x + length - 1;
            if (notYetInTable) *p-- = uint8_t(firstPixel);
            while (c >= clearCode) {
                *p-- = suffixTable[c];
                c = prefixTable[c];
            }
            *p = uint8_t(c);
            firstPixel = int16_t(c);
            x = uint16_t(x + length);
            if (x == width) {
                gifRowSink(row, y);
                x = 0;
                nextRow();
            }
        } else {
            // Every table entry's prefix is an older code than the entry itself, so a chain
            // is at most 4092 pixels long and the stack cannot overflow.
            uint8_t* top = stackEnd;
            if (notYetInTable) *--top = uint8_t(firstPixel);
            while (c >= clearCode) {
                *--top = suffixTable[c];
                c = prefixTable[c];
            }
            *--top = uint8_t(c);
            firstPixel = int16_t(c);
            output(top, uint32_t(stackEnd - top));
        }

        if (nextCode < TableSize && previousCode >= 0) {
            prefixTable[nextCode] = uint16_t(previousCode);
            suffixTable[nextCode] = uint8_t(firstPixel);
            lengthTable[nextCode] = uint16_t(lengthTable[previousCode] + 1);
            ++nextCode;
            if (nextCode >= sizeLimit && codeSize < MaxCodeSize) {
                ++codeSize;
                sizeLimit = uint16_t(sizeLimit << 1);
            }
        }
        previousCode = int16_t(code);
    }
}
