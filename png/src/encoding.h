// What every picture png/ writes is made of: the chunks before the image data (through
// libspng), chunks with their CRC, and the image data of a frame's rows, compressed. The still
// and the animated writers both write through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "png/animation.h"
#include "png/writer.h"

struct libdeflate_compressor;

namespace png::encoding {

// The signature and the chunks before the image data: the header, the palette and the
// transparent colour.
bool writeHeader(const Picture& picture, int depth, const ByteSink& sink, std::string& error);

// Writes chunks to the sink. The animation's control chunks and the image data of its later
// frames are numbered on from the chunk before.
class ChunkWriter {
  public:
    explicit ChunkWriter(const ByteSink& sink) : sink_(sink) {}

    // The first frame's image data goes into image data chunks, a later frame's into frame
    // data chunks.
    bool imageData(uint32_t frame, const uint8_t* data, size_t n);
    // Played for ever.
    bool animationControl(uint32_t frames);
    // The frame's place and delay (its pixels are not read). Each frame is drawn over what
    // the one before left, its pixels replacing those below.
    bool frameControl(const AnimationFrame& frame);
    bool end();

  private:
    bool chunk(const char* type, const uint8_t* body, size_t n);

    const ByteSink& sink_;
    uint32_t sequence_ = 0;
};

// The rows of one frame: width by height pixels of `depth` bits (1, 2, 4 or 8 bits of a
// palette index), or of red, green and blue bytes when truecolour.
struct FrameLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 8;
    bool truecolour = false;
};

// Compresses the frames of one picture and writes them as image data, with one compressor
// for them all. A frame that fits in wholeFrameLimit bytes is compressed whole, by libdeflate
// or, when it is large and the spread gives four or more threads, in bands by that many; a
// larger one is streamed through zlib a row at a time.
class ImageDataWriter {
  public:
    explicit ImageDataWriter(size_t wholeFrameLimit = WholeFrameLimit, Spread spread = {});
    ~ImageDataWriter();

    // Writes frame `frame`, its rows taken from `rows`; gives false with a reason (empty when
    // the sink refused bytes).
    bool write(const FrameLayout& layout, const RowSource& rows, uint32_t frame, ChunkWriter& out,
               std::string& error);

  private:
    struct CompressorFree {
        void operator()(libdeflate_compressor* c) const;
    };
    size_t wholeFrameLimit_;
    Spread spread_;
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor_;
};

}  // namespace png::encoding
