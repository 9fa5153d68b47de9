#include "gif_recipes.h"

#include <map>
#include <utility>

namespace gifrecipe {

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
        if (!afterClear_ && nextCode_ < 4096) {
            ++nextCode_;
            if (nextCode_ >= (1 << codeSize_) && codeSize_ < 12) ++codeSize_;
        }
        afterClear_ = false;
    }
    return *this;
}

CodeWriter& CodeWriter::put(std::initializer_list<int> codes) {
    for (int c : codes) put(c);
    return *this;
}

Bytes CodeWriter::bytes() const {
    Bytes result = out_;
    if (bitCount_ > 0) result.push_back(uint8_t(bits_));
    return result;
}

Bytes lzwEncode(int minCodeSize, const Bytes& pixels, EncodeOptions options) {
    CodeWriter writer(minCodeSize);
    const int clear = 1 << minCodeSize;
    std::map<std::pair<int, uint8_t>, int> table;
    int next = clear + 2;
    if (options.leadingClear) writer.clear();
    int current = -1;
    for (uint8_t p : pixels) {
        if (current < 0) {
            current = p;
            continue;
        }
        auto found = table.find({current, p});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        writer.put(current);
        if (next < 4096) {
            table[{current, p}] = next++;
        } else if (options.clearWhenFull) {
            writer.clear();
            table.clear();
            next = clear + 2;
        }
        current = p;
    }
    if (current >= 0) writer.put(current);
    if (options.endCode) writer.end();
    return writer.bytes();
}

Bytes subBlocks(const Bytes& data, int blockSize, bool terminator) {
    Bytes out;
    for (size_t i = 0; i < data.size(); i += size_t(blockSize)) {
        size_t n = std::min(size_t(blockSize), data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    if (terminator) out.push_back(0);
    return out;
}

Bytes colourTable(int bits) {
    Bytes out;
    for (int i = 0; i < (2 << bits); ++i) {
        out.push_back(uint8_t(i));
        out.push_back(uint8_t(255 - i));
        out.push_back(uint8_t(i * 7));
    }
    return out;
}

GifBuilder& GifBuilder::header(const char* version, uint16_t width, uint16_t height,
                               int tableBits) {
    bytes_ = {'G', 'I', 'F', uint8_t(version[0]), uint8_t(version[1]), uint8_t(version[2])};
    uint8_t packed = tableBits >= 0 ? uint8_t(0x80 | 0x70 | tableBits) : 0x70;
    raw({uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), packed, 0, 0});
    if (tableBits >= 0) raw(colourTable(tableBits));
    return *this;
}

GifBuilder& GifBuilder::image(uint16_t width, uint16_t height, int minCodeSize, const Bytes& data,
                              bool interlaced, int tableBits) {
    uint8_t packed = uint8_t((interlaced ? 0x40 : 0) | (tableBits >= 0 ? 0x80 | tableBits : 0));
    raw({0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
         uint8_t(height >> 8), packed});
    if (tableBits >= 0) raw(colourTable(tableBits));
    bytes_.push_back(uint8_t(minCodeSize));
    return raw(data);
}

GifBuilder& GifBuilder::picture(uint16_t width, uint16_t height, int minCodeSize,
                                const Bytes& pixels, bool interlaced, int tableBits) {
    return image(width, height, minCodeSize, subBlocks(lzwEncode(minCodeSize, pixels)), interlaced,
                 tableBits);
}

GifBuilder& GifBuilder::extension(uint8_t label, const Bytes& body) {
    bytes_.push_back(0x21);
    bytes_.push_back(label);
    return raw(body);
}

GifBuilder& GifBuilder::raw(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
}

GifBuilder& GifBuilder::trailer() {
    bytes_.push_back(0x3B);
    return *this;
}

Bytes concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes patternPixels(int width, int height, int colours) {
    Bytes out;
    out.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(uint8_t((x * 3 + y * 5) % colours));
    return out;
}

}  // namespace gifrecipe
