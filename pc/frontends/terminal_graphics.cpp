// Frames as kitty images or sixels, and the choice between them and characters.
#include "terminal_graphics.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace pc::term {

namespace {

void appendNumber(int v, std::string& out) {
    out += std::to_string(v);
}

// A sixel colour register takes percentages.
int percent(uint8_t v) {
    return (v * 100 + 127) / 255;
}

// The first shown row at or below source row `r`.
int firstShownRow(const PixelFit& fit, int r) {
    return int(std::lower_bound(fit.sourceRow.begin(), fit.sourceRow.end(), r) -
               fit.sourceRow.begin());
}

// Kitty image ids of the strips; the query's id 31 stays apart.
constexpr int FirstStripId = 1000;

}  // namespace

GraphicsSettings graphicsSettings(const std::vector<std::string>& frontEndOptions) {
    GraphicsSettings s;
    for (const std::string& o : frontEndOptions) {
        if (o == "terminal-graphics=kitty") s.choice = GraphicsSettings::Choice::Kitty;
        if (o == "terminal-graphics=sixel") s.choice = GraphicsSettings::Choice::Sixel;
        if (o == "terminal-graphics=text") s.choice = GraphicsSettings::Choice::Text;
        if (o == "terminal-graphics=auto") s.choice = GraphicsSettings::Choice::Auto;
        if (o == "text-as-pixels") s.textAsPixels = true;
    }
    return s;
}

bool insideMultiplexer(const char* tmux, const char* sty, const char* term) {
    if ((tmux && *tmux) || (sty && *sty)) return true;
    if (!term) return false;
    return std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0;
}

GraphicsProtocol chooseProtocol(const GraphicsSettings& settings, const TerminalTraits& traits) {
    using Choice = GraphicsSettings::Choice;
    const bool cells = traits.cellWidth > 0 && traits.cellHeight > 0;
    if (settings.choice == Choice::Text || !cells) return GraphicsProtocol::Text;
    if (settings.choice == Choice::Kitty)
        return traits.multiplexer ? GraphicsProtocol::Text : GraphicsProtocol::Kitty;
    if (settings.choice == Choice::Sixel) return GraphicsProtocol::Sixel;
    if (traits.kittyGraphics && !traits.multiplexer) return GraphicsProtocol::Kitty;
    if (traits.sixel) return GraphicsProtocol::Sixel;
    return GraphicsProtocol::Text;
}

void appendBase64(const uint8_t* data, size_t n, std::string& out) {
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + (n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += Alphabet[(v >> 6) & 63];
        out += Alphabet[v & 63];
    }
    if (i < n) {
        uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < n ? uint32_t(data[i + 1]) << 8 : 0);
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += i + 1 < n ? Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
}

