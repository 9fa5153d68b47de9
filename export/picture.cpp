#include "picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace exporter {

namespace {

// Eight pixels of one glyph row at a time: byte i in memory is FFh where dot i (bit 7 - i)
// is set.
struct DotMasks {
    uint64_t mask[256];
    constexpr DotMasks() : mask() {
        for (int bits = 0; bits < 256; ++bits) {
            uint64_t m = 0;
            for (int i = 0; i < 8; ++i) {
                const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
                if (bits & (0x80 >> i)) m |= uint64_t(0xFF) << shift;
            }
            mask[bits] = m;
        }
    }
};
constexpr DotMasks Dots;
constexpr uint64_t EveryByte = 0x0101010101010101ull;

// Rows stretched for a 4:3 monitor: 400 lines shown as 540 (9-dot cells, 720 wide) or as 480
// (8-dot cells, 640 wide), each line repeated whole.
struct Stretch {
    uint32_t numerator = 1;
    uint32_t denominator = 1;
    uint64_t height(uint64_t rows) const { return rows * numerator / denominator; }
    uint32_t source(uint64_t row) const { return uint32_t(row * denominator / numerator); }
};

Stretch stretchOf(const Look& look) {
    if (!look.stretch) return {};
    return look.dots == 9 ? Stretch{27, 20} : Stretch{6, 5};
}

// A colour of a cell: 0-15 one of the look's 16 colours, or TrueColourBit and 24-bit red,
// green and blue for a cell in colours of its own.
using ColourCode = uint32_t;

// The picture's palette and where each colour code lands in it.
struct ColourMap {
    std::vector<png::Rgb> table;                // the picture's colours, by index
    uint8_t standard[16] = {};                  // the index of each of the 16 colours
    std::unordered_map<uint32_t, uint8_t> own;  // the index of each own colour, by its RGB
    bool truecolour = false;  // more than 256 colours: rows of red, green and blue

    // A colour no pixel shows has no index of its own; it takes 0.
    uint8_t indexOf(ColourCode c) const {
        if (c < 16) return standard[c];
        const auto it = own.find(c & 0xFFFFFF);
        return it == own.end() ? 0 : it->second;
    }
};

// The colours that show somewhere in the picture.
struct UsedColours {
    uint16_t standard = 0;      // bit n for colour n
    std::vector<uint32_t> own;  // RGB of own colours, each once
};

// The cells as rows of pixels: one byte a pixel through the colour map, or three for a
// truecolour picture.
class CellPixels {
  public:
    CellPixels(const art::Canvas& canvas, int32_t columns, const Look& look)
        : canvas_(canvas), columns_(columns), look_(look), height_(look.font->height) {
        cells_.resize(size_t(columns));
    }

    uint64_t width() const { return uint64_t(columns_) * uint64_t(look_.dots); }
    uint64_t height() const { return uint64_t(canvas_.rows()) * uint64_t(height_); }

    // The colours of a cell in a blink phase: foreground, background.
    std::pair<ColourCode, ColourCode> colours(art::Cell cell, const art::TrueColours* own,
                                              bool visible) const {
        ColourCode fg = cell.attr & (look_.font->banks == 2 ? 7 : 15);
        ColourCode bg = uint8_t(cell.attr >> 4 & (look_.ice && !look_.eightColours ? 15 : 7));
        if (own != nullptr) {
            if (own->fg != 0) fg = own->fg;
            if (own->bg != 0) bg = own->bg;
        }
        if (!look_.ice && (cell.attr & 0x80) && !visible) fg = bg;
        return {fg, bg};
    }

    png::Rgb rgbOf(ColourCode c) const {
        if (c < 16) return look_.colours[c];
        return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
    }

