// The coding layer of a GIF file, shared by the pack's GIF writer and the tests' recipes: the
// block introducers, LZW codes packed at the width a decoder expects, the LZW encoder and the
// split into data sub-blocks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace packart {

constexpr uint8_t ImageIntroducer = 0x2C;      // ','
constexpr uint8_t ExtensionIntroducer = 0x21;  // '!'
constexpr uint8_t GifTrailer = 0x3B;           // ';'

constexpr int LzwTableSize = 4096;
constexpr int MaxCodeSize = 12;

// Writes LZW codes least significant bit first, at the width a decoder expects for each: it
// starts at minimum code size + 1 and grows when the next free code reaches the limit, as the
// table fills with every code but the first after a clear.
class CodeWriter {
  public:
    explicit CodeWriter(int minCodeSize);
    int clearCode() const { return 1 << minCodeSize_; }
    int endCode() const { return clearCode() + 1; }
    int nextCode() const { return nextCode_; }
    int codeSize() const { return codeSize_; }
    CodeWriter& put(int code);
    CodeWriter& put(std::initializer_list<int> codes);
    CodeWriter& clear() { return put(clearCode()); }
    CodeWriter& end() { return put(endCode()); }
    // The packed bytes, the last one padded with zero bits.
    std::vector<uint8_t> bytes() const;

  private:
    int minCodeSize_;
    int codeSize_;
    int nextCode_;
    bool afterClear_ = true;
    std::vector<uint8_t> out_;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

// What a well-formed stream has; tests leave parts out.
struct EncodeOptions {
    bool leadingClear = true;
    bool endCode = true;
    // Sends a clear code when the table is full; otherwise the table stays full.
    bool clearWhenFull = true;
};

// The LZW codes of a run of pixels, packed (no sub-blocks). Every pixel must be below the clear
// code.
std::vector<uint8_t> lzwEncode(int minCodeSize, const std::vector<uint8_t>& pixels,
                               EncodeOptions options = {});

// Data split into sub-blocks of at most `blockSize` bytes, with the terminator (or without).
std::vector<uint8_t> subBlocks(const std::vector<uint8_t>& data, int blockSize = 255,
                               bool terminator = true);

}  // namespace packart
