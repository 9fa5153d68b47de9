// The LZW decoder of GIF image data. It works in fixed tables of its own. Each code keeps the
// last pixels of its string, up to eight, in one 64-bit word, so that a string is written eight
// pixels a store, from its end back, straight into the caller's pixels where it fits there. A
// long string is written along two chains of codes at once, the pieces at odd and at even
// places from its end, so that the walk waits on one table read every sixteen pixels.
#include "graphics/gif_lzw.h"

#include <bit>
#include <cstring>

LzwDecoder lzwDecoder;

namespace {

constexpr uint16_t MaxCodeSize = 12;
// A string is stored eight pixels at a time: the last store reaches up to 7 bytes past its end.
constexpr uint32_t StoreSlack = 7;

// The decoder's tables, set up afresh for every image; each is an array of its own so that
// nothing can run from one into the next unnoticed. A code's string is split into pieces of
// eight pixels from its start; the code holds the last piece (1 to 8 pixels, the first in the
// low byte, zeros above) and the codes of its strings one and two pieces shorter.
// The pixels in the code's string less one (bits 0-15) and its first pixel (bits 16-23): the
// first pixel is known without reading back the string just written.
uint32_t lengthAndFirst[LzwTableSize];
uint64_t lastPiece[LzwTableSize];
// The strings before the last piece (low half) and before the last two (high half), for 9 and
// for 17 pixels and more; one word so that a new code copies both in one store.
uint32_t linkTable[LzwTableSize];
uint8_t pixelStack[LzwTableSize + StoreSlack + 1];  // a string that does not fit the caller's
uint8_t blockBuffer[255];                           // the current data sub-block

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

void store64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Writes the string of `code` at `at`, and up to 7 bytes of rubbish after it.
inline void writeString(uint8_t* at, uint32_t code) {
    uint8_t* p = at + (lengthAndFirst[code] & 0xFFF8u);
    store64(p, lastPiece[code]);
    if (p == at) return;
    uint32_t before = linkTable[code] & 0xFFFF;
    code = linkTable[code] >> 16;
    for (;;) {
        store64(p - 8, lastPiece[before]);
        if (p - 8 == at) return;
        p -= 16;
        before = linkTable[before] >> 16;
        store64(p, lastPiece[code]);
        if (p == at) return;
        code = linkTable[code] >> 16;
    }
}

void resetCodes(LzwDecoder& d) {
    d.codeSize = uint16_t(d.minCodeSize + 1);
    d.sizeLimit = uint16_t(1u << d.codeSize);
    d.nextCode = uint16_t(d.clearCode + 2);
    d.previousCode = -1;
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
    for (uint16_t root = 0; root < d.clearCode; ++root) {
        lengthAndFirst[root] = uint32_t(root) << 16;
        lastPiece[root] = root;
    }
    return true;
}

uint32_t lzwPixels(uint8_t* dst, uint32_t n) {
    LzwDecoder& d = lzwDecoder;
    if (d.finished) return 0;
    uint8_t* out = dst;
    uint8_t* const outEnd = dst + n;
    if (d.pendingCount != 0) {
        uint32_t take = d.pendingCount < n ? d.pendingCount : n;
        std::memcpy(out, d.pending, take);
        d.pending += take;
        d.pendingCount = uint16_t(d.pendingCount - take);
        out += take;
    }

    // The working state in locals, which the compiler keeps in registers, written back at the
    // end.
    const uint16_t clearCode = d.clearCode;
    uint32_t nextCode = d.nextCode;
    uint32_t codeSize = d.codeSize;
    uint32_t sizeLimit = d.sizeLimit;
    uint32_t mask = (1u << codeSize) - 1;
    int32_t previous = d.previousCode;
    uint64_t bits = d.bits;
    uint32_t bitCount = d.bitCount;
    const uint8_t* in = blockBuffer + d.blockPosition;
    const uint8_t* inEnd = blockBuffer + d.blockLength;

    while (out < outEnd) {
        if (bitCount < codeSize) {
            if (inEnd - in >= 8) {
                // Eight bytes at once; only the whole bytes that fit the 64 bits are taken.
                bits |= load64(in) << bitCount;
                in += (63 - bitCount) >> 3;
                bitCount |= 56;
            } else {
                while (bitCount <= 56 && in != inEnd) {
                    bits |= uint64_t(*in++) << bitCount;
                    bitCount += 8;
                }
                if (bitCount < codeSize) {
                    // The next sub-block is read only when a code needs its bits.
                    int size = sourceByte(gifSource);
                    if (size <= 0 ||
                        sourceRead(gifSource, blockBuffer, uint32_t(size)) < uint32_t(size)) {
                        d.finished = true;
                        d.result = GifUnexpectedEnd;
                        break;
                    }
                    in = blockBuffer;
                    inEnd = blockBuffer + size;
                    continue;
                }
            }
        }
        const uint32_t code = uint32_t(bits) & mask;
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code - clearCode < 2) {
            if (code != clearCode) {
                d.finished = true;
                d.result = GifOk;
                break;
            }
            codeSize = uint32_t(d.minCodeSize + 1);
            mask = (1u << codeSize) - 1;
            sizeLimit = 1u << codeSize;
            nextCode = uint32_t(clearCode + 2);
            previous = -1;
            continue;
        }

        // A code equal to the next free one stands for the previous string and its first pixel.
        uint32_t known = code;
        uint32_t length;
        if (code >= nextCode) {
            if (code > nextCode || previous < 0) {
                d.finished = true;
                d.result = code > nextCode ? GifBadLzwCode : GifBadFirstCode;
                break;
            }
            known = uint32_t(previous);
            length = (lengthAndFirst[known] & 0xFFFF) + 2u;
        } else {
            length = (lengthAndFirst[known] & 0xFFFF) + 1u;
        }
        // The previous string and its first pixel has that first pixel too.
        const uint8_t first = uint8_t(lengthAndFirst[known] >> 16);

        const uint32_t room = uint32_t(outEnd - out);
        uint8_t* const at = length + StoreSlack <= room ? out : pixelStack;
        writeString(at, known);
        if (known != code) at[length - 1] = first;
        if (at == out) {
            out += length;
        } else if (length <= room) {
            std::memcpy(out, at, length);
            out += length;
        } else {
            std::memcpy(out, at, room);
            d.pending = at + room;
            d.pendingCount = uint16_t(length - room);
            out = outEnd;
        }

        if (previous >= 0 && nextCode < LzwTableSize) {
            // The new code is the previous string and this string's first pixel: one more pixel
            // in the previous code's last piece, or the first of a piece of its own.
            // It starts with the previous code's first pixel; one pixel more does not reach
            // bit 16, as no string is longer than the table has codes.
            const uint32_t prevInfo = lengthAndFirst[previous];
            const uint32_t slot = prevInfo & 7;
            lengthAndFirst[nextCode] = prevInfo + 1;
            if (slot == 7) {
                lastPiece[nextCode] = first;
                linkTable[nextCode] = uint32_t(previous) | (linkTable[previous] & 0xFFFF) << 16;
            } else {
                lastPiece[nextCode] = lastPiece[previous] | uint64_t(first) << (8 * (slot + 1));
                linkTable[nextCode] = linkTable[previous];
            }
            ++nextCode;
            if (nextCode >= sizeLimit && codeSize < MaxCodeSize) {
                ++codeSize;
                mask = (1u << codeSize) - 1;
                sizeLimit <<= 1;
            }
        }
        previous = int32_t(code);
    }

    d.nextCode = uint16_t(nextCode);
    d.codeSize = uint16_t(codeSize);
    d.sizeLimit = uint16_t(sizeLimit);
    d.previousCode = int16_t(previous);
    d.bits = bits;
    d.bitCount = uint16_t(bitCount);
    d.blockPosition = uint16_t(in - blockBuffer);
    d.blockLength = uint16_t(inEnd - blockBuffer);
    return uint32_t(out - dst);
}