void appendKittyCommand(std::string_view keys, const std::vector<uint8_t>& payload,
                        std::string& out) {
    // Three bytes make four base64 characters: whole chunks of 3072 bytes.
    constexpr size_t ChunkSource = KittyChunkBytes / 4 * 3;
    size_t at = 0;
    bool first = true;
    do {
        const size_t n = std::min(ChunkSource, payload.size() - at);
        const bool last = at + n >= payload.size();
        out += "\x1b_G";
        if (first) {
            out += keys;
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        appendBase64(payload.data() + at, n, out);
        out += "\x1b\\";
        at += n;
        first = false;
    } while (at < payload.size());
}

void appendSixel(const uint8_t* indexes, const uint8_t* drawn, int width, int height,
                 const std::vector<Rgb>& palette, std::string& out, const int* repeats) {
    auto repeat = [repeats](int x) { return repeats ? repeats[x] : 1; };
    int shownWidth = 0;
    for (int x = 0; x < width; ++x) shownWidth += repeat(x);
    // P2 = 1: pixels not drawn keep what the terminal shows.
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(shownWidth, out);
    out += ';';
    appendNumber(height, out);
    std::array<bool, 256> used{};
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        if (drawn[i]) used[indexes[i]] = true;
    }
    for (int c = 0; c < 256; ++c) {
        if (!used[size_t(c)] || size_t(c) >= palette.size()) continue;
        const Rgb rgb = palette[size_t(c)];
        out += '#';
        appendNumber(c, out);
        out += ";2;";
        appendNumber(percent(rgb.r), out);
        out += ';';
        appendNumber(percent(rgb.g), out);
        out += ';';
        appendNumber(percent(rgb.b), out);
    }
    // The six bits of each column for each colour of the band; only the rows of colours that
    // appear are touched and cleared.
    std::vector<uint8_t> bits(size_t(256) * size_t(width), 0);
    std::vector<int> colours;
    int skipped = 0;  // bands stepped over, not yet moved past
    for (int band = 0; band * 6 < height; ++band) {
        std::array<bool, 256> present{};
        colours.clear();
        const int rows = std::min(6, height - band * 6);
        for (int r = 0; r < rows; ++r) {
            const size_t row = size_t(band * 6 + r) * size_t(width);
            for (int x = 0; x < width; ++x) {
                if (!drawn[row + size_t(x)]) continue;
                const uint8_t c = indexes[row + size_t(x)];
                if (!present[c]) {
                    present[c] = true;
                    colours.push_back(c);
                }
                bits[size_t(c) * size_t(width) + size_t(x)] |= uint8_t(1 << r);
            }
        }
        if (colours.empty()) {
            ++skipped;
            continue;
        }
        for (; skipped > 0; --skipped) out += '-';
        bool firstColour = true;
        for (int c : colours) {
            uint8_t* line = &bits[size_t(c) * size_t(width)];
            int end = width;
            while (end > 0 && line[end - 1] == 0) --end;
            if (!firstColour) out += '$';
            firstColour = false;
            out += '#';
            appendNumber(c, out);
            for (int x = 0; x < end;) {
                int run = repeat(x), next = x + 1;
                for (; next < end && line[next] == line[x]; ++next) run += repeat(next);
                const char ch = char('?' + line[x]);
                if (run > 3) {
                    out += '!';
                    appendNumber(run, out);
                    out += ch;
                } else {
                    out.append(size_t(run), ch);
                }
                x = next;
            }
            std::fill(line, line + width, uint8_t(0));
        }
        skipped = 1;  // the next band begins after a graphics new line
    }
    out += "\x1b\\";
}

PixelFit fitPixels(int sourceWidth, int sourceHeight, int areaWidth, int areaHeight) {
    PixelFit fit;
    if (sourceWidth <= 0 || sourceHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return fit;
    auto shapeHeight = [](int64_t w) { return int((w * 3 + 2) / 4); };
    int k = 0;
    while (int64_t(k + 1) * sourceWidth <= areaWidth &&
           shapeHeight(int64_t(k + 1) * sourceWidth) <= areaHeight)
        ++k;
    if (k >= 1) {
        fit.width = k * sourceWidth;
    } else {
        fit.width = std::min(areaWidth, int(int64_t(areaHeight) * 4 / 3));
    }
    fit.height = std::min(areaHeight, shapeHeight(fit.width));
    fit.scale = k;
    if (fit.width <= 0 || fit.height <= 0) return PixelFit{};
    fit.left = (areaWidth - fit.width) / 2;
    fit.top = (areaHeight - fit.height) / 2;
    fit.sourceColumn.resize(size_t(fit.width));
    for (int x = 0; x < fit.width; ++x)
        fit.sourceColumn[size_t(x)] = int(int64_t(x) * sourceWidth / fit.width);
    fit.sourceRow.resize(size_t(fit.height));
    for (int y = 0; y < fit.height; ++y)
        fit.sourceRow[size_t(y)] = int(int64_t(y) * sourceHeight / fit.height);
    return fit;
}

// ---- Deflate for scaled pictures ----

namespace {

// Bits in deflate's order, from the lowest; Huffman codes are stored reversed for that.
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void put(uint64_t bits, int count) {
        acc_ |= bits << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(acc_ >> (8 * i)));
            acc_ >>= 32;
            filled_ -= 32;
        }
    }
    void flush() {
        for (; filled_ > 0; filled_ -= 8, acc_ >>= 8) out_.push_back(uint8_t(acc_));
        filled_ = 0;
        acc_ = 0;
    }

  private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int filled_ = 0;
};

constexpr uint32_t reversed(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; ++i) r |= ((code >> i) & 1) << (length - 1 - i);
    return r;
}

struct Code {
    uint32_t bits = 0;
    int length = 0;
};

// Deflate's fixed codes: every literal, and every match length and distance with its extra
// bits, ready to write.
struct FixedCodes {
    Code literal[256];
    Code length[259];
    static constexpr int MaxDistanceCode = 29;
    Code distance[MaxDistanceCode + 1];
};