    // The colours some pixel shows, in the visible phase and, when asked, the hidden one. Own
    // colours are gathered up to one more than a palette holds.
    UsedColours coloursShown(bool hiddenToo) const {
        const int glyphs = 256 * look_.font->banks;
        std::array<bool, 512> ink{}, paper{};
        for (int g = 0; g < glyphs; ++g) {
            const uint8_t* rows = look_.font->glyphs + g * height_;
            const bool ninth = look_.dots == 9;
            const bool repeats = ninth && (g & 0xE0) == 0xC0;
            for (int line = 0; line < height_; ++line) {
                if (rows[line] != 0) ink[size_t(g)] = true;
                if (rows[line] != 0xFF || (ninth && !(repeats && (rows[line] & 1))))
                    paper[size_t(g)] = true;
            }
        }
        UsedColours used;
        std::unordered_map<uint32_t, bool> own;
        for (int32_t r = 0; r < canvas_.rows(); ++r) {
            const art::Cell* row = canvas_.row(r);
            const art::TrueColours* ownRow = canvas_.colourRow(r);
            for (int32_t c = 0; c < columns_; ++c) {
                const int g = glyphOf(row[c]);
                for (bool visible : {true, false}) {
                    if (!visible && !hiddenToo) break;
                    auto [fg, bg] = colours(row[c], ownRow ? &ownRow[c] : nullptr, visible);
                    for (ColourCode code :
                         {ink[size_t(g)] ? fg : ~0u, paper[size_t(g)] ? bg : ~0u}) {
                        if (code == ~0u) continue;
                        if (code < 16)
                            used.standard = uint16_t(used.standard | 1u << code);
                        else if (own.size() <= 256 && own.emplace(code & 0xFFFFFF, true).second)
                            used.own.push_back(code & 0xFFFFFF);
                    }
                }
            }
        }
        return used;
    }

    // Pixel row y (below height()) into `out`: width() palette indices, or for a truecolour
    // picture 3 * width() bytes of red, green and blue.
    void row(uint32_t y, bool visible, const ColourMap& map, uint8_t* out) {
        const int32_t textRow = int32_t(y / uint32_t(height_));
        const int line = int(y % uint32_t(height_));
        if (textRow != preparedRow_ || visible != preparedVisible_) prepare(textRow, visible, map);
        const bool ninth = look_.dots == 9;
        if (map.truecolour) {
            for (const PreparedCell& cell : cells_) {
                const uint8_t bits = cell.glyph[line];
                for (int i = 0; i < 8; ++i) {
                    const png::Rgb& c = (bits & (0x80 >> i)) ? cell.ink : cell.background;
                    *out++ = c.r;
                    *out++ = c.g;
                    *out++ = c.b;
                }
                if (ninth) {
                    const png::Rgb& c = (bits & cell.repeats) ? cell.ink : cell.background;
                    *out++ = c.r;
                    *out++ = c.g;
                    *out++ = c.b;
                }
            }
            return;
        }
        for (const PreparedCell& cell : cells_) {
            const uint8_t bits = cell.glyph[line];
            const uint64_t pixels = cell.paper ^ (cell.difference & Dots.mask[bits]);
            std::memcpy(out, &pixels, 8);
            out += 8;
            if (ninth) {
                // The ninth column is the background, or for C0h-DFh a copy of the eighth.
                *out++ =
                    uint8_t(cell.paper) ^ ((bits & cell.repeats) ? uint8_t(cell.difference) : 0);
            }
        }
    }

  private:
    // A cell of the prepared text row: its glyph and its colours spread over eight pixels.
    struct PreparedCell {
        const uint8_t* glyph;
        uint64_t paper;            // the background in every byte
        uint64_t difference;       // foreground ^ background in every byte
        uint8_t repeats;           // 1 for C0h-DFh: the ninth column copies the eighth
        png::Rgb ink, background;  // the colours of a truecolour picture
    };

    // The glyph of a cell: in a font of two banks, attribute bit 3 picks the bank.
    int glyphOf(art::Cell cell) const {
        return cell.ch + (look_.font->banks == 2 && (cell.attr & 8) ? 256 : 0);
    }

