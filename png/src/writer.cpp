#include "png/writer.h"

#include <spng.h>
#include <zlib.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace png {

namespace {

constexpr size_t SignatureBytes = 8;
constexpr size_t ChunkHeaderBytes = 8;  // length, type
constexpr size_t CrcBytes = 4;
constexpr size_t AnimationControlBytes = 8;
constexpr size_t FrameControlBytes = 26;

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t crcOf(uint32_t crc, const uint8_t* data, size_t n) {
    return uint32_t(crc32(crc, data, uInt(n)));
}

// Passes the encoder's bytes on chunk by chunk and turns them into the chunks of an animated
// PNG: the first frame's stream gets the animation and frame controls before its image data
// and loses its end; a later frame's stream keeps only its image data, as frame data chunks
// numbered on from the ones before.
class AnimationStream {
  public:
    enum class Frame : uint8_t { First, Later };

    AnimationStream(const ByteSink& sink, const Picture& picture, Frame frame, uint32_t& sequence)
        : sink_(sink), picture_(picture), frame_(frame), sequence_(sequence) {}

    bool take(const uint8_t* data, size_t n) {
        while (n > 0) {
            size_t used = 0;
            if (!step(data, n, used)) return false;
            data += used;
            n -= used;
        }
        return true;
    }

  private:
    enum class Stage : uint8_t { Signature, Header, Data, Crc };
    enum class Fate : uint8_t { Pass, Drop, FrameData };

    bool step(const uint8_t* data, size_t n, size_t& used) {
        switch (stage_) {
            case Stage::Signature: {
                used = std::min(n, SignatureBytes - got_);
                got_ += used;
                if (got_ == SignatureBytes) startHeader();
                return frame_ == Frame::Later || sink_(data, used);
            }
            case Stage::Header: {
                used = std::min(n, ChunkHeaderBytes - got_);
                std::memcpy(header_.data() + got_, data, used);
                got_ += used;
                if (got_ == ChunkHeaderBytes) return startChunk();
                return true;
            }
            case Stage::Data: {
                used = size_t(std::min<uint64_t>(n, left_));
                left_ -= used;
                bool ok = pass(data, used);
                if (left_ == 0) {
                    stage_ = Stage::Crc;
                    got_ = 0;
                }
                return ok;
            }
            case Stage::Crc: {
                used = std::min(n, CrcBytes - got_);
                got_ += used;
                bool ok = true;
                if (fate_ == Fate::Pass) ok = sink_(data, used);
                if (got_ == CrcBytes) {
                    if (fate_ == Fate::FrameData) ok = ok && writeCrc();
                    startHeader();
                }
                return ok;
            }
        }
        return false;
    }

    void startHeader() {
        stage_ = Stage::Header;
        got_ = 0;
    }

    bool startChunk() {
        const uint32_t length = get32(header_.data());
        const bool imageData = std::memcmp(header_.data() + 4, "IDAT", 4) == 0;
        const bool end = std::memcmp(header_.data() + 4, "IEND", 4) == 0;
        bool ok = true;
        if (imageData && !controlled_) {
            controlled_ = true;
            if (frame_ == Frame::First) ok = writeAnimationControl();
            ok = ok && writeFrameControl();
        }
        if (frame_ == Frame::First) {
            fate_ = end ? Fate::Drop : Fate::Pass;
        } else {
            fate_ = imageData ? Fate::FrameData : Fate::Drop;
        }
        if (fate_ == Fate::Pass) ok = ok && sink_(header_.data(), ChunkHeaderBytes);
        if (fate_ == Fate::FrameData) {
            std::array<uint8_t, 12> head;
            put32(head.data(), length + 4);
            std::memcpy(head.data() + 4, "fdAT", 4);
            put32(head.data() + 8, sequence_++);
            crc_ = crcOf(0, head.data() + 4, 8);
            ok = ok && sink_(head.data(), head.size());
        }
        left_ = length;
        got_ = 0;
        stage_ = length > 0 ? Stage::Data : Stage::Crc;
        return ok;
    }

    bool pass(const uint8_t* data, size_t n) {
        if (fate_ == Fate::Drop) return true;
        if (fate_ == Fate::FrameData) crc_ = crcOf(crc_, data, n);
        return sink_(data, n);
    }

