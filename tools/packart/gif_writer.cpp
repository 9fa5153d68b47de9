#include "gif_writer.h"

#include <stdexcept>

namespace packart {

namespace {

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

class BitWriter {
  public:
    void put(uint32_t code, int bits) {
        acc_ |= code << count_;
        count_ += bits;
        while (count_ >= 8) {
            bytes_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        if (count_ > 0) bytes_.push_back(uint8_t(acc_));
        return std::move(bytes_);
    }

  private:
    uint32_t acc_ = 0;
    int count_ = 0;
    std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> interlacedOrder(const GifImage& image) {
    std::vector<uint8_t> out;
    out.reserve(image.pixels.size());
    static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < image.height; y += step[pass])
            out.insert(out.end(), image.pixels.begin() + y * image.width,
                       image.pixels.begin() + (y + 1) * image.width);
    return out;
}

}  // namespace

std::vector<uint8_t> encodeLzw(const std::vector<uint8_t>& indices, int minimumCodeSize) {
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    // Children of each code by the next byte: a flat table, 4096 codes x 256 bytes.
    std::vector<int16_t> child(4096 * 256, -1);
    BitWriter bits;
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    bits.put(uint32_t(clear), codeSize);
    int prefix = -1;
    for (uint8_t pixel : indices) {
        if (pixel >= clear) throw std::runtime_error("pixel outside the colour table");
        if (prefix < 0) {
            prefix = pixel;
            continue;
        }
        const int16_t known = child[size_t(prefix) * 256 + pixel];
        if (known >= 0) {
            prefix = known;
            continue;
        }
        bits.put(uint32_t(prefix), codeSize);
        if (next < 4096) {
            child[size_t(prefix) * 256 + pixel] = int16_t(next);
            ++next;
            // The decoder adds its entry one code later, so the size grows once the code
            // just given out no longer fits.
            if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
        } else {
            bits.put(uint32_t(clear), codeSize);
            std::fill(child.begin(), child.end(), int16_t(-1));
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
        }
        prefix = pixel;
    }
    if (prefix >= 0) {
        bits.put(uint32_t(prefix), codeSize);
        // The decoder adds an entry after this last code too, and reads the end code with the
        // size that entry gives.
        if (next < 4096 && next + 1 > (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    bits.put(uint32_t(end), codeSize);
    const std::vector<uint8_t> data = bits.finish();

    std::vector<uint8_t> out;
    out.push_back(uint8_t(minimumCodeSize));
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    out.push_back(0);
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
        out.push_back(0x21);
        out.push_back(0xFE);
        for (size_t i = 0; i < comment.size(); i += 255) {
            const size_t n = std::min<size_t>(255, comment.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), comment.begin() + long(i), comment.begin() + long(i + n));
        }
        out.push_back(0);
    }

    for (const GifImage& image : images) {
        if (image.pixels.size() != size_t(image.width) * image.height)
            throw std::runtime_error("image size does not match its pixels");
        out.push_back(0x2C);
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
    out.push_back(0x3B);
    return out;
}

}  // namespace packart