    void prepare(int32_t textRow, bool visible, const ColourMap& map) {
        const art::Cell* cells = canvas_.row(textRow);
        const art::TrueColours* own = canvas_.colourRow(textRow);
        for (int32_t c = 0; c < columns_; ++c) {
            auto [fg, bg] = colours(cells[c], own ? &own[c] : nullptr, visible);
            PreparedCell& p = cells_[size_t(c)];
            p.glyph = look_.font->glyphs + glyphOf(cells[c]) * height_;
            p.repeats = (cells[c].ch & 0xE0) == 0xC0 ? 1 : 0;
            if (map.truecolour) {
                p.ink = rgbOf(fg);
                p.background = rgbOf(bg);
                continue;
            }
            const uint8_t f = map.indexOf(fg), b = map.indexOf(bg);
            p.paper = b * EveryByte;
            p.difference = uint8_t(f ^ b) * EveryByte;
        }
        preparedRow_ = textRow;
        preparedVisible_ = visible;
    }

    const art::Canvas& canvas_;
    int32_t columns_;
    Look look_;
    int height_;
    int32_t preparedRow_ = -1;
    bool preparedVisible_ = true;
    std::vector<PreparedCell> cells_;
};

// The full-size picture, a row at a time: the cell pixels with the aspect's repeated rows and
// the scale's repeated pixels and rows.
struct FullSize {
    CellPixels cells;
    Stretch stretch;
    int scale;
    ColourMap map;
    std::vector<uint8_t> line;
    int64_t lineRow = -1;
    uint32_t lineFrame = 0;

    FullSize(const art::Canvas& canvas, int32_t columns, const Look& look)
        : cells(canvas, columns, look), stretch(stretchOf(look)), scale(look.scale) {}

    uint64_t width() const { return cells.width() * uint64_t(scale); }
    uint64_t height() const { return stretch.height(cells.height()) * uint64_t(scale); }
    size_t pixelBytes() const { return map.truecolour ? 3 : 1; }

    // The colour of pixel x of a row as row() gives it.
    png::Rgb rgbAt(const uint8_t* row, size_t x) const {
        if (map.truecolour) return {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
        return map.table[row[x]];
    }

    void row(uint32_t frame, uint32_t y, uint8_t* out) {
        const uint32_t source = stretch.source(y / uint32_t(scale));
        if (int64_t(source) != lineRow || frame != lineFrame) {
            line.resize(size_t(cells.width()) * pixelBytes());
            cells.row(source, frame == 0, map, line.data());
            lineRow = source;
            lineFrame = frame;
        }
        if (scale == 1) {
            std::memcpy(out, line.data(), line.size());
            return;
        }
        if (!map.truecolour) {
            for (uint8_t p : line) {
                std::memset(out, p, size_t(scale));
                out += scale;
            }
            return;
        }
        for (size_t x = 0; x < line.size(); x += 3)
            for (int k = 0; k < scale; ++k, out += 3) std::memcpy(out, &line[x], 3);
    }
};

// Where source pixel i of a row (or source row i) lands when `from` pixels go into `to`: one
// or two destination pixels, with the share of each, in units of `to` a source pixel.
struct Share {
    uint32_t first;
    uint32_t firstWeight;
    uint32_t secondWeight;  // on first + 1
};

Share shareOf(uint64_t i, uint64_t from, uint64_t to) {
    const uint64_t a = i * to, b = a + to;
    const uint64_t first = a / from;
    const uint64_t boundary = (first + 1) * from;
    if (b <= boundary) return {uint32_t(first), uint32_t(to), 0};
    return {uint32_t(first), uint32_t(boundary - a), uint32_t(b - boundary)};
}

// The full-size picture averaged down to a thumbnail, a row of red, green and blue at a time:
// each pixel the mean of the area it covers. A source row adds to at most two rows of the
// thumbnail, so two rows of sums are all it keeps.
class Thumbnail {
  public:
    Thumbnail(std::shared_ptr<FullSize> full, uint32_t width, uint32_t height)
        : full_(std::move(full)), width_(width), height_(height) {
        const uint64_t fromWidth = full_->width();
        for (uint64_t x = 0; x < fromWidth; ++x) across_.push_back(shareOf(x, fromWidth, width));
        line_.resize(size_t(fromWidth) * full_->pixelBytes());
        sums_.resize(size_t(width) * 3);
        current_.resize(size_t(width) * 3);
        next_.resize(size_t(width) * 3);
    }

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // Row y of frame `frame` into `out`, 3 * width bytes; rows come in order, frame by frame.
    void row(uint32_t frame, uint32_t y, uint8_t* out) {
        if (frame != frame_ || y != row_) restart(frame, y);
        const uint64_t fromHeight = full_->height();
        while (source_ < fromHeight) {
            const Share down = shareOf(source_, fromHeight, height_);
            if (down.first != row_) break;
            addSourceRow(down);
            ++source_;
        }
        const uint64_t whole = full_->width() * fromHeight;
        for (size_t k = 0; k < current_.size(); ++k)
            out[k] = uint8_t((current_[k] + whole / 2) / whole);
        std::swap(current_, next_);
        std::fill(next_.begin(), next_.end(), 0);
        ++row_;
    }

