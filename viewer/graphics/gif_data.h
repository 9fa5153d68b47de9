// The GIF reader's records, shared by the picture code (gif.cpp) and the LZW decoder
// (gif_lzw.cpp): the image being read, the result codes, the block introducers and the byte
// source both read from. Data only.
#pragma once

#include <cstdint>

#include "io/byte_source.h"

// What the reader keeps of the image being read.
struct ImageInfo {
    uint16_t width;
    uint16_t height;
    uint8_t flags;  // bit 7 local colour table, bit 6 interlaced, bits 0-2 table size
};

extern ImageInfo imageInfo;

// The tallest picture mode.
constexpr uint16_t PictureRowsMost = 1024;

// The picture screen between the images of one file. An image in the mode of the one before
// keeps the mode and the palette and clears only what that one drew, which shows the same
// screen as setting the mode again (it clears the frame) at a fraction of the cost.
struct PictureScreen {
    uint16_t mode;                    // the picture mode left on; 0: the text mode
    bool paletteSet;                  // the DAC holds `palette`
    uint8_t palette[768];             // the palette last sent to the DAC
    uint16_t drawn[PictureRowsMost];  // the pixels drawn of each row from its left
};

extern PictureScreen pictureScreen;

// The result of reading a file; indexes GifMessages.
enum GifResult : uint16_t {
    GifOk = 0,
    GifBadFile = 1,
    GifBadRead = 2,
    GifUnexpectedEnd = 3,
    GifBadLzwCode = 4,
    GifBadFirstCode = 5,
    GifMemoryError = 6,
    GifBadSymbolSize = 7,
    GifUnsupportedMode = 8,
};

extern const char GifMessages[9][25];

// The bytes that begin each block of the file after its header.
constexpr uint8_t ImageIntroducer = 0x2C;      // ','
constexpr uint8_t ExtensionIntroducer = 0x21;  // '!'
constexpr uint8_t GifTrailer = 0x3B;           // ';'
// The zero-length sub-block that ends a block's data.
constexpr uint8_t BlockTerminator = 0x00;

// Where the reader takes its bytes from: the open file, or a byte range in memory (for tools
// and tests that hold a file already).
extern ByteSource gifSource;
