// Small GIF files built from readable recipes: the pack's LZW encoder and writer of hand-picked
// codes, and a builder of the block structure around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif_encoding.h"

namespace gifrecipe {

using Bytes = std::vector<uint8_t>;

using packart::CodeWriter;
using packart::EncodeOptions;
using packart::lzwEncode;
using packart::subBlocks;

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