  private:
    void restart(uint32_t frame, uint32_t y) {
        frame_ = frame;
        row_ = 0;
        source_ = 0;
        std::fill(current_.begin(), current_.end(), 0);
        std::fill(next_.begin(), next_.end(), 0);
        // Rows are asked for in order; one asked out of order is reached from the top.
        std::vector<uint8_t> skip(size_t(width_) * 3);
        while (row_ < y) row(frame, row_, skip.data());
    }

    void addSourceRow(const Share& down) {
        full_->row(frame_, uint32_t(source_), line_.data());
        std::fill(sums_.begin(), sums_.end(), 0);
        for (size_t x = 0; x < across_.size(); ++x) {
            const png::Rgb c = full_->rgbAt(line_.data(), x);
            const Share& s = across_[x];
            uint64_t* d = &sums_[size_t(s.first) * 3];
            d[0] += uint64_t(c.r) * s.firstWeight;
            d[1] += uint64_t(c.g) * s.firstWeight;
            d[2] += uint64_t(c.b) * s.firstWeight;
            if (s.secondWeight != 0) {
                d[3] += uint64_t(c.r) * s.secondWeight;
                d[4] += uint64_t(c.g) * s.secondWeight;
                d[5] += uint64_t(c.b) * s.secondWeight;
            }
        }
        for (size_t k = 0; k < sums_.size(); ++k) {
            current_[k] += sums_[k] * down.firstWeight;
            next_[k] += sums_[k] * down.secondWeight;
        }
    }

