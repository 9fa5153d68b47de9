#include "encoding.h"

#include <libdeflate.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace png::encoding {

namespace {

constexpr size_t ChunkHeaderBytes = 8;  // length, type
constexpr size_t CrcBytes = 4;
constexpr size_t AnimationControlBytes = 8;
constexpr size_t FrameControlBytes = 26;
// A frame streamed through zlib goes out in image data chunks of this size.
constexpr size_t StreamChunkBytes = 1 << 16;
// libdeflate's level for whole frames: faster than zlib's default level, and smaller on whole
// pictures (a little larger on the few rows an animation's frame often covers).
constexpr int WholeFrameLevel = 6;
constexpr int StreamLevel = 6;
// A frame of at least MinSpreadBytes compressed by several threads goes in bands of at least
// MinBandBytes, each band by zlib primed with the window before it. zlib takes about 2.5 times
// libdeflate's time a byte (and packs text art a little smaller), so fewer than four threads
// would not be faster; below a megabyte, starting the threads costs what they save.
constexpr size_t MinSpreadBytes = size_t(1) << 20;
constexpr size_t MinBandBytes = size_t(128) << 10;
constexpr unsigned MinBands = 4;
// More bands than threads even out their costs; each band costs a little of its own (the
// window drawn again, the compressor set up).
constexpr size_t MaxBands = 64;
constexpr size_t WindowBytes = 32768;
constexpr int RawDeflateBits = -15;
// The zlib stream's header: deflate with a 32 KB window, the default level.
constexpr uint8_t ZlibHeader[2] = {0x78, 0x9C};
constexpr uint8_t FilterNone = 0;

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

struct HeaderOutput {
    const ByteSink* sink;
    bool failed = false;
};

int writeBytes(spng_ctx*, void* user, void* data, size_t n) {
    HeaderOutput& out = *static_cast<HeaderOutput*>(user);
    if ((*out.sink)(static_cast<const uint8_t*>(data), n)) return 0;
    out.failed = true;
    return SPNG_IO_ERROR;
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

// The rows of one frame as the image data stream holds them before compression: each a
// filter byte and its pixels at the picture's depth. Text art is flat colour in long runs:
// unfiltered rows compress best.
class FilteredRows {
  public:
    FilteredRows(const FrameLayout& layout, const RowSource& rows, uint32_t frame)
        : layout_(layout),
          rows_(rows),
          frame_(frame),
          pixelBytes_(layout.truecolour ? size_t(layout.width) * 3 : size_t(layout.width)),
          rowBytes_(layout.depth < 8 ? (size_t(layout.width) * size_t(layout.depth) + 7) / 8
                                     : pixelBytes_) {
        if (layout.depth < 8) pixels_.resize(pixelBytes_);
    }

    size_t bytes() const { return size_t(rowBytes_ + 1) * layout_.height; }
    size_t rowBytes() const { return rowBytes_ + 1; }

    // Row y into `out`, rowBytes() bytes.
    void row(uint32_t y, uint8_t* out) {
        out[0] = FilterNone;
        if (layout_.depth == 8) return rows_(frame_, y, out + 1);
        rows_(frame_, y, pixels_.data());
        switch (layout_.depth) {
            case 1:
                return packAs<1>(pixels_.data(), layout_.width, out + 1);
            case 2:
                return packAs<2>(pixels_.data(), layout_.width, out + 1);
            default:
                return packNibbles(pixels_.data(), layout_.width, out + 1);
        }
    }

  private:
    const FrameLayout& layout_;
    const RowSource& rows_;
    uint32_t frame_;
    size_t pixelBytes_;
    size_t rowBytes_;
    std::vector<uint8_t> pixels_;
};

// zlib's memory for one thread of a frame's bands, out of the one block the bands take:
// threads that each asked the C library for memory as they went held each other up. zlib
// takes about 262 KB at these settings; anything beyond the share comes from the C library.
struct Arena {
    uint8_t* begin;
    uint8_t* next;
    uint8_t* end;
};

constexpr size_t ArenaBytes = size_t(320) << 10;
constexpr size_t CacheLine = 64;

size_t aligned(size_t n) {
    return (n + CacheLine - 1) / CacheLine * CacheLine;
}

voidpf arenaAlloc(voidpf opaque, uInt items, uInt size) {
    Arena& a = *static_cast<Arena*>(opaque);
    const size_t n = aligned(size_t(items) * size);
    if (size_t(a.end - a.next) < n) return std::calloc(items, size);
    void* p = a.next;
    a.next += n;
    return p;
}

void arenaFree(voidpf opaque, voidpf p) {
    const Arena& a = *static_cast<const Arena*>(opaque);
    if (p < static_cast<void*>(a.begin) || p >= static_cast<void*>(a.end)) std::free(p);
}

// One band of a frame's rows: compressed as raw deflate primed with the window of rows before
// it, ending byte-aligned with an empty stored block so that the next band's bits follow on,
// or for the last band with the final block.
struct Band {
    uint32_t firstRow = 0, endRow = 0, windowRows = 0;
    bool last = false;
    uint8_t* packed = nullptr;
    size_t packedBound = 0, packedBytes = 0;
    uint32_t adler = 1;
    size_t bytes = 0;
    bool ok = false;
};

// A thread of a frame's bands: its own source of the rows, room to draw a band and its
// window, and one zlib stream reset for each band it takes.
class BandWorker {
  public:
    BandWorker(const FrameLayout& layout, RowSource source, uint32_t frame, uint8_t* room,
               uint8_t* arena)
        : source_(std::move(source)),
          rows_(layout, source_, frame),
          room_(room),
          arena_{arena, arena, arena + ArenaBytes} {}

    ~BandWorker() {
        if (started_) deflateEnd(&z_);
    }

    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;

    void run(Band& band) {
        const size_t rowBytes = rows_.rowBytes();
        const uint32_t from = band.firstRow - band.windowRows;
        for (uint32_t y = from; y < band.endRow; ++y)
            rows_.row(y, room_ + size_t(y - from) * rowBytes);
        const size_t windowBytes = std::min(size_t(band.windowRows) * rowBytes, WindowBytes);
        const uint8_t* data = room_ + size_t(band.windowRows) * rowBytes;
        band.bytes = size_t(band.endRow - band.firstRow) * rowBytes;
        band.adler = uint32_t(libdeflate_adler32(1, data, band.bytes));
        if (!start()) return;
        if (windowBytes > 0 &&
            deflateSetDictionary(&z_, data - windowBytes, uInt(windowBytes)) != Z_OK)
            return;
        z_.next_in = const_cast<uint8_t*>(data);
        z_.avail_in = uInt(band.bytes);
        z_.next_out = band.packed;
        z_.avail_out = uInt(band.packedBound);
        const int rc = deflate(&z_, band.last ? Z_FINISH : Z_SYNC_FLUSH);
        band.ok =
            z_.avail_in == 0 && (band.last ? rc == Z_STREAM_END : rc == Z_OK && z_.avail_out > 0);
        band.packedBytes = band.packedBound - z_.avail_out;
    }

  private:
    bool start() {
        if (started_) return deflateReset(&z_) == Z_OK;
        z_.zalloc = arenaAlloc;
        z_.zfree = arenaFree;
        z_.opaque = &arena_;
        started_ = deflateInit2(&z_, StreamLevel, Z_DEFLATED, RawDeflateBits, 8,
                                Z_DEFAULT_STRATEGY) == Z_OK;
        return started_;
    }

    RowSource source_;
    FilteredRows rows_;
    uint8_t* room_;
    Arena arena_;
    z_stream z_{};
    bool started_ = false;
};

// The bands, compressed, as one zlib stream.
bool joinBands(const std::vector<Band>& bands, std::vector<uint8_t>& out, std::string& error) {
    size_t total = sizeof ZlibHeader + 4;
    uint32_t adler = 1;
    for (const Band& b : bands) {
        if (!b.ok) {
            error = "PNG encoder: zlib failed";
            return false;
        }
        total += b.packedBytes;
        adler = uint32_t(adler32_combine(adler, b.adler, z_off_t(b.bytes)));
    }
    out.reserve(total);
    out.insert(out.end(), ZlibHeader, ZlibHeader + sizeof ZlibHeader);
    for (const Band& b : bands) out.insert(out.end(), b.packed, b.packed + b.packedBytes);
    uint8_t tail[4];
    put32(tail, adler);
    out.insert(out.end(), tail, tail + 4);
    return true;
}

// Runs work(band, thread) for each of `count` bands on `threads` threads, this one (thread 0)
// among them, each taking the next band left as it finishes one: bands of busy art take
// longer than flat ones. When no more threads are to be had, those there are do the bands
// left.
template <typename Work>
void onThreads(size_t count, size_t threads, const Work& work) {
    std::atomic<size_t> next{0};
    const auto worker = [&](size_t thread) {
        for (size_t i; (i = next.fetch_add(1)) < count;) work(i, thread);
    };
    std::vector<std::thread> helpers;
    try {
        while (helpers.size() + 1 < threads) helpers.emplace_back(worker, helpers.size() + 1);
    } catch (const std::system_error&) {
    }
    worker(0);
    for (std::thread& t : helpers) t.join();
}

// A large frame in `count` bands on `threads` threads (no more than the bands), into one zlib
// stream.
bool compressBands(const FrameLayout& layout, uint32_t frame, const Spread& spread,
                   unsigned threads, uint32_t count, size_t rowBytes, ChunkWriter& out,
                   std::string& error) {
    std::vector<Band> bands(count);
    const uint32_t windowRows = uint32_t((WindowBytes + rowBytes - 1) / rowBytes);
    size_t packedTotal = 0, roomBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Band& b = bands[i];
        b.firstRow = uint32_t(uint64_t(layout.height) * i / count);
        b.endRow = uint32_t(uint64_t(layout.height) * (i + 1) / count);
        b.windowRows = std::min(b.firstRow, windowRows);
        b.last = i + 1 == count;
        const size_t drawn = size_t(b.endRow - b.firstRow + b.windowRows) * rowBytes;
        roomBytes = std::max(roomBytes, aligned(drawn));
        // What zlib can make of the band at worst, and the stored block that ends it.
        b.packedBound = aligned(compressBound(uLong(drawn)) + 16);
        packedTotal += b.packedBound;
    }
    // One block for it all, taken before the threads start: each band's output, and each
    // thread's room to draw in and zlib's memory, each part starting on a cache line.
    const std::unique_ptr<uint8_t[]> block(
        new uint8_t[packedTotal + threads * (roomBytes + ArenaBytes) + CacheLine]);
    uint8_t* at = block.get() + (CacheLine - reinterpret_cast<uintptr_t>(block.get()) % CacheLine);
    for (Band& b : bands) {
        b.packed = at;
        at += b.packedBound;
    }
    // Made here, not on the bands' threads: the maker need not be thread-safe.
    std::vector<std::unique_ptr<BandWorker>> workers;
    for (unsigned t = 0; t < threads; ++t, at += roomBytes + ArenaBytes)
        workers.push_back(
            std::make_unique<BandWorker>(layout, spread.rowSource(), frame, at, at + roomBytes));
    onThreads(count, threads,
              [&](size_t band, size_t thread) { workers[thread]->run(bands[band]); });
    std::vector<uint8_t> packed;
    return joinBands(bands, packed, error) && out.imageData(frame, packed.data(), packed.size());
}

// A frame that fits in memory is compressed whole: by libdeflate, or when it is large and the
// spread gives four threads or more and sources of its rows, in bands by that many threads.
template <typename Compressor>
bool compressWhole(FilteredRows& rows, const FrameLayout& layout, uint32_t frame,
                   const Spread& spread, const Compressor& compressorOf, ChunkWriter& out,
                   std::string& error) {
    const size_t size = rows.bytes();
    const uint32_t count =
        uint32_t(std::min<size_t>(size / MinBandBytes, std::min<size_t>(layout.height, MaxBands)));
    if (size >= MinSpreadBytes && count >= MinBands && spread.rowSource && spread.takeThreads) {
        const unsigned helpers = spread.takeThreads(count - 1);
        const bool spreadOut = helpers + 1 >= MinBands;
        const bool ok = spreadOut && compressBands(layout, frame, spread, helpers + 1, count,
                                                   rows.rowBytes(), out, error);
        if (spread.giveThreads) spread.giveThreads(helpers);
        if (spreadOut) return ok;
    }
    libdeflate_compressor* compressor = compressorOf();
    if (compressor == nullptr) {
        error = "out of memory";
        return false;
    }
    // Left uninitialised: every byte is written before it is read.
    const std::unique_ptr<uint8_t[]> raw(new uint8_t[size]);
    for (uint32_t y = 0; y < layout.height; ++y)
        rows.row(y, raw.get() + size_t(y) * rows.rowBytes());
    const size_t bound = libdeflate_zlib_compress_bound(compressor, size);
    const std::unique_ptr<uint8_t[]> packed(new uint8_t[bound]);
    const size_t n = libdeflate_zlib_compress(compressor, raw.get(), size, packed.get(), bound);
    if (n == 0) {
        error = "PNG encoder: the compressed picture did not fit";
        return false;
    }
    return out.imageData(frame, packed.get(), n);
}

// A larger frame is streamed through zlib a row at a time, in chunks of StreamChunkBytes.
bool compressStreamed(FilteredRows& rows, uint32_t height, uint32_t frame, ChunkWriter& out,
                      std::string& error) {
    z_stream z{};
    if (deflateInit(&z, StreamLevel) != Z_OK) {
        error = "out of memory";
        return false;
    }
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
    std::vector<uint8_t> row(rows.rowBytes());
    std::vector<uint8_t> packed(StreamChunkBytes);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) {
            rows.row(y, row.data());
            z.next_in = row.data();
            z.avail_in = uInt(row.size());
        }
        for (;;) {
            const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                error = "PNG encoder: zlib failed";
                return false;
            }
            const bool full = z.avail_out == 0;
            if (full || (last && rc == Z_STREAM_END)) {
                if (!out.imageData(frame, packed.data(), packed.size() - z.avail_out)) return false;
                z.next_out = packed.data();
                z.avail_out = uInt(packed.size());
            }
            if (last ? rc == Z_STREAM_END : (z.avail_in == 0 && !full)) break;
        }
    }
    return true;
}

}  // namespace

