#include "gif_encoding.h"

#include <algorithm>
#include <stdexcept>

namespace packart {

CodeWriter::CodeWriter(int minCodeSize)
    : minCodeSize_(minCodeSize), codeSize_(minCodeSize + 1), nextCode_((1 << minCodeSize) + 2) {}

CodeWriter& CodeWriter::put(int code) {
    bits_ |= uint32_t(code) << bitCount_;
    bitCount_ += codeSize_;
    while (bitCount_ >= 8) {
        out_.push_back(uint8_t(bits_));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
    if (code == clearCode()) {
        codeSize_ = minCodeSize_ + 1;
        nextCode_ = clearCode() + 2;
        afterClear_ = true;
    } else if (code != endCode()) {
        // The decoder adds its entry one code late, so the size grows once the code just
        // given out no longer fits.
        if (!afterClear_ && nextCode_ < LzwTableSize) {
            ++nextCode_;
            if (nextCode_ >= (1 << codeSize_) && codeSize_ < MaxCodeSize) ++codeSize_;
        }
        afterClear_ = false;
    }
    return *this;
}

CodeWriter& CodeWriter::put(std::initializer_list<int> codes) {
    for (int c : codes) put(c);
    return *this;
}

std::vector<uint8_t> CodeWriter::bytes() const {
    std::vector<uint8_t> result = out_;
    if (bitCount_ > 0) result.push_back(uint8_t(bits_));
    return result;
}

std::vector<uint8_t> lzwEncode(int minCodeSize, const std::vector<uint8_t>& pixels,
                               EncodeOptions options) {
    CodeWriter writer(minCodeSize);
    const int clear = 1 << minCodeSize;
    // Children of each code by the next pixel: a flat table, 4096 codes x 256 pixels.
    std::vector<int16_t> child(size_t(LzwTableSize) * 256, -1);
    int next = clear + 2;
    if (options.leadingClear) writer.clear();
    int current = -1;
    for (uint8_t pixel : pixels) {
        if (pixel >= clear) throw std::runtime_error("pixel outside the colour table");
        if (current < 0) {
            current = pixel;
            continue;
        }
        const int16_t known = child[size_t(current) * 256 + pixel];
        if (known >= 0) {
            current = known;
            continue;
        }
        writer.put(current);
        if (next < LzwTableSize) {
            child[size_t(current) * 256 + pixel] = int16_t(next++);
        } else if (options.clearWhenFull) {
            writer.clear();
            std::fill(child.begin(), child.end(), int16_t(-1));
            next = clear + 2;
        }
        current = pixel;
    }
    if (current >= 0) writer.put(current);
    if (options.endCode) writer.end();
    return writer.bytes();
}

std::vector<uint8_t> subBlocks(const std::vector<uint8_t>& data, int blockSize, bool terminator) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < data.size(); i += size_t(blockSize)) {
        const size_t n = std::min(size_t(blockSize), data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    if (terminator) out.push_back(0);
    return out;
}

}  // namespace packart
