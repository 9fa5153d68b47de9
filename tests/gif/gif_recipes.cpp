#include "gif_recipes.h"

namespace gifrecipe {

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
    raw({packart::ImageIntroducer, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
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
    bytes_.push_back(packart::ExtensionIntroducer);
    bytes_.push_back(label);
    return raw(body);
}

GifBuilder& GifBuilder::raw(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
}

GifBuilder& GifBuilder::trailer() {
    bytes_.push_back(packart::GifTrailer);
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
