// Small GIF files built from readable recipes: an LZW encoder, a writer of hand-picked codes
// and a builder of the block structure around them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace gifrecipe {

using Bytes = std::vector<uint8_t>;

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
    Bytes bytes() const;

  private:
    int minCodeSize_;
    int codeSize_;
    int nextCode_;
    bool afterClear_ = true;
    Bytes out_;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

struct EncodeOptions {
    bool leadingClear = true;
    bool endCode = true;
    // Sends a clear code when the table is full; otherwise the table stays full.
    bool clearWhenFull = true;
};

// The LZW data of a run of pixels.
Bytes lzwEncode(int minCodeSize, const Bytes& pixels, EncodeOptions options = {});

// Data split into sub-blocks of at most `blockSize` bytes, with the terminator (or without).
Bytes subBlocks(const Bytes& data, int blockSize = 255, bool terminator = true);

// A colour table of 2^(bits + 1) entries where entry i is (i, 255 - i, i * 7) in bytes.
Bytes colourTable(int bits);

class GifBuilder {
  public:
    // Signature, version and logical screen descriptor; `tableBits` >= 0 adds a global table
    // of colourTable(tableBits).
    GifBuilder& header(const char* version = "89a", uint16_t width = 1, uint16_t height = 1,
                       int tableBits = -1);
    // An image descriptor (left and top 0), its local table (`tableBits` >= 0), the minimum
    // code size and the data as given (sub-blocks included).
    GifBuilder& image(uint16_t width, uint16_t height, int minCodeSize, const Bytes& data,
                      bool interlaced = false, int tableBits = -1);
    // An image of these pixels, LZW-coded in 255-byte sub-blocks.
    GifBuilder& picture(uint16_t width, uint16_t height, int minCodeSize, const Bytes& pixels,
                        bool interlaced = false, int tableBits = -1);
    // Introducer 21h, the label, then the given bytes as they are.
    GifBuilder& extension(uint8_t label, const Bytes& body);
    GifBuilder& raw(const Bytes& more);
    GifBuilder& trailer();
    const Bytes& bytes() const { return bytes_; }

  private:
    Bytes bytes_;
};

Bytes concat(Bytes first, const Bytes& second);

// width x height pixels where pixel (x, y) is (x * 3 + y * 5) % colours.
Bytes patternPixels(int width, int height, int colours);

}  // namespace gifrecipe
