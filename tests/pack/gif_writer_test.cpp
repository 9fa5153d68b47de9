// The pack's GIF writer: every stream it writes ends in an end code that a decoder reading code
// by code (and not stopping at the last pixel) finds with the right width.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gif_writer.h"

namespace {

// Decodes LZW data (minimum code size byte, sub-blocks) code by code up to the end code, with
// the code size growing as a GIF decoder grows it. Gives false when no end code is found.
bool decodeToEnd(const std::vector<uint8_t>& data, std::vector<uint8_t>& pixels) {
    const int minimum = data[0];
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i < data.size() && data[i] != 0; i += data[i] + 1u)
        bytes.insert(bytes.end(), data.begin() + long(i) + 1, data.begin() + long(i) + 1 + data[i]);
    const int clear = 1 << minimum, end = clear + 1;
    std::vector<int> prefix(4096), suffix(4096);
    int size = minimum + 1, next = clear + 2, previous = -1;
    size_t bit = 0;
    while (bit + size_t(size) <= bytes.size() * 8) {
        int code = 0;
        for (int b = 0; b < size; ++b, ++bit) code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << b;
        if (code == end) return true;
        if (code == clear) {
            size = minimum + 1, next = clear + 2, previous = -1;
            continue;
        }
        std::vector<uint8_t> string;
        int c = code == next ? previous : code;
        while (c >= clear)
            string.insert(string.begin(), uint8_t(suffix[size_t(c)])), c = prefix[size_t(c)];
        string.insert(string.begin(), uint8_t(c));
        if (code == next) string.push_back(string[0]);
        pixels.insert(pixels.end(), string.begin(), string.end());
        if (previous >= 0 && next < 4096) {
            prefix[size_t(next)] = previous;
            suffix[size_t(next)] = string[0];
            if (++next >= (1 << size) && size < 12) ++size;
        }
        previous = code;
    }
    return false;
}

TEST(GifWriter, EveryStreamEndsInAnEndCodeOfTheRightWidth) {
    // Runs of growing length put the last code on every side of each code-width boundary.
    for (int length = 1; length < 1500; ++length) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < length; ++i) pixels.push_back(uint8_t((i * 7 + i / 5) % 4));
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(decodeToEnd(packart::encodeLzw(pixels, 2), decoded)) << length;
        ASSERT_EQ(decoded, pixels) << length;
    }
}

}  // namespace