    std::shared_ptr<FullSize> full_;
    uint32_t width_, height_;
    std::vector<Share> across_;
    std::vector<uint8_t> line_;
    std::vector<uint64_t> sums_, current_, next_;
    uint32_t frame_ = 0;
    uint32_t row_ = 0;
    uint64_t source_ = 0;
};

uint32_t packed(const uint8_t* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// A thumbnail is made twice: once to find its colours (an indexed picture when they are 256
// or fewer), once for the encoder, so that it never has to be held whole.
bool prepareThumbnail(std::shared_ptr<FullSize> full, const Look& look, uint32_t frames,
                      Prepared& out) {
    const uint32_t width = uint32_t(look.thumbnailWidth);
    const uint64_t height =
        std::max<uint64_t>(1, (full->height() * width + full->width() / 2) / full->width());
    if (height > png::MaxDimension) return false;
    auto thumbnail = std::make_shared<Thumbnail>(full, width, uint32_t(height));
    out.picture.width = width;
    out.picture.height = uint32_t(height);

    std::vector<uint32_t> seen;
    {
        std::unordered_map<uint32_t, uint8_t> found;
        std::vector<uint8_t> row(size_t(width) * 3);
        for (uint32_t f = 0; f < frames && seen.size() <= 256; ++f) {
            for (uint32_t y = 0; y < height && seen.size() <= 256; ++y) {
                thumbnail->row(f, y, row.data());
                for (size_t k = 0; k < row.size() && seen.size() <= 256; k += 3)
                    if (found.emplace(packed(&row[k]), 0).second) seen.push_back(packed(&row[k]));
            }
        }
    }
    if (seen.size() > 256) {
        out.rows = [thumbnail](uint32_t frame, uint32_t y, uint8_t* row) {
            thumbnail->row(frame, y, row);
        };
        return true;
    }
    std::sort(seen.begin(), seen.end());
    auto index = std::make_shared<std::unordered_map<uint32_t, uint8_t>>();
    for (size_t i = 0; i < seen.size(); ++i) {
        (*index)[seen[i]] = uint8_t(i);
        out.picture.palette.push_back(
            {uint8_t(seen[i] >> 16), uint8_t(seen[i] >> 8), uint8_t(seen[i])});
    }
    auto rgb = std::make_shared<std::vector<uint8_t>>(size_t(width) * 3);
    out.rows = [thumbnail, index, rgb](uint32_t frame, uint32_t y, uint8_t* row) {
        thumbnail->row(frame, y, rgb->data());
        for (uint32_t x = 0; x < thumbnail->width(); ++x) row[x] = (*index)[packed(&(*rgb)[x * 3])];
    };
    return true;
}

// The picture's palette: the 16 colours that show in their order, then the own colours in the
// order of their red, green and blue; truecolour beyond 256 (counting an own colour that is
// one of the 16 as its own, which only makes a picture truecolour a little early).
ColourMap colourMapOf(const UsedColours& used, const Look& look) {
    ColourMap map;
    for (int i = 0; i < 16; ++i) {
        if ((used.standard & (1u << i)) == 0) continue;
        map.standard[i] = uint8_t(map.table.size());
        map.table.push_back(look.colours[size_t(i)]);
    }
    if (map.table.size() + used.own.size() > 256) {
        map.truecolour = true;
        map.table.clear();
        return map;
    }
    std::vector<uint32_t> own = used.own;
    std::sort(own.begin(), own.end());
    for (uint32_t c : own) {
        // An own colour that is one of the 16 shares its entry.
        const png::Rgb rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        const auto same = std::find(map.table.begin(), map.table.end(), rgb);
        map.own[c] = uint8_t(same - map.table.begin());
        if (same == map.table.end()) map.table.push_back(rgb);
    }
    return map;
}

}  // namespace

bool preparePicture(const art::Canvas& canvas, int32_t columns, const Look& look, Prepared& out,
                    std::string& error) {
    auto full = std::make_shared<FullSize>(canvas, columns, look);
    const uint32_t frames = look.animate ? 2 : 1;
    out = Prepared{};
    out.picture.frames = frames;
    if (look.animate) {
        out.picture.delayNumerator = BlinkDelayNumerator;
        out.picture.delayDenominator = BlinkDelayDenominator;
    }
    const uint64_t width = full->width(), height = full->height();
    if (width == 0 || height == 0) {
        error = "nothing to draw";
        return false;
    }
    const bool small = look.thumbnailWidth > 0 && uint64_t(look.thumbnailWidth) < width;
    if (!small && (width > png::MaxDimension || height > png::MaxDimension)) {
        error = "the picture would be " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, more than PNG allows (2147483647 a side)";
        return false;
    }
    // A thumbnail averages what the full picture shows in both phases where it animates.
    UsedColours used = full->cells.coloursShown(look.animate);
    if (look.allColours) used.standard = 0xFFFF;
    full->map = colourMapOf(used, look);
    if (small) {
        if (!prepareThumbnail(full, look, frames, out)) {
            error = "the thumbnail would be taller than PNG allows";
            return false;
        }
        return true;
    }
    out.picture.width = uint32_t(width);
    out.picture.height = uint32_t(height);
    if (!full->map.truecolour) out.picture.palette = full->map.table;
    out.rows = [full](uint32_t frame, uint32_t y, uint8_t* row) { full->row(frame, y, row); };
    out.moreRows = [full]() -> png::RowSource {
        auto own = std::make_shared<FullSize>(*full);
        return [own](uint32_t frame, uint32_t y, uint8_t* row) { own->row(frame, y, row); };
    };
    return true;
}

}  // namespace exporter
