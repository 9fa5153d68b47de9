// The GIF decoder and picture viewer.
#pragma once

#include <cstdint>

#include "io/byte_source.h"

void viewGif(const char* path);

// What the reader keeps of the image being read.
struct ImageInfo {
    uint16_t width;
    uint16_t height;
    uint8_t flags;  // bit 7 local colour table, bit 6 interlaced, bits 0-2 table size
};

extern ImageInfo imageInfo;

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

// Reads the source from its start and shows its images, each until a key.
GifResult readGif();
// Reads past one extension block; its introducer has been read.
void skipExtension();
// Decodes the image data that follows and sends each finished row to gifRowSink.
GifResult decodeImage(uint16_t minCodeSize);
// Copies imageInfo.width pixels of a finished row to row y of the screen.
void putPictureRow(const uint8_t* row, uint16_t y);

// Where decodeImage sends finished rows: putPictureRow, unless a tool looks at them itself.
using GifRowSink = void (*)(const uint8_t* row, uint16_t y);
extern GifRowSink gifRowSink;
