// Pictures the exporter wrote, read back through libspng: the header as stored, the pixels as
// red, green and blue, and each frame of an animated PNG.
#pragma once

#include <spng.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace exporttest {

struct Decoded {
    std::string error;  // empty when the picture read
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    size_t paletteSize = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel

    uint32_t pixel(uint32_t x, uint32_t y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

inline Decoded decodePng(const std::string& bytes) {
    Decoded d;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    int rc = spng_get_ihdr(ctx, &ihdr);
    size_t size = 0;
    if (rc == 0) rc = spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size);
    if (rc == 0) {
        d.rgb.resize(size);
        rc = spng_decode_image(ctx, d.rgb.data(), size, SPNG_FMT_RGB8, 0);
    }
    if (rc == 0) {
        d.width = ihdr.width;
        d.height = ihdr.height;
        d.bitDepth = ihdr.bit_depth;
        d.colourType = ihdr.color_type;
        spng_plte plte{};
        if (spng_get_plte(ctx, &plte) == 0) d.paletteSize = plte.n_entries;
    } else {
        d.error = spng_strerror(rc);
    }
    spng_ctx_free(ctx);
    return d;
}

struct Chunk {
    std::string type;
    std::string body;
};

inline uint32_t be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

inline std::vector<Chunk> chunksOf(const std::string& png) {
    std::vector<Chunk> out;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t n = be32(png, at);
        if (at + 12 + n > png.size()) break;
        out.push_back({png.substr(at + 4, 4), png.substr(at + 8, n)});
        at += 12 + n;
    }
    return out;
}

// Frame `frame` of an animated PNG: its image data (IDAT for the first frame, fdAT without
// their sequence numbers for the others) inflated and read through the palette. The writer
// leaves rows unfiltered, so a filtered row is an error here.
inline Decoded decodeFrame(const std::string& apng, int frame) {
    Decoded d;
    std::string data, palette;
    int seen = -1;
    for (const Chunk& c : chunksOf(apng)) {
        if (c.type == "IHDR") {
            d.width = be32(c.body, 0);
            d.height = be32(c.body, 4);
            d.bitDepth = uint8_t(c.body[8]);
            d.colourType = uint8_t(c.body[9]);
        }
        if (c.type == "PLTE") palette = c.body;
        if (c.type == "fcTL") ++seen;
        if (seen != frame) continue;
        if (c.type == "IDAT") data += c.body;
        if (c.type == "fdAT") data += c.body.substr(4);
    }
    d.paletteSize = palette.size() / 3;
    if (d.colourType != 3 || d.width == 0) {
        d.error = "not an indexed picture";
        return d;
    }
    const size_t stride = (size_t(d.width) * size_t(d.bitDepth) + 7) / 8;
    std::vector<uint8_t> raw(size_t(d.height) * (stride + 1));
    uLongf size = uLongf(raw.size());
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                   uLong(data.size())) != Z_OK ||
        size != raw.size()) {
        d.error = "bad image data";
        return d;
    }
    for (uint32_t y = 0; y < d.height; ++y) {
        const uint8_t* row = raw.data() + size_t(y) * (stride + 1);
        if (row[0] != 0) {
            d.error = "a filtered row";
            return d;
        }
        for (uint32_t x = 0; x < d.width; ++x) {
            const uint32_t bit = x * uint32_t(d.bitDepth);
            const int shift = 8 - d.bitDepth - int(bit % 8);
            const size_t index = (row[1 + bit / 8] >> shift) & ((1u << d.bitDepth) - 1);
            for (int k = 0; k < 3; ++k)
                d.rgb.push_back(index * 3 + size_t(k) < palette.size()
                                    ? uint8_t(palette[index * 3 + size_t(k)])
                                    : 0);
        }
    }
    return d;
}

}  // namespace exporttest