    bool writeCrc() {
        uint8_t crc[CrcBytes];
        put32(crc, crc_);
        return sink_(crc, CrcBytes);
    }

    bool writeChunk(const char* type, const uint8_t* body, size_t n) {
        uint8_t head[ChunkHeaderBytes];
        put32(head, uint32_t(n));
        std::memcpy(head + 4, type, 4);
        uint8_t crc[CrcBytes];
        put32(crc, crcOf(crcOf(0, head + 4, 4), body, n));
        return sink_(head, sizeof head) && sink_(body, n) && sink_(crc, sizeof crc);
    }

    bool writeAnimationControl() {
        uint8_t body[AnimationControlBytes];
        put32(body, picture_.frames);
        put32(body + 4, 0);  // plays for ever
        return writeChunk("acTL", body, sizeof body);
    }

    bool writeFrameControl() {
        uint8_t body[FrameControlBytes] = {};
        put32(body, sequence_++);
        put32(body + 4, picture_.width);
        put32(body + 8, picture_.height);
        // Offsets 0, 0; then the delay; dispose and blend 0: each frame replaces the last.
        body[20] = uint8_t(picture_.delayNumerator >> 8);
        body[21] = uint8_t(picture_.delayNumerator);
        body[22] = uint8_t(picture_.delayDenominator >> 8);
        body[23] = uint8_t(picture_.delayDenominator);
        return writeChunk("fcTL", body, sizeof body);
    }

    const ByteSink& sink_;
    const Picture& picture_;
    Frame frame_;
    uint32_t& sequence_;
    Stage stage_ = Stage::Signature;
    Fate fate_ = Fate::Pass;
    size_t got_ = 0;
    uint64_t left_ = 0;
    uint32_t crc_ = 0;
    bool controlled_ = false;
    std::array<uint8_t, ChunkHeaderBytes> header_{};
};

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Where the encoder's bytes go: straight to the sink, or through an animation stream.
struct Output {
    const ByteSink* sink;
    AnimationStream* animation;
    bool failed = false;
};

int writeBytes(spng_ctx*, void* user, void* data, size_t n) {
    Output& out = *static_cast<Output*>(user);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const bool ok =
        out.animation != nullptr ? out.animation->take(bytes, n) : (*out.sink)(bytes, n);
    if (!ok) out.failed = true;
    return ok ? 0 : SPNG_IO_ERROR;
}

// Packs one byte a pixel into Depth bits a pixel, the leftmost pixel in the high bits. A
// fixed depth lets the compiler unroll and vectorise the loop.
template <int Depth>
void packAs(const uint8_t* pixels, uint32_t width, uint8_t* out) {
    constexpr uint32_t PerByte = 8 / Depth;
    const uint32_t whole = width / PerByte;
    for (uint32_t i = 0; i < whole; ++i) {
        const uint8_t* p = pixels + i * PerByte;
        uint8_t b = 0;
        for (uint32_t k = 0; k < PerByte; ++k) b = uint8_t(b << Depth | p[k]);
        out[i] = b;
    }
    if (const uint32_t rest = width - whole * PerByte; rest > 0) {
        uint8_t b = 0;
        for (uint32_t k = 0; k < rest; ++k) b = uint8_t(b << Depth | pixels[whole * PerByte + k]);
        out[whole] = uint8_t(b << (Depth * (PerByte - rest)));
    }
}

// Four bits a pixel, eight pixels at a time in one word.
void packNibbles(const uint8_t* pixels, uint32_t width, uint8_t* out) {
    static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big);
    uint32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= width; x += 8, out += 4) {
            uint64_t v;
            std::memcpy(&v, pixels + x, 8);
            // Each 16-bit lane holds two pixels, the left one low: make it one byte, left high.
            v = ((v & 0x00FF00FF00FF00FFull) << 4 | (v >> 8 & 0x00FF00FF00FF00FFull));
            v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
            v = (v | v >> 16) & 0x00000000FFFFFFFFull;
            const uint32_t four = uint32_t(v);
            std::memcpy(out, &four, 4);
        }
    }
    packAs<4>(pixels + x, width - x, out);
}

