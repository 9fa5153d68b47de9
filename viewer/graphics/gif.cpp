// The GIF picture viewer: the file's block structure, colour tables, extensions, the mode of
// each image, the key wait and the row writer into video memory.
#include "graphics/gif.h"

#include <cstdio>
#include <cstring>

#include "graphics/modes.h"
#include "pc/files.h"
#include "pc/memory.h"
#include "textui/screen.h"

ImageInfo imageInfo;
GifSource gifSource;

const char gifMessages[9][25] = {
    "Ok",
    "Bad file",
    "Bad read",
    "Unexpected end",
    "Bad LZW code",
    "Bad first code",
    "Memory error",
    "Bad symbol size",
    "Unsupported video mode",
};

void setGifSource(pc::FileStream* file) {
    gifSource = GifSource{file, nullptr, 0, 0};
}

void setGifSource(const uint8_t* bytes, uint32_t size) {
    gifSource = GifSource{nullptr, bytes, size, 0};
}

int gifGetByte() {
    if (gifSource.file != nullptr) return gifSource.file->getByte();
    if (gifSource.position < gifSource.size) return gifSource.bytes[gifSource.position++];
    return -1;
}

uint32_t gifRead(uint8_t* dst, uint32_t n) {
    if (gifSource.file != nullptr) return gifSource.file->read(dst, n);
    uint32_t left = gifSource.size - gifSource.position;
    if (n > left) n = left;
    if (n != 0) std::memcpy(dst, gifSource.bytes + gifSource.position, n);
    gifSource.position += n;
    return n;
}

namespace {

// Reads and drops n bytes (n at most 255); true when all of them arrived.
bool skipBytes(uint32_t n) {
    uint8_t scratch[255];
    return gifRead(scratch, n) == n;
}

void skipSubBlocks() {
    for (;;) {
        int size = gifGetByte();
        if (size <= 0) return;
        skipBytes(uint32_t(size));
    }
}

// A colour table of 2^(bits + 1) entries goes into the palette from entry 0 on.
bool readColourTable(uint8_t bits) {
    uint32_t bytes = 3u << ((bits & 7) + 1);
    return gifRead(paletteBuffer, bytes) == bytes;
}

GifResult readImage() {
    uint8_t descriptor[9];
    if (gifRead(descriptor, 9) < 9) return GifBadRead;
    imageInfo.width = uint16_t(descriptor[4] | descriptor[5] << 8);
    imageInfo.height = uint16_t(descriptor[6] | descriptor[7] << 8);
    imageInfo.flags = descriptor[8];
    if ((imageInfo.flags & 0x80) != 0 && !readColourTable(imageInfo.flags)) return GifBadRead;
    int minCodeSize = gifGetByte();
    if (minCodeSize < 0) return GifBadFile;
    if (choosePictureMode(imageInfo.width, imageInfo.height) != 0) return GifUnsupportedMode;
    setPalette256(paletteBuffer);
    GifResult result = decodeImage(uint16_t(minCodeSize));
    // waitKey takes an extended key whole, so it cannot count for the next picture too.
    waitKey();
    setVgaMode(0x03);
    return result;
}

}  // namespace

void viewGif(const char* path) {
    pc::FileStream file;
    if (!file.open(path, "rb")) {
        char text[96];
        std::snprintf(text, sizeof text, "Couldn't open %s", path);
        messageBox(text);
        return;
    }
    setGifSource(&file);
    GifResult result = readGif();
    if (result != GifOk) messageBox(gifMessages[result]);
    file.close();
    gifSource = GifSource{};
}

GifResult readGif() {
    uint8_t header[13];
    if (gifRead(header, 13) < 13 || std::memcmp(header, "GIF", 3) != 0) return GifBadFile;
    if ((header[10] & 0x80) != 0 && !readColourTable(header[10])) return GifBadRead;
    for (;;) {
        int introducer = gifGetByte();
        if (introducer == 0x2C) {
            GifResult result = readImage();
            if (result != GifOk) return result;
        } else if (introducer == 0x21) {
            skipExtension();
        } else if (introducer != 0x00) {
            // The trailer, the end of the file or anything unknown ends the file.
            return GifOk;
        }
    }
}

void skipExtension() {
    switch (gifGetByte()) {
        case 0x01:  // plain text: block size 12 and its header
            if (skipBytes(13)) skipSubBlocks();
            break;
        case 0xF9:  // graphic control: block size 4, four bytes, terminator
            skipBytes(6);
            break;
        case 0xFE:  // comment
            skipSubBlocks();
            break;
        case 0xFF:  // application: block size 11, identifier and authentication code
            if (skipBytes(12)) skipSubBlocks();
            break;
        case -1:
            break;
        default:
            // Unknown labels follow the same sub-block layout; skipping it keeps the picture
            // after it.
            skipSubBlocks();
            break;
    }
}

void putPictureRow(const uint8_t* row, uint16_t y) {
    // The mode choice keeps the image within the mode; the row writer does not rely on it.
    uint32_t width = imageInfo.width;
    if (width > modeWidth) width = modeWidth;
    if (width > 1280) width = 1280;
    if (y >= modeHeight) return;

    if (modeWidth == 320) {
        if (y >= imageInfo.height) return;
        pc::farCopy(pc::FarPtr{pc::GraphicsSegment, uint16_t(y * 320u)}, row, width);
        return;
    }

    copyToVesaFrame(uint32_t(y) * modeWidth, row, width);
}
