#include "art/read.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace art {

namespace {

struct Signature {
    const char* bytes;
    size_t length;
    const char* name;
};

constexpr std::array<Signature, 8> Signatures{{
    {"\x89PNG", 4, "a PNG picture"},
    {"GIF8", 4, "a GIF picture"},
    {"\xFF\xD8\xFF", 3, "a JPEG picture"},
    {"PK\x03\x04", 4, "a zip archive"},
    {"Rar!", 4, "a RAR archive"},
    {"7z\xBC\xAF", 4, "a 7z archive"},
    {"\x1F\x8B", 2, "gzip data"},
    {"\x7F"
     "ELF",
     4, "a program"},
}};

// Bytes a text file holds between its glyphs: TAB, LF, CR, Ctrl-Z and ESC.
bool isTextControl(uint8_t b) {
    return b == 9 || b == 10 || b == 13 || b == 26 || b == 27;
}

}  // namespace

std::string binaryReason(std::span<const uint8_t> art) {
    for (const Signature& s : Signatures)
        if (art.size() >= s.length && std::memcmp(art.data(), s.bytes, s.length) == 0)
            return s.name;
    // Text art is made of a few glyphs and sequences used again and again; compressed or
    // random bytes use every value about as often, and binary records hold control bytes.
    const std::span<const uint8_t> sample = art;
    if (sample.size() < 256) return {};
    std::array<uint32_t, 256> counts{};
    size_t controls = 0;
    for (uint8_t b : sample) {
        ++counts[b];
        if (b < 32 && !isTextControl(b)) ++controls;
    }
    if (controls * 10 > sample.size() * 3) return "binary data (control bytes throughout)";
    const uint32_t most = *std::max_element(counts.begin(), counts.end());
    const auto used = std::count_if(counts.begin(), counts.end(), [](uint32_t n) { return n; });
    if (used >= 192 && most * 25 < sample.size()) return "binary data (bytes of every value)";
    return {};
}

}  // namespace art