void pack(const uint8_t* pixels, uint32_t width, int depth, uint8_t* out) {
    switch (depth) {
        case 1:
            return packAs<1>(pixels, width, out);
        case 2:
            return packAs<2>(pixels, width, out);
        default:
            return packNibbles(pixels, width, out);
    }
}

bool encodeFrame(const Picture& picture, uint32_t frame, const RowSource& rows, Output& out,
                 std::string& error) {
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    const bool indexed = !picture.palette.empty();
    const int depth = indexed ? bitDepthFor(picture.palette.size()) : 8;
    spng_ihdr ihdr{};
    ihdr.width = picture.width;
    ihdr.height = picture.height;
    ihdr.bit_depth = uint8_t(depth);
    ihdr.color_type = indexed ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR;
    int rc = spng_set_png_stream(ctx.get(), writeBytes, &out);
    if (rc == 0) rc = spng_set_ihdr(ctx.get(), &ihdr);
    if (rc == 0 && indexed) {
        spng_plte plte{};
        plte.n_entries = uint32_t(picture.palette.size());
        for (size_t i = 0; i < picture.palette.size(); ++i)
            plte.entries[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b,
                               255};
        rc = spng_set_plte(ctx.get(), &plte);
    }
    if (rc == 0 && picture.hasTransparent) {
        spng_trns trns{};
        const Rgb t = picture.transparent;
        if (indexed) {
            // Alpha entries stop at the last transparent index; the ones after it stay opaque.
            for (size_t i = 0; i < picture.palette.size(); ++i) {
                trns.type3_alpha[i] = picture.palette[i] == t ? 0 : 255;
                if (picture.palette[i] == t) trns.n_type3_entries = uint32_t(i + 1);
            }
        } else {
            trns.red = t.r;
            trns.green = t.g;
            trns.blue = t.b;
        }
        if (!indexed || trns.n_type3_entries > 0) rc = spng_set_trns(ctx.get(), &trns);
    }
    // Flat colour in long runs: rows without filters and a fast deflate level give pictures
    // close to the smallest in a fraction of the time.
    if (rc == 0) rc = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
    if (rc == 0) rc = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 2);
    if (rc == 0)
        rc = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                               SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    const size_t pixelBytes = indexed ? size_t(picture.width) : size_t(picture.width) * 3;
    const size_t rowBytes = indexed ? (size_t(picture.width) * size_t(depth) + 7) / 8 : pixelBytes;
    std::vector<uint8_t> pixels(pixelBytes);
    std::vector<uint8_t> packed(depth < 8 ? rowBytes : 0);
    for (uint32_t y = 0; rc == 0 && y < picture.height; ++y) {
        rows(frame, y, pixels.data());
        const uint8_t* row = pixels.data();
        if (depth < 8) {
            pack(pixels.data(), picture.width, depth, packed.data());
            row = packed.data();
        }
        rc = spng_encode_row(ctx.get(), row, rowBytes);
        if (rc == SPNG_EOI && y + 1 == picture.height) rc = 0;
    }
    if (rc != 0) {
        error = out.failed ? std::string() : std::string("PNG encoder: ") + spng_strerror(rc);
        return false;
    }
    return true;
}

}  // namespace

int bitDepthFor(size_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    if (colours <= 16) return 4;
    return 8;
}

bool writePng(const Picture& picture, const RowSource& rows, const ByteSink& sink,
              std::string& error) {
    if (picture.width == 0 || picture.height == 0 || picture.width > MaxDimension ||
        picture.height > MaxDimension) {
        error = "a picture of " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " pixels is beyond what PNG can hold";
        return false;
    }
    if (picture.palette.size() > 256 || picture.frames == 0) {
        error = "no such picture";
        return false;
    }
    if (picture.frames == 1) {
        Output out{&sink, nullptr};
        return encodeFrame(picture, 0, rows, out, error);
    }
    uint32_t sequence = 0;
    for (uint32_t f = 0; f < picture.frames; ++f) {
        AnimationStream stream(
            sink, picture, f == 0 ? AnimationStream::Frame::First : AnimationStream::Frame::Later,
            sequence);
        Output out{&sink, &stream};
        if (!encodeFrame(picture, f, rows, out, error)) return false;
    }
    static constexpr uint8_t End[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    if (!sink(End, sizeof End)) {
        error.clear();
        return false;
    }
    return true;
}

}  // namespace png
