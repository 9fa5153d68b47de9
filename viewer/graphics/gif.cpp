// The GIF picture viewer: the file's block structure, colour tables, extensions, the mode of
// each image, the key wait and the row writer into video memory.
#include "graphics/gif.h"

#include <cstdio>
#include <cstring>

#include "graphics/gif_lzw.h"
#include "graphics/modes.h"
#include "pc/files.h"
#include "pc/memory.h"
#include "textui/screen.h"

ImageInfo imageInfo;
PictureScreen pictureScreen;
ByteSource gifSource;
GifRowSink gifRowSink = putPictureRow;

const char GifMessages[9][25] = {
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

namespace {

constexpr uint16_t RowBufferSize = 1280;  // the widest image any mode holds

// Bits of the screen and image descriptors' packed bytes.
constexpr uint8_t GlobalTableFlag = 0x80;
constexpr uint8_t LocalTableFlag = 0x80;
constexpr uint8_t InterlacedFlag = 0x40;

// The extension labels the reader knows.
constexpr uint8_t PlainTextLabel = 0x01;
constexpr uint8_t GraphicControlLabel = 0xF9;
constexpr uint8_t CommentLabel = 0xFE;
constexpr uint8_t ApplicationLabel = 0xFF;

// The rows of each interlace pass: from its start row in steps; after the fourth pass any
// further rows all go to row 0.
constexpr uint8_t InterlaceStart[5] = {0, 4, 2, 1, 0};
constexpr uint8_t InterlaceStep[5] = {8, 8, 4, 2, 0};

uint8_t rowBuffer[RowBufferSize];      // the row being built
uint8_t droppedPixels[RowBufferSize];  // where the pixels past the row buffer go

// Back to the text mode after the pictures.
void leavePictureMode() {
    if (pictureScreen.mode == 0) return;
    pictureScreen.mode = 0;
    setVgaMode(0x03);
}

// Clears n bytes of the frame from linear offset `at`.
void clearFrame(uint32_t at, uint32_t n) {
    if (modeWidth == 320) {
        pc::farFill(pc::FarPtr{pc::GraphicsSegment, uint16_t(at)}, 0, n);
    } else {
        fillVesaFrame(at, 0, n);
    }
}

// The mode for the next image: kept, with what the image before drew cleared, when it is the
// one already on; else set, which clears the frame and loads the DAC's default colours. A run
// of drawn rows is cleared in one fill: past what a row drew it holds zeros already.
void enterPictureMode(uint16_t mode) {
    if (pictureScreen.mode == mode) {
        const uint16_t rows = modeHeight < PictureRowsMost ? modeHeight : PictureRowsMost;
        for (uint16_t y = 0; y < rows; ++y) {
            if (pictureScreen.drawn[y] == 0) continue;
            const uint16_t first = y;
            while (y + 1 < rows && pictureScreen.drawn[y + 1] != 0) ++y;
            const uint32_t from = uint32_t(first) * modeWidth;
            clearFrame(from, uint32_t(y) * modeWidth + pictureScreen.drawn[y] - from);
        }
    } else {
        leavePictureMode();
        setPictureMode(mode);
        pictureScreen.mode = mode;
        pictureScreen.paletteSet = false;
    }
    std::memset(pictureScreen.drawn, 0, sizeof pictureScreen.drawn);
}

// The palette into the DAC. When the DAC holds the last one sent, only the runs of entries
// whose 6-bit values differ are loaded, a block each.
void showPalette() {
    if (!pictureScreen.paletteSet) {
        setPalette256(paletteBuffer);
    } else {
        auto same = [](int k) {
            for (int c = 0; c < 3; ++c)
                if ((pictureScreen.palette[k * 3 + c] >> 2) != (paletteBuffer[k * 3 + c] >> 2))
                    return false;
            return true;
        };
        int i = 0;
        while (i < 256) {
            if (same(i)) {
                ++i;
                continue;
            }
            const int first = i;
            while (i < 256 && !same(i)) ++i;
            setPaletteEntries(paletteBuffer, uint16_t(first), uint16_t(i - first));
        }
    }
    std::memcpy(pictureScreen.palette, paletteBuffer, sizeof pictureScreen.palette);
    pictureScreen.paletteSet = true;
}

// Reads and drops n bytes (n at most 255); true when all of them arrived.
bool skipBytes(uint32_t n) {
    uint8_t scratch[255];
    return sourceRead(gifSource, scratch, n) == n;
}

void skipSubBlocks() {
    for (;;) {
        int size = sourceByte(gifSource);
        if (size <= 0) return;
        skipBytes(uint32_t(size));
    }
}

// A colour table of 2^(bits + 1) entries goes into the palette from entry 0 on.
bool readColourTable(uint8_t bits) {
    uint32_t bytes = 3u << ((bits & 7) + 1);
    return sourceRead(gifSource, paletteBuffer, bytes) == bytes;
}

GifResult readImage() {
    uint8_t descriptor[9];
    if (sourceRead(gifSource, descriptor, 9) < 9) return GifBadRead;
    imageInfo.width = uint16_t(descriptor[4] | descriptor[5] << 8);
    imageInfo.height = uint16_t(descriptor[6] | descriptor[7] << 8);
    imageInfo.flags = descriptor[8];
    if ((imageInfo.flags & LocalTableFlag) != 0 && !readColourTable(imageInfo.flags))
        return GifBadRead;
    int minCodeSize = sourceByte(gifSource);
    if (minCodeSize < 0) return GifBadFile;
    const uint16_t mode = pictureModeFor(imageInfo.width, imageInfo.height);
    if (mode == 0) return GifUnsupportedMode;
    enterPictureMode(mode);
    showPalette();
    GifResult result = decodeImage(uint16_t(minCodeSize));
    // waitKey takes an extended key whole, so it cannot count for the next picture too. The
    // mode stays on for an image after this one; readGif returns to the text mode.
    waitKey();
    return result;
}

// The row after y: the next one, or the next of the interlace pass (moving to the next pass
// at the bottom).
uint16_t nextRow(uint16_t y, uint16_t& pass) {
    if ((imageInfo.flags & InterlacedFlag) == 0) return y < 0xFFFF ? uint16_t(y + 1) : y;
    uint32_t next = uint32_t(y) + InterlaceStep[pass];
    while (next >= imageInfo.height && pass < 4) {
        ++pass;
        next = InterlaceStart[pass];
    }
    return uint16_t(next);
}

// Takes n pixels of the row from the decoder and drops them; true when all of them came.
bool dropPixels(uint32_t n) {
    while (n != 0) {
        uint32_t take = n < RowBufferSize ? n : RowBufferSize;
        if (lzwPixels(droppedPixels, take) < take) return false;
        n -= take;
    }
    return true;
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
    sourceFromFile(gifSource, file);
    GifResult result = readGif();
    if (result != GifOk) messageBox(GifMessages[result]);
    file.close();
    sourceFromBytes(gifSource, nullptr, 0);
}

namespace {

// The images of the file, the last one's mode left on.
GifResult readImages() {
    uint8_t header[13];
    if (sourceRead(gifSource, header, 13) < 13 || std::memcmp(header, "GIF", 3) != 0)
        return GifBadFile;
    if ((header[10] & GlobalTableFlag) != 0 && !readColourTable(header[10])) return GifBadRead;
    for (;;) {
        int introducer = sourceByte(gifSource);
        if (introducer == ImageIntroducer) {
            GifResult result = readImage();
            if (result != GifOk) return result;
        } else if (introducer == ExtensionIntroducer) {
            skipExtension();
        } else if (introducer != BlockTerminator) {
            // The trailer, the end of the file or anything unknown ends the file. A stray
            // terminator (the one after image data) is passed over.
            return GifOk;
        }
    }
}

}  // namespace

GifResult readGif() {
    const GifResult result = readImages();
    leavePictureMode();
    return result;
}

void skipExtension() {
    switch (sourceByte(gifSource)) {
        case PlainTextLabel:  // block size 12 and the 12 header bytes
            if (skipBytes(13)) skipSubBlocks();
            break;
        case GraphicControlLabel:  // block size 4, four bytes, terminator
            skipBytes(6);
            break;
        case CommentLabel:
            skipSubBlocks();
            break;
        case ApplicationLabel:  // block size 11, identifier and authentication code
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

GifResult decodeImage(uint16_t minCodeSize) {
    if (!startLzw(minCodeSize)) return GifBadSymbolSize;
    const uint16_t width = imageInfo.width;
    // An image of width 0 never completes a row: its pixels have nowhere to go.
    if (width == 0) {
        while (dropPixels(RowBufferSize)) {
        }
        return lzwDecoder.result;
    }
    // A row wider than the buffer keeps counting to its width but stores no more. A row that
    // is not complete when the pixels end is not drawn.
    const uint16_t stored = width < RowBufferSize ? width : RowBufferSize;
    uint16_t y = 0;
    uint16_t pass = 0;
    while (lzwPixels(rowBuffer, stored) == stored && dropPixels(uint32_t(width - stored))) {
        gifRowSink(rowBuffer, y);
        y = nextRow(y, pass);
    }
    return lzwDecoder.result;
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
    } else {
        copyToVesaFrame(uint32_t(y) * modeWidth, row, width);
    }
    if (y < PictureRowsMost && pictureScreen.drawn[y] < width)
        pictureScreen.drawn[y] = uint16_t(width);
}
