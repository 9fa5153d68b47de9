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

inline std::string chunk(const std::string& type, const std::string& body) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[size_t(i)] = char(body.size() >> (24 - 8 * i));
    std::string typed = type + body;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    out += typed;
    for (int i = 0; i < 4; ++i) out += char(crc >> (24 - 8 * i));
    return out;
}

// Frame `frame` of an animated PNG as a PNG of its own: the header and palette, and the
// frame's data (IDAT for the first, fdAT without their sequence numbers for the others).
inline std::string framePng(const std::string& apng, int frame) {
    std::string out = apng.substr(0, 8);
    int seen = -1;
    for (const Chunk& c : chunksOf(apng)) {
        if (c.type == "IHDR" || c.type == "PLTE") out += chunk(c.type, c.body);
        if (c.type == "fcTL") ++seen;
        if (seen != frame) continue;
        if (c.type == "IDAT") out += chunk("IDAT", c.body);
        if (c.type == "fdAT") out += chunk("IDAT", c.body.substr(4));
    }
    return out + chunk("IEND", "");
}

}  // namespace exporttest
