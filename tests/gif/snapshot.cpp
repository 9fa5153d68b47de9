#include "snapshot.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace gifsnap {

namespace {

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// 8-bit RGB or RGBA, not interlaced: what a scanout snapshot is.
bool readPng(const std::string& path, Snapshot& s) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (file.size() < 8 + 25) return false;
    size_t at = 8;
    int channels = 0;
    std::vector<uint8_t> compressed;
    while (at + 12 <= file.size()) {
        uint32_t length = bigEndian(&file[at]);
        std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        const uint8_t* data = &file[at + 8];
        if (at + 12 + length > file.size()) return false;
        if (type == "IHDR") {
            s.width = int(bigEndian(data));
            s.height = int(bigEndian(data + 4));
            if (data[8] != 8 || data[12] != 0) return false;
            channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
            if (channels == 0) return false;
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        }
        at += 12 + length;
    }
    const size_t stride = size_t(s.width) * size_t(channels);
    std::vector<uint8_t> raw((stride + 1) * size_t(s.height));
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(raw.data(), &rawSize, compressed.data(), uLong(compressed.size())) != Z_OK ||
        rawSize != raw.size())
        return false;
    std::vector<uint8_t> previous(stride, 0), line(stride);
    s.pixels.resize(size_t(s.width) * size_t(s.height));
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* src = &raw[size_t(y) * (stride + 1)];
        uint8_t filter = src[0];
        ++src;
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= size_t(channels) ? line[i - size_t(channels)] : 0;
            int b = previous[i];
            int c = i >= size_t(channels) ? previous[i - size_t(channels)] : 0;
            int predictor = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
            line[i] = uint8_t(src[i] + predictor);
        }
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* p = &line[size_t(x) * size_t(channels)];
            s.pixels[size_t(y) * size_t(s.width) + size_t(x)] = Rgb{p[0], p[1], p[2]};
        }
        previous.swap(line);
    }
    return true;
}

bool isHex(const std::string& t) {
    if (t.size() != 2) return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

Rgb Snapshot::colourOf(uint8_t index) const {
    auto to8 = [](uint8_t v) { return uint8_t((v * 255 + 31) / 63); };
    const Rgb& d = dac[index];
    return Rgb{to8(d.r), to8(d.g), to8(d.b)};
}

bool Snapshot::shows(const std::string& text) const {
    for (const std::string& row : textRows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

Snapshot readSnapshot(const std::string& dir, const std::string& name) {
    Snapshot s;
    std::ifstream txt(dir + "/" + name + ".txt");
    std::string line;
    if (!std::getline(txt, line) || line.rfind("mode ", 0) != 0) return s;
    s.mode = uint16_t(std::strtoul(line.c_str() + 5, nullptr, 16));
    std::vector<std::string> lines;
    while (std::getline(txt, line)) lines.push_back(line);
    for (const std::string& l : lines) {
        std::istringstream fields(l);
        std::string n, r, g, b, rest;
        if (fields >> n >> r >> g >> b && !(fields >> rest) && isHex(n) && isHex(r) && isHex(g) &&
            isHex(b)) {
            s.dac.push_back(Rgb{uint8_t(std::stoul(r, nullptr, 16)),
                                uint8_t(std::stoul(g, nullptr, 16)),
                                uint8_t(std::stoul(b, nullptr, 16))});
        }
    }
    if (s.dac.size() != 256) {
        s.dac.clear();
        // Text modes: the character rows come first, then as many rows of attribute digits.
        size_t rows = lines.size() / 2;
        for (size_t i = 0; i < rows && i < lines.size(); ++i) s.textRows.push_back(lines[i]);
    }
    s.found = readPng(dir + "/" + name + ".png", s);
    return s;
}

}  // namespace gifsnap