const FixedCodes& fixedCodes() {
    static const FixedCodes codes = [] {
        FixedCodes c;
        for (uint32_t v = 0; v < 256; ++v) {
            c.literal[v] =
                v < 144 ? Code{reversed(0x30 + v, 8), 8} : Code{reversed(0x190 + v - 144, 9), 9};
        }
        static constexpr int LengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                               67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (int length = 3, i = 0; length <= 258; ++length) {
            while (i < 28 && LengthBase[i + 1] <= length) ++i;
            const uint32_t symbol = 257u + uint32_t(i);
            Code code = symbol < 280 ? Code{reversed(symbol - 256, 7), 7}
                                     : Code{reversed(0xC0 + symbol - 280, 8), 8};
            code.bits |= uint32_t(length - LengthBase[i]) << code.length;
            code.length += LengthExtra[i];
            c.length[length] = code;
        }
        for (uint32_t d = 0; d <= FixedCodes::MaxDistanceCode; ++d)
            c.distance[d] = {reversed(d, 5), 5};
        return c;
    }();
    return codes;
}

constexpr int DistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                  33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                  1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

// `length` bytes copied from `distance` back, in matches of at most 258 and at least 3.
void putCopy(BitWriter& w, const FixedCodes& codes, int length, int distance) {
    int d = 29;
    while (DistanceBase[d] > distance) --d;
    const int extra = d < 4 ? 0 : d / 2 - 1;
    const uint64_t distanceBits = codes.distance[d].bits | uint64_t(distance - DistanceBase[d])
                                                               << 5;
    while (length > 0) {
        int n = std::min(length, 258);
        if (length - n > 0 && length - n < 3) n = length - 3;
        const Code& l = codes.length[n];
        w.put(l.bits | distanceBits << l.length, l.length + 5 + extra);
        length -= n;
    }
}

// Deflate's copies reach 32768 bytes back.
constexpr size_t MaxDistance = 32768;
constexpr uint64_t AdlerBase = 65521;

}  // namespace

namespace {

void appendBigEndian(uint32_t v, std::vector<uint8_t>& out) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A PNG chunk's length, type and CRC around the body from `body` to the end of `out`.
void closeChunk(std::vector<uint8_t>& out, size_t body) {
    const uint32_t length = uint32_t(out.size() - body);
    for (int i = 0; i < 4; ++i) out[body - 8 + size_t(i)] = uint8_t(length >> (24 - 8 * i));
    const uLong crc = crc32(0, out.data() + body - 4, uInt(length + 4));
    appendBigEndian(uint32_t(crc), out);
}

size_t openChunk(const char* type, std::vector<uint8_t>& out) {
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), type, type + 4);
    return out.size();
}

}  // namespace

