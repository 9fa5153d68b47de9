#include "gif_writer.h"

#include <stdexcept>

#include "gif_encoding.h"

namespace packart {

namespace {

constexpr uint8_t CommentLabel = 0xFE;

void putWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Bits per entry of a colour table of `colours` entries (at least 2 entries, 1 bit).
int tableBits(size_t colours) {
    int bits = 1;
    while ((size_t(1) << bits) < colours) ++bits;
    if (bits > 8) throw std::runtime_error("colour table larger than 256 entries");
    return bits;
}

void putTable(std::vector<uint8_t>& out, const std::vector<uint8_t>& palette, int bits) {
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), size_t(3 << bits) - palette.size(), 0);
}

std::vector<uint8_t> interlacedOrder(const GifImage& image) {
    std::vector<uint8_t> out;
    out.reserve(image.pixels.size());
    static constexpr int InterlaceStart[4] = {0, 4, 2, 1}, InterlaceStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = InterlaceStart[pass]; y < image.height; y += InterlaceStep[pass])
            out.insert(out.end(), image.pixels.begin() + y * image.width,
                       image.pixels.begin() + (y + 1) * image.width);
    return out;
}

}  // namespace

std::vector<uint8_t> encodeLzw(const std::vector<uint8_t>& indices, int minimumCodeSize) {
    std::vector<uint8_t> out = {uint8_t(minimumCodeSize)};
    const std::vector<uint8_t> data = subBlocks(lzwEncode(minimumCodeSize, indices));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> encodeGif(uint16_t screenWidth, uint16_t screenHeight,
                               const std::vector<uint8_t>& globalPalette,
                               const std::vector<GifImage>& images, const std::string& comment) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    putWord(out, screenWidth);
    putWord(out, screenHeight);
    int globalBits = 0;
    if (!globalPalette.empty()) {
        globalBits = tableBits(globalPalette.size() / 3);
        out.push_back(uint8_t(0x80 | 0x70 | (globalBits - 1)));
    } else {
        out.push_back(0x70);
    }
    out.push_back(0);  // background colour
    out.push_back(0);  // aspect ratio
    if (globalBits) putTable(out, globalPalette, globalBits);

    if (!comment.empty()) {
        out.push_back(ExtensionIntroducer);
        out.push_back(CommentLabel);
        const std::vector<uint8_t> data =
            subBlocks(std::vector<uint8_t>(comment.begin(), comment.end()));
        out.insert(out.end(), data.begin(), data.end());
    }

    for (const GifImage& image : images) {
        if (image.pixels.size() != size_t(image.width) * image.height)
            throw std::runtime_error("image size does not match its pixels");
        out.push_back(ImageIntroducer);
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, image.width);
        putWord(out, image.height);
        int bits = globalBits;
        uint8_t flags = image.interlaced ? 0x40 : 0;
        if (!image.localPalette.empty()) {
            bits = tableBits(image.localPalette.size() / 3);
            flags = uint8_t(flags | 0x80 | (bits - 1));
        }
        if (bits == 0) throw std::runtime_error("image without a colour table");
        out.push_back(flags);
        if (!image.localPalette.empty()) putTable(out, image.localPalette, bits);
        const auto data =
            encodeLzw(image.interlaced ? interlacedOrder(image) : image.pixels, std::max(2, bits));
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(GifTrailer);
    return out;
}

}  // namespace packart
