// A small PNG reader for the tests: 8-bit RGB and indexed colour of 1, 2, 4 or 8 bits, no
// interlace, every filter type, the CRC of every chunk checked. Snapshots are written in these
// forms.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct Png {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    std::string error;
};

inline uint32_t be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// A PNG's bytes, as read from a file or received by a terminal.
inline Png readPngData(const std::string& data) {
    Png png;
    if (data.size() < 8 || data.compare(0, 8, std::string("\x89PNG\r\n\x1A\n", 8)) != 0) {
        png.error = "no PNG signature";
        return png;
    }
    std::string idat;
    std::vector<uint32_t> palette;
    int depth = 8;
    bool indexed = false;
    bool sawEnd = false;
    for (size_t at = 8; at + 12 <= data.size();) {
        const uint32_t len = be32(data, at);
        const std::string type = data.substr(at + 4, 4);
        if (at + 12 + len > data.size()) break;
        const std::string body = data.substr(at + 8, len);
        const uint32_t crc = be32(data, at + 8 + len);
        const std::string typed = type + body;
        if (crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())) != crc) {
            png.error = "bad CRC in " + type;
            return png;
        }
        if (type == "IHDR") {
            png.width = int(be32(body, 0));
            png.height = int(be32(body, 4));
            depth = body[8];
            indexed = body[9] == 3;
            const bool rgb = body[9] == 2 && depth == 8;
            const bool paletted = indexed && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
            if (!(rgb || paletted) || body[12] != 0) {
                png.error = "not 8-bit RGB or indexed colour without interlace";
                return png;
            }
        } else if (type == "PLTE") {
            for (size_t i = 0; i + 3 <= body.size(); i += 3)
                palette.push_back((uint32_t(uint8_t(body[i])) << 16) |
                                  (uint32_t(uint8_t(body[i + 1])) << 8) | uint8_t(body[i + 2]));
        } else if (type == "IDAT") {
            idat += body;
        } else if (type == "IEND") {
            sawEnd = true;
        }
        at += 12 + len;
    }
    if (!sawEnd || png.width <= 0 || png.height <= 0) {
        png.error = "incomplete PNG";
        return png;
    }
    if (indexed && palette.empty()) {
        png.error = "no palette";
        return png;
    }
    // Bytes a row holds, and the distance back to the byte a filter predicts from.
    const size_t stride =
        indexed ? (size_t(png.width) * size_t(depth) + 7) / 8 : size_t(png.width) * 3;
    const size_t back = indexed ? 1 : 3;
    std::vector<uint8_t> raw(size_t(png.height) * (stride + 1));
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                   uLong(idat.size())) != Z_OK ||
        rawSize != raw.size()) {
        png.error = "bad image data";
        return png;
    }
    std::vector<uint8_t> prev(stride, 0), cur(stride);
    png.pixels.resize(size_t(png.width) * size_t(png.height));
    for (int y = 0; y < png.height; ++y) {
        const uint8_t* line = raw.data() + size_t(y) * (stride + 1);
        const uint8_t filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= back ? cur[i - back] : 0, b = prev[i];
            const int c = i >= back ? prev[i - back] : 0;
            int pred = 0;
            if (filter == 1)
                pred = a;
            else if (filter == 2)
                pred = b;
            else if (filter == 3)
                pred = (a + b) / 2;
            else if (filter == 4) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            cur[i] = uint8_t(line[1 + i] + pred);
        }
        for (int x = 0; x < png.width; ++x) {
            uint32_t& pixel = png.pixels[size_t(y) * size_t(png.width) + size_t(x)];
            if (!indexed) {
                pixel = (uint32_t(cur[size_t(x) * 3]) << 16) |
                        (uint32_t(cur[size_t(x) * 3 + 1]) << 8) | cur[size_t(x) * 3 + 2];
                continue;
            }
            const size_t bit = size_t(x) * size_t(depth);
            const unsigned index =
                (cur[bit / 8] >> (8 - depth - int(bit % 8))) & ((1u << depth) - 1);
            if (index >= palette.size()) {
                png.error = "index past the palette";
                return png;
            }
            pixel = palette[index];
        }
        prev = cur;
    }
    return png;
}

inline Png readPng(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return readPngData(ss.str());
}

}  // namespace testsupport