void pngOfShownRows(const IndexedImage& frame, const PixelFit& fit, int y0, int y1,
                    std::vector<uint8_t>& out) {
    const FixedCodes& codes = fixedCodes();
    // The colours the rows use, each once: pixels of one colour under two indexes make one run.
    std::array<int, 256> compact;
    compact.fill(-1);
    std::vector<Rgb> colours;
    for (int y = y0; y < y1; ++y) {
        if (y > y0 && fit.sourceRow[size_t(y)] == fit.sourceRow[size_t(y - 1)]) continue;
        const uint8_t* src = &frame.indexes[size_t(fit.sourceRow[size_t(y)]) * size_t(frame.width)];
        for (int x = 0; x < frame.width; ++x) {
            int& c = compact[src[x]];
            if (c >= 0) continue;
            const Rgb rgb = frame.palette[src[x]];
            c = int(std::find(colours.begin(), colours.end(), rgb) - colours.begin());
            if (size_t(c) == colours.size()) colours.push_back(rgb);
        }
    }
    out.clear();
    static constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), std::begin(Signature), std::end(Signature));
    size_t body = openChunk("IHDR", out);
    appendBigEndian(uint32_t(fit.width), out);
    appendBigEndian(uint32_t(y1 - y0), out);
    out.insert(out.end(), {8, 3, 0, 0, 0});  // 8-bit indexes into the palette, no interlace
    closeChunk(out, body);
    body = openChunk("PLTE", out);
    for (const Rgb& c : colours) out.insert(out.end(), {c.r, c.g, c.b});
    closeChunk(out, body);

    body = openChunk("IDAT", out);
    out.push_back(0x78);  // zlib: deflate, 32 KB window
    out.push_back(0x01);
    BitWriter w(out);
    w.put(0b011, 3);  // the last block, of fixed codes
    // The shown columns as source columns, each shown `count` times.
    std::vector<std::pair<int, int>> columns;
    for (int x = 0; x < fit.width; ++x) {
        const int source = fit.sourceColumn[size_t(x)];
        if (!columns.empty() && columns.back().first == source)
            ++columns.back().second;
        else
            columns.emplace_back(source, 1);
    }
    // A row is its filter byte (0: none) and an index a pixel.
    const size_t rowBytes = size_t(fit.width) + 1;
    uint64_t a = 1, b = 0;        // the Adler-32 sums of all the bytes so far
    uint64_t rowA = 0, rowB = 0;  // of the last row alone, from zero
    for (int y = y0; y < y1; ++y) {
        const int sourceRow = fit.sourceRow[size_t(y)];
        if (y == y0 || sourceRow != fit.sourceRow[size_t(y - 1)] || rowBytes > MaxDistance) {
            const uint8_t* src = &frame.indexes[size_t(sourceRow) * size_t(frame.width)];
            w.put(codes.literal[0].bits, codes.literal[0].length);
            rowA = rowB = 0;
            // Each run of one colour: its first pixel, then a copy of the pixel before.
            for (size_t i = 0; i < columns.size();) {
                const int v = compact[src[columns[i].first]];
                uint64_t n = uint64_t(columns[i].second);
                for (++i; i < columns.size() && compact[src[columns[i].first]] == v; ++i)
                    n += uint64_t(columns[i].second);
                const Code& literal = codes.literal[v];
                w.put(literal.bits, literal.length);
                if (n >= 4) {
                    putCopy(w, codes, int(n - 1), 1);
                } else {
                    for (uint64_t k = 1; k < n; ++k) w.put(literal.bits, literal.length);
                }
                // n bytes of v add n v to the first sum and, to the second, n times the first
                // sum before them and v (1 + 2 + ... + n).
                rowB = (rowB + n * rowA + uint64_t(v) * (n * (n + 1) / 2)) % AdlerBase;
                rowA = (rowA + n * uint64_t(v)) % AdlerBase;
            }
        } else {
            putCopy(w, codes, int(rowBytes), int(rowBytes));  // the row above again
        }
        // The row after the bytes so far: each of its bytes adds the first sum before it.
        b = (b + rowB + (rowBytes % AdlerBase) * a) % AdlerBase;
        a = (a + rowA) % AdlerBase;
    }
    w.put(0, 7);  // the end of the block
    w.flush();
    appendBigEndian(uint32_t(b << 16 | a), out);
    closeChunk(out, body);
    body = openChunk("IEND", out);
    closeChunk(out, body);
}

// ---- PixelPainter ----

PixelPainter::PixelPainter(GraphicsProtocol protocol) : protocol_(protocol) {}

void PixelPainter::resize(int columns, int rows, int cellWidth, int cellHeight) {
    columns_ = columns;
    rows_ = rows;
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    valid_ = false;
}

void PixelPainter::clear(std::string& out) {
    if (protocol_ == GraphicsProtocol::Kitty) out += KittyDeleteImages;
    out += "\x1b[0m\x1b[2J";
    valid_ = false;
    shown_ = IndexedImage{};
}

void PixelPainter::paint(const IndexedImage& frame, std::string& out) {
    if (cellWidth_ <= 0 || cellHeight_ <= 0 || frame.width <= 0 || frame.height <= 0) return;
    const bool sameSize = frame.width == shown_.width && frame.height == shown_.height;
    std::vector<bool> changed(size_t(frame.height), !valid_ || !sameSize);
    if (!valid_ || !sameSize) {
        clear(out);
        // A sixel that reaches the last row would scroll the screen: that row stays free.
        const int areaRows = protocol_ == GraphicsProtocol::Sixel ? rows_ - 1 : rows_;
        fit_ = fitPixels(frame.width, frame.height, columns_ * cellWidth_, areaRows * cellHeight_);
    } else {
        std::array<bool, 256> recoloured{};
        bool anyRecoloured = false;
        for (size_t i = 0; i < 256; ++i) {
            const Rgb a = i < frame.palette.size() ? frame.palette[i] : Rgb{};
            const Rgb b = i < shown_.palette.size() ? shown_.palette[i] : Rgb{};
            recoloured[i] = !(a == b);
            anyRecoloured = anyRecoloured || recoloured[i];
        }
        const size_t w = size_t(frame.width);
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* now = &frame.indexes[size_t(y) * w];
            const uint8_t* was = &shown_.indexes[size_t(y) * w];
            bool c = std::memcmp(now, was, w) != 0;
            for (size_t x = 0; x < w && anyRecoloured && !c; ++x) c = recoloured[now[x]];
            changed[size_t(y)] = c;
        }
    }
    shown_ = frame;
    valid_ = true;
    if (fit_.width == 0 || std::find(changed.begin(), changed.end(), true) == changed.end()) return;
    const size_t start = out.size();
    if (protocol_ == GraphicsProtocol::Kitty)
        paintKitty(changed, out);
    else
        paintSixel(changed, out);
    // The terminal shows the whole update at once where it can.
    out.insert(start, "\x1b[?2026h");
    out += "\x1b[?2026l";
}