bool ChunkWriter::chunk(const char* type, const uint8_t* body, size_t n) {
    uint8_t head[ChunkHeaderBytes];
    put32(head, uint32_t(n));
    std::memcpy(head + 4, type, 4);
    uint8_t crc[CrcBytes];
    put32(crc, uint32_t(libdeflate_crc32(libdeflate_crc32(0, head + 4, 4), body, n)));
    return sink_(head, sizeof head) && sink_(body, n) && sink_(crc, sizeof crc);
}

bool ChunkWriter::imageData(uint32_t frame, const uint8_t* data, size_t n) {
    if (frame == 0) return chunk("IDAT", data, n);
    uint8_t head[12];
    put32(head, uint32_t(n + 4));
    std::memcpy(head + 4, "fdAT", 4);
    put32(head + 8, sequence_++);
    uint8_t crc[CrcBytes];
    put32(crc, uint32_t(libdeflate_crc32(libdeflate_crc32(0, head + 4, 8), data, n)));
    return sink_(head, sizeof head) && sink_(data, n) && sink_(crc, sizeof crc);
}

bool ChunkWriter::animationControl(uint32_t frames) {
    uint8_t body[AnimationControlBytes];
    put32(body, frames);
    put32(body + 4, 0);  // plays for ever
    return chunk("acTL", body, sizeof body);
}

