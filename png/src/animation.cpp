#include "png/animation.h"

#include <zlib.h>

#include <cstring>

namespace png {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

class ChunkWriter {
  public:
    explicit ChunkWriter(const ByteSink& sink) : sink_(sink) {}

    bool chunk(const char* type, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> out;
        out.reserve(body.size() + 12);
        put32(out, uint32_t(body.size()));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        const uint32_t crc =
            uint32_t(crc32(crc32(0, nullptr, 0), out.data() + 4, uInt(body.size() + 4)));
        put32(out, crc);
        return sink_(out.data(), out.size());
    }

  private:
    const ByteSink& sink_;
};

// A frame's rows at the picture's bit depth, each after its filter byte (none), compressed.
bool imageData(const AnimationFrame& f, int depth, std::vector<uint8_t>& out) {
    const size_t stride = (size_t(f.width) * size_t(depth) + 7) / 8;
    std::vector<uint8_t> raw(size_t(f.height) * (stride + 1), 0);
    for (uint32_t y = 0; y < f.height; ++y) {
        uint8_t* row = raw.data() + size_t(y) * (stride + 1) + 1;
        const uint8_t* pixels = f.pixels.data() + size_t(y) * f.width;
        if (depth == 8) {
            std::memcpy(row, pixels, f.width);
            continue;
        }
        for (uint32_t x = 0; x < f.width; ++x) {
            const uint32_t bit = x * uint32_t(depth);
            row[bit / 8] = uint8_t(row[bit / 8] | pixels[x] << (8 - depth - int(bit % 8)));
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    out.resize(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
    out.resize(size);
    return true;
}

}  // namespace

bool writeAnimation(const Animation& a, const ByteSink& sink, std::string& error) {
    if (a.frames.empty() || a.palette.empty() || a.palette.size() > 256 || a.width == 0 ||
        a.height == 0 || a.width > MaxDimension || a.height > MaxDimension) {
        error = "no animation to write";
        return false;
    }
    const AnimationFrame& first = a.frames.front();
    if (first.x != 0 || first.y != 0 || first.width != a.width || first.height != a.height) {
        error = "the first frame of an animation covers the picture";
        return false;
    }
    const int depth = bitDepthFor(a.palette.size());
    static constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!sink(Signature, sizeof Signature)) return false;
    ChunkWriter w(sink);
    std::vector<uint8_t> body;
    put32(body, a.width);
    put32(body, a.height);
    body.insert(body.end(), {uint8_t(depth), 3, 0, 0, 0});
    if (!w.chunk("IHDR", body)) return false;
    body.clear();
    for (const Rgb& c : a.palette) body.insert(body.end(), {c.r, c.g, c.b});
    if (!w.chunk("PLTE", body)) return false;
    body.clear();
    put32(body, uint32_t(a.frames.size()));
    put32(body, 0);  // plays for ever
    if (!w.chunk("acTL", body)) return false;

    uint32_t sequence = 0;
    std::vector<uint8_t> data;
    for (size_t i = 0; i < a.frames.size(); ++i) {
        const AnimationFrame& f = a.frames[i];
        if (f.width == 0 || f.height == 0 || f.x + uint64_t(f.width) > a.width ||
            f.y + uint64_t(f.height) > a.height ||
            f.pixels.size() != size_t(f.width) * size_t(f.height)) {
            error = "frame " + std::to_string(i) + " lies outside the picture";
            return false;
        }
        body.clear();
        put32(body, sequence++);
        put32(body, f.width);
        put32(body, f.height);
        put32(body, f.x);
        put32(body, f.y);
        put16(body, f.delayNumerator);
        put16(body, f.delayDenominator);
        body.push_back(0);  // nothing disposed: the next frame is drawn over this one
        body.push_back(0);  // its pixels replace those below
        if (!w.chunk("fcTL", body)) return false;
        if (!imageData(f, depth, data)) {
            error = "PNG encoder: the image data did not compress";
            return false;
        }
        if (i == 0) {
            if (!w.chunk("IDAT", data)) return false;
            continue;
        }
        body.clear();
        put32(body, sequence++);
        body.insert(body.end(), data.begin(), data.end());
        if (!w.chunk("fdAT", body)) return false;
    }
    return w.chunk("IEND", {});
}

}  // namespace png