void PixelPainter::paintKitty(const std::vector<bool>& changedRows, std::string& out) {
    const int strips = (shown_.height + StripRows - 1) / StripRows;
    const int column = fit_.left / cellWidth_, offsetX = fit_.left % cellWidth_;
    for (int s = 0; s < strips; ++s) {
        const int r0 = s * StripRows, r1 = std::min(shown_.height, r0 + StripRows);
        if (std::find(changedRows.begin() + r0, changedRows.begin() + r1, true) ==
            changedRows.begin() + r1)
            continue;
        const int y0 = firstShownRow(fit_, r0), y1 = firstShownRow(fit_, r1);
        if (y1 <= y0) continue;
        pngOfShownRows(shown_, fit_, y0, y1, packed_);
        const int top = fit_.top + y0;
        out += "\x1b[";
        appendNumber(top / cellHeight_ + 1, out);
        out += ';';
        appendNumber(column + 1, out);
        out += 'H';
        std::string keys = "a=T,f=100,q=2,C=1,p=1,i=" + std::to_string(FirstStripId + s) +
                           ",X=" + std::to_string(offsetX) +
                           ",Y=" + std::to_string(top % cellHeight_);
        appendKittyCommand(keys, packed_, out);
    }
}

void PixelPainter::paintSixel(const std::vector<bool>& changedRows, std::string& out) {
    int y0 = -1, y1 = -1;  // the shown rows from the first changed to the last
    for (int y = 0; y < fit_.height; ++y) {
        if (!changedRows[size_t(fit_.sourceRow[size_t(y)])]) continue;
        if (y0 < 0) y0 = y;
        y1 = y + 1;
    }
    if (y0 < 0) return;
    // The sixel starts at the top of the cell row that holds the first changed row; rows
    // above it and unchanged rows are left as they are. Its columns are the source columns,
    // each repeated as often as it is widened, after a transparent one up to the picture.
    const int cellRow = (fit_.top + y0) / cellHeight_;
    const int originY = cellRow * cellHeight_;
    const int column = fit_.left / cellWidth_;
    const int offsetX = fit_.left - column * cellWidth_;
    repeats_.assign(1, offsetX);
    sources_.clear();
    for (int x = 0; x < fit_.width; ++x) {
        const int source = fit_.sourceColumn[size_t(x)];
        if (x > 0 && source == fit_.sourceColumn[size_t(x - 1)]) {
            ++repeats_.back();
        } else {
            repeats_.push_back(1);
            sources_.push_back(source);
        }
    }
    const int width = int(repeats_.size()), height = fit_.top + y1 - originY;
    buffer_.assign(size_t(width) * size_t(height), 0);
    drawn_.assign(buffer_.size(), 0);
    for (int j = 0; j < height; ++j) {
        const int y = originY + j - fit_.top;
        if (y < y0 || y >= y1) continue;
        const int sourceRow = fit_.sourceRow[size_t(y)];
        if (!changedRows[size_t(sourceRow)]) continue;
        const uint8_t* src = &shown_.indexes[size_t(sourceRow) * size_t(shown_.width)];
        uint8_t* dst = &buffer_[size_t(j) * size_t(width) + 1];
        for (size_t x = 0; x < sources_.size(); ++x) dst[x] = src[sources_[x]];
        std::fill_n(&drawn_[size_t(j) * size_t(width) + 1], sources_.size(), 1);
    }
    out += "\x1b[";
    appendNumber(cellRow + 1, out);
    out += ';';
    appendNumber(column + 1, out);
    out += 'H';
    appendSixel(buffer_.data(), drawn_.data(), width, height, shown_.palette, out, repeats_.data());
}

}  // namespace pc::term