bool ChunkWriter::frameControl(const AnimationFrame& frame) {
    uint8_t body[FrameControlBytes] = {};  // dispose and blend 0
    put32(body, sequence_++);
    put32(body + 4, frame.width);
    put32(body + 8, frame.height);
    put32(body + 12, frame.x);
    put32(body + 16, frame.y);
    put16(body + 20, frame.delayNumerator);
    put16(body + 22, frame.delayDenominator);
    return chunk("fcTL", body, sizeof body);
}

bool ChunkWriter::end() {
    static constexpr uint8_t End[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return sink_(End, sizeof End);
}

void ImageDataWriter::CompressorFree::operator()(libdeflate_compressor* c) const {
    libdeflate_free_compressor(c);
}

ImageDataWriter::ImageDataWriter(size_t wholeFrameLimit, Spread spread)
    : wholeFrameLimit_(wholeFrameLimit), spread_(std::move(spread)) {}

ImageDataWriter::~ImageDataWriter() = default;

bool ImageDataWriter::write(const FrameLayout& layout, const RowSource& rows, uint32_t frame,
                            ChunkWriter& out, std::string& error) {
    FilteredRows filtered(layout, rows, frame);
    if (filtered.bytes() > wholeFrameLimit_)
        return compressStreamed(filtered, layout.height, frame, out, error);
    const auto compressor = [this] {
        if (!compressor_) compressor_.reset(libdeflate_alloc_compressor(WholeFrameLevel));
        return compressor_.get();
    };
    return compressWhole(filtered, layout, frame, spread_, compressor, out, error);
}

bool writeHeader(const Picture& picture, int depth, const ByteSink& sink, std::string& error) {
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    const bool indexed = !picture.palette.empty();
    spng_ihdr ihdr{};
    ihdr.width = picture.width;
    ihdr.height = picture.height;
    ihdr.bit_depth = uint8_t(depth);
    ihdr.color_type = indexed ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR;
    HeaderOutput out{&sink};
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
    if (rc == 0) rc = spng_encode_chunks(ctx.get());
    if (rc != 0) {
        error = out.failed ? std::string() : std::string("PNG encoder: ") + spng_strerror(rc);
        return false;
    }
    return true;
}

}  // namespace png::encoding
