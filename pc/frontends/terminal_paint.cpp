// Frames to terminal cells, and cells to the fewest bytes of output.
#include "terminal_paint.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pc/host/cp437.h"
#include "pc/host/rom_fonts.h"

namespace pc::term {

namespace {

constexpr Rgb Black{0, 0, 0};

bool needsForeground(char32_t ch) {
    return ch != U' ';
}
bool needsBackground(char32_t ch) {
    return ch != U'\u2588';
}

void appendNumber(int v, std::string& out) {
    char buf[12];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) out.push_back(buf[--n]);
}

int digits(int v) {
    return v >= 100 ? 3 : v >= 10 ? 2 : 1;
}

size_t utf8Size(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace

ColourDepth colourDepthFromEnvironment(const char* colorterm) {
    if (colorterm &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return ColourDepth::TrueColour;
    }
    return ColourDepth::Palette256;
}

uint8_t nearest256(Rgb c) {
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    auto nearestLevel = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i) {
            if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
        }
        return best;
    };
    // Distances weighted for the eye's greater sensitivity to green.
    auto distance = [&c](int r, int g, int b) {
        int dr = r - c.r, dg = g - c.g, db = b - c.b;
        return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
    };
    int r = nearestLevel(c.r), g = nearestLevel(c.g), b = nearestLevel(c.b);
    int cubeDistance = distance(levels[r], levels[g], levels[b]);
    int grey = std::clamp((c.r + c.g + c.b) / 3 - 3, 0, 233) / 10;
    int v = 8 + 10 * grey;
    if (distance(v, v, v) < cubeDistance) return uint8_t(232 + grey);
    return uint8_t(16 + 36 * r + 6 * g + b);
}

char32_t unicodeOf(uint8_t code) {
    if (code == 0x00 || code == 0xFF) return U' ';
    return pc::Cp437ToUnicode[code];
}

CharacterMap codePageCharacters() {
    CharacterMap map{};
    for (int code = 0; code < 256; ++code) map[size_t(code)] = unicodeOf(uint8_t(code));
    return map;
}

const CharacterMap& GlyphMap::update(const uint8_t* font, int cellHeight) {
    const int lines = cellHeight == 8 ? 8 : 16;
    if (lines == lastHeight_ && std::equal(last_.begin(), last_.end(), font)) return characters_;
    std::copy(font, font + last_.size(), last_.begin());
    lastHeight_ = lines;
    const uint8_t* rom = lines == 8 ? pc::RomFont8x8 : pc::RomFont8x16;
    auto distance = [&](const uint8_t* glyph, int code) {
        int d = 0;
        for (int y = 0; y < lines; ++y)
            d += std::popcount(unsigned(glyph[y] ^ rom[code * lines + y]));
        return d;
    };
    for (int code = 0; code < 256; ++code) {
        const uint8_t* glyph = font + code * 32;
        int best = code, bestDistance = distance(glyph, code);
        // Redrawn glyphs are nearly always pieces of boxes and blocks: they are matched among
        // the line-drawing and block characters, which a terminal font has.
        for (int other = 0xB0; other <= 0xDF && bestDistance > 0; ++other) {
            const int d = distance(glyph, other);
            if (d < bestDistance) best = other, bestDistance = d;
        }
        characters_[size_t(code)] = unicodeOf(uint8_t(best));
    }
    return characters_;
}

// ---- Painter ----

void Painter::resize(int columns, int rows) {
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    shown_.assign(size_t(columns_) * size_t(rows_), Cell{});
    invalidate();
}

void Painter::invalidate() {
    valid_ = false;
    cursorColumn_ = cursorRow_ = -1;
    coloursKnown_ = false;
    cursorShapeKnown_ = false;
    cursorVisibilityKnown_ = false;
}

void Painter::appendColour(bool background, Rgb c, std::string& out) const {
    out += background ? "48;" : "38;";
    if (depth_ == ColourDepth::TrueColour) {
        out += "2;";
        appendNumber(c.r, out);
        out.push_back(';');
        appendNumber(c.g, out);
        out.push_back(';');
        appendNumber(c.b, out);
    } else {
        out += "5;";
        appendNumber(nearest256(c), out);
    }
}

void Painter::setColours(const Cell& cell, std::string& out) {
    bool fg = needsForeground(cell.ch) && (!coloursKnown_ || !(cell.fg == fg_));
    bool bg = needsBackground(cell.ch) && (!coloursKnown_ || !(cell.bg == bg_));
    if (!coloursKnown_) fg = bg = true;
    if (!fg && !bg) return;
    out += "\x1b[";
    if (fg) appendColour(false, cell.fg, out);
    if (fg && bg) out.push_back(';');
    if (bg) appendColour(true, cell.bg, out);
    out.push_back('m');
    if (fg) fg_ = cell.fg;
    if (bg) bg_ = cell.bg;
    coloursKnown_ = true;
}

void Painter::moveTo(int column, int row, const std::vector<Cell>& cells, std::string& out) {
    if (cursorRow_ == row && cursorColumn_ == column) return;
    if (cursorRow_ == row && cursorColumn_ >= 0 && cursorColumn_ < column) {
        // On the same row: step over the cells between, or write them again when that is
        // shorter and they need no colour change.
        int gap = column - cursorColumn_;
        size_t rewrite = 0;
        bool canRewrite = coloursKnown_;
        for (int x = cursorColumn_; x < column && canRewrite; ++x) {
            const Cell& c = cells[size_t(row) * size_t(columns_) + size_t(x)];
            canRewrite =
                (!needsForeground(c.ch) || c.fg == fg_) && (!needsBackground(c.ch) || c.bg == bg_);
            rewrite += utf8Size(c.ch);
        }
        size_t step = 3 + size_t(gap > 1 ? digits(gap) : 0);
        if (canRewrite && rewrite <= step) {
            for (int x = cursorColumn_; x < column; ++x) {
                pc::appendUtf8(out, cells[size_t(row) * size_t(columns_) + size_t(x)].ch);
            }
        } else {
            out += "\x1b[";
            if (gap > 1) appendNumber(gap, out);
            out.push_back('C');
        }
    } else if (column == 0 && cursorRow_ >= 0 && row == cursorRow_ + 1) {
        out += "\r\n";  // never on the last row, so it cannot scroll
    } else {
        out += "\x1b[";
        appendNumber(row + 1, out);
        if (column > 0) {
            out.push_back(';');
            appendNumber(column + 1, out);
        }
        out.push_back('H');
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

uint64_t Painter::rowHash(const std::vector<Cell>& cells, int row) const {
    uint64_t h = 1469598103934665603ull;
    for (int x = 0; x < columns_; ++x) {
        const Cell& c = cells[size_t(row) * size_t(columns_) + size_t(x)];
        for (uint32_t v : {uint32_t(c.ch), uint32_t(c.fg.r << 16 | c.fg.g << 8 | c.fg.b),
                           uint32_t(c.bg.r << 16 | c.bg.g << 8 | c.bg.b)})
            h = (h ^ v) * 1099511628211ull;
    }
    return h;
}

void Painter::scrollMovedRows(const std::vector<Cell>& cells, std::string& out) {
    const int rows = rows_;
    std::vector<uint64_t> now(static_cast<size_t>(rows)), was(static_cast<size_t>(rows));
    int changedRows = 0;
    for (int y = 0; y < rows; ++y) {
        now[size_t(y)] = rowHash(cells, y);
        was[size_t(y)] = rowHash(shown_, y);
        changedRows += now[size_t(y)] != was[size_t(y)];
    }
    if (changedRows < 3) return;
    // The shift k that puts the most changed rows right: k > 0, row y now shows what row y + k
    // showed (the rows moved up); k < 0, what row y + k showed (down).
    int best = 0, bestGain = 0, top = 0, bottom = 0;
    for (int k = -rows / 2; k <= rows / 2; ++k) {
        if (k == 0) continue;
        int gain = 0, first = -1, last = -1;
        for (int y = std::max(0, -k); y < rows && y + k < rows; ++y) {
            if (now[size_t(y)] == was[size_t(y)] || now[size_t(y)] != was[size_t(y + k)]) continue;
            ++gain;
            if (first < 0) first = y;
            last = y;
        }
        if (gain > bestGain) {
            best = k, bestGain = gain;
            top = k > 0 ? first : first + k;
            bottom = k > 0 ? last + k : last;
        }
    }
    // Scrolling costs some 20 bytes and leaves |k| rows to draw: worth it once it saves rows.
    if (bestGain < 3 || bestGain <= std::abs(best)) return;
    const int k = std::abs(best);
    out += "\x1b[";
    appendNumber(top + 1, out);
    out.push_back(';');
    appendNumber(bottom + 1, out);
    out += "r\x1b[";
    // A line feed on the region's last row scrolls it up; a reverse index on its first, down.
    appendNumber((best > 0 ? bottom : top) + 1, out);
    out.push_back('H');
    for (int i = 0; i < k; ++i) out += best > 0 ? "\n" : "\x1bM";
    out += "\x1b[r";  // the whole screen again (the cursor goes home)
    cursorColumn_ = cursorRow_ = -1;
    // The terminal's picture, as it now is: the moved rows, and rows of unknown cells.
    auto rowAt = [this](int r) { return shown_.begin() + std::ptrdiff_t(r) * columns_; };
    const Cell unknown{char32_t(0xFFFFFFFF), {}, {}};
    if (best > 0) {
        std::move(rowAt(top + k), rowAt(bottom + 1), rowAt(top));
        std::fill(rowAt(bottom + 1 - k), rowAt(bottom + 1), unknown);
    } else {
        std::move_backward(rowAt(top), rowAt(bottom + 1 - k), rowAt(bottom + 1));
        std::fill(rowAt(top), rowAt(top + k), unknown);
    }
}

void Painter::paint(const std::vector<Cell>& cells, const CursorState& cursor, std::string& out) {
    if (cells.size() != shown_.size()) return;
    size_t start = out.size();
    if (valid_) scrollMovedRows(cells, out);
    int changed = 0;
    if (!valid_) {
        changed = columns_ * rows_;
    } else {
        for (size_t i = 0; i < cells.size(); ++i) changed += !(cells[i] == shown_[i]);
    }
    bool large = changed > SyncThreshold;
    if (large && (cursorShown_ || !cursorVisibilityKnown_)) {
        out += "\x1b[?25l";
        cursorShown_ = false;
        cursorVisibilityKnown_ = true;
    }
    for (int y = 0; y < rows_ && changed > 0; ++y) {
        for (int x = 0; x < columns_; ++x) {
            size_t i = size_t(y) * size_t(columns_) + size_t(x);
            if (valid_ && cells[i] == shown_[i]) continue;
            moveTo(x, y, cells, out);
            setColours(cells[i], out);
            pc::appendUtf8(out, cells[i].ch);
            shown_[i] = cells[i];
            // With autowrap off the cursor stays on the last column: its place is unknown.
            cursorColumn_ = x + 1 < columns_ ? x + 1 : -1;
            if (cursorColumn_ < 0) cursorRow_ = -1;
        }
    }
    valid_ = true;

    bool visible = cursor.visible && cursor.row >= 0 && cursor.row < rows_ && cursor.column >= 0 &&
                   cursor.column < columns_;
    if (visible) {
        if (!cursorShapeKnown_ || cursorBlock_ != cursor.block) {
            out += cursor.block ? "\x1b[2 q" : "\x1b[4 q";  // steady: the blink is ours
            cursorBlock_ = cursor.block;
            cursorShapeKnown_ = true;
        }
        if (cursorRow_ != cursor.row || cursorColumn_ != cursor.column) {
            out += "\x1b[";
            appendNumber(cursor.row + 1, out);
            out.push_back(';');
            appendNumber(cursor.column + 1, out);
            out.push_back('H');
            cursorRow_ = cursor.row;
            cursorColumn_ = cursor.column;
        }
        if (!cursorShown_ || !cursorVisibilityKnown_) out += "\x1b[?25h";
        cursorShown_ = true;
    } else if (cursorShown_ || !cursorVisibilityKnown_) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    cursorVisibilityKnown_ = true;
    if (large) {
        out.insert(start, "\x1b[?2026h");
        out += "\x1b[?2026l";
    }
}

// ---- Composition ----

TextLayout textLayout(bool fiftyRowMode) {
    if (fiftyRowMode) return {50, 8, 0};
    return {25, 16, 0};
}

namespace {

// The text row that row `r` of the layout shows: the one at the top of its scan lines.
int textRowOf(const TextScreen& screen, const TextLayout& layout, int r) {
    return r * layout.scanLinesPerRow / std::max(screen.cellHeight, 1);
}

void putMark(std::vector<Cell>& grid, int columns, int row, int column, const std::string& text) {
    constexpr Rgb Grey{170, 170, 170};
    for (size_t k = 0; k < text.size() && column + int(k) < columns; ++k) {
        grid[size_t(row) * size_t(columns) + size_t(column) + k] =
            Cell{char32_t(uint8_t(text[k])), Grey, Black};
    }
}

}  // namespace

void composeText(const TextScreen& screen, const TextLayout& layout, int columns, int rows,
                 std::vector<Cell>& grid, CursorState& cursor) {
    grid.assign(size_t(columns) * size_t(rows), Cell{U' ', Black, Black});
    cursor = {};
    const int shown = std::min(layout.areaRows, rows);
    const int first = std::clamp(layout.firstRow, 0, layout.areaRows - shown);
    const int left = std::max(0, (columns - 80) / 2);
    const int top = std::max(0, (rows - layout.areaRows) / 2);
    const int height = std::max(screen.cellHeight, 1);
    for (int r = 0; r < shown; ++r) {
        const int areaRow = first + r;
        const int textRow = textRowOf(screen, layout, areaRow);
        if (textRow >= screen.rows) break;
        for (int x = 0; x < 80 && left + x < columns; ++x) {
            const TextCell& t = screen.cells[size_t(textRow) * 80 + size_t(x)];
            Cell& c = grid[size_t(top + r) * size_t(columns) + size_t(left + x)];
            int background = screen.blinkEnabled ? (t.attr >> 4) & 7 : t.attr >> 4;
            bool hidden = screen.blinkEnabled && (t.attr & 0x80) && !screen.blinkVisible;
            c.ch = hidden ? U' ' : screen.characters[t.ch];
            c.fg = screen.colours[t.attr & 15];
            c.bg = screen.colours[background];
            // Only the colours that show take part in telling cells apart.
            if (c.ch == U' ') c.fg = c.bg;
            if (c.ch == U'\u2588') c.bg = c.fg;
        }
        if (screen.cursorVisible && screen.cursorRow == textRow &&
            (areaRow == 0 || textRowOf(screen, layout, areaRow - 1) != textRow)) {
            cursor.visible = screen.cursorColumn >= 0 && screen.cursorColumn < 80 &&
                             left + screen.cursorColumn < columns;
            cursor.row = top + r;
            cursor.column = left + screen.cursorColumn;
            cursor.block = (screen.cursorEnd - screen.cursorStart + 1) * 2 >= height;
        }
    }
    // Rows out of view: counted in the right margin, "^3" at the top and "v10" at the bottom.
    const int margin = columns - left - 80;
    const int above = first, below = layout.areaRows - first - shown;
    if (margin >= 1 && shown > 0) {
        auto mark = [margin](char arrow, int count) {
            std::string m(1, arrow);
            std::string n = std::to_string(count);
            if (margin >= int(n.size()) + 2)
                m = " " + m + n;
            else if (margin >= int(n.size()) + 1)
                m += n;
            return m;
        };
        if (above > 0) putMark(grid, columns, top, left + 80, mark('^', above));
        if (below > 0) putMark(grid, columns, top + shown - 1, left + 80, mark('v', below));
    }
}

int ViewFollower::follow(const TextScreen& screen, const TextLayout& layout, int shownRows) {
    const int n = layout.areaRows;
    std::vector<uint64_t> hashes(size_t(n), 0);
    for (int r = 0; r < n; ++r) {
        const int textRow = textRowOf(screen, layout, r);
        uint64_t h = 1469598103934665603ull;
        if (textRow < screen.rows) {
            for (int x = 0; x < 80; ++x) {
                const TextCell& t = screen.cells[size_t(textRow) * 80 + size_t(x)];
                h = (h ^ (uint64_t(t.ch) | uint64_t(t.attr) << 8)) * 1099511628211ull;
            }
        }
        hashes[size_t(r)] = h;
    }
    const bool cursorMoved = screen.cursorRow != cursorRow_ || screen.cursorColumn != cursorColumn_;
    cursorRow_ = screen.cursorRow;
    cursorColumn_ = screen.cursorColumn;
    const bool comparable = rowHashes_.size() == hashes.size();
    std::vector<uint64_t> last = std::move(rowHashes_);
    rowHashes_ = hashes;
    if (n <= shownRows || shownRows <= 0) return firstRow_ = 0;
    const int most = n - shownRows;
    if (!comparable) return firstRow_ = std::clamp(firstRow_, 0, most);

    int firstChanged = -1, lastChanged = -1, changed = 0;
    for (int r = 0; r < n; ++r) {
        if (hashes[size_t(r)] == last[size_t(r)]) continue;
        if (firstChanged < 0) firstChanged = r;
        lastChanged = r;
        ++changed;
    }
    // Rows moved as a whole by k: a changed row now holds what the row k below (or above) held.
    int moved = 0, bestMatches = 0;
    if (changed >= 2) {
        for (int k = 1; k <= n / 2; ++k) {
            int up = 0, down = 0;
            for (int r = 0; r + k < n; ++r) {
                up += hashes[size_t(r)] != last[size_t(r)] &&
                      hashes[size_t(r)] == last[size_t(r + k)];
                down += hashes[size_t(r + k)] != last[size_t(r + k)] &&
                        hashes[size_t(r + k)] == last[size_t(r)];
            }
            if (up > bestMatches) bestMatches = up, moved = k;
            if (down > bestMatches) bestMatches = down, moved = -k;
        }
        if (bestMatches * 2 < changed) moved = 0;
    }
    int focusTop = -1, focusBottom = -1;
    if (moved > 0) {
        focusTop = focusBottom = n - 1;
    } else if (moved < 0) {
        focusTop = focusBottom = 0;
    } else if (cursorMoved && screen.cursorRow >= 0) {
        for (int r = 0; r < n; ++r) {
            if (textRowOf(screen, layout, r) == screen.cursorRow) {
                focusTop = focusBottom = r;
                break;
            }
        }
    } else if (changed > 0 && lastChanged - firstChanged < shownRows) {
        focusTop = firstChanged;
        focusBottom = lastChanged;
    } else if (changed > 0 && changed <= 4) {
        // A few rows far apart (a bar that jumped from the top to the bottom): the one out of
        // view, the lowest first.
        for (int r = n - 1; r >= 0 && focusTop < 0; --r) {
            const bool out = r < firstRow_ || r >= firstRow_ + shownRows;
            if (out && hashes[size_t(r)] != last[size_t(r)]) focusTop = focusBottom = r;
        }
    }
    if (focusTop >= 0) {
        if (focusTop < firstRow_) firstRow_ = focusTop;
        if (focusBottom >= firstRow_ + shownRows) firstRow_ = focusBottom - shownRows + 1;
    }
    return firstRow_ = std::clamp(firstRow_, 0, most);
}

void composeGraphics(const Image& frame, int columns, int rows, std::vector<Cell>& grid) {
    grid.assign(size_t(columns) * size_t(rows), Cell{U' ', Black, Black});
    if (frame.width <= 0 || frame.height <= 0 || columns <= 0 || rows <= 0) return;
    // Half-block pixels are about square; the picture gets the 4:3 shape of the monitor.
    int width = columns, height = (columns * 3 / 4) & ~1;
    if (height > 2 * rows) {
        height = 2 * rows;
        width = std::min(columns, height * 4 / 3);
    }
    if (width <= 0 || height <= 0) return;
    int left = (columns - width) / 2;
    int top = (rows - height / 2) / 2;
    std::vector<Rgb> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        int y0 = int(int64_t(y) * frame.height / height);
        int y1 = std::max(y0 + 1, int(int64_t(y + 1) * frame.height / height));
        for (int x = 0; x < width; ++x) {
            int x0 = int(int64_t(x) * frame.width / width);
            int x1 = std::max(x0 + 1, int(int64_t(x + 1) * frame.width / width));
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const uint32_t* row = &frame.pixels[size_t(sy) * size_t(frame.width)];
                for (int sx = x0; sx < x1; ++sx) {
                    uint32_t p = row[sx];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            }
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                Rgb{uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n), uint8_t((b + n / 2) / n)};
        }
    }
    for (int cy = 0; cy < height / 2; ++cy) {
        for (int x = 0; x < width; ++x) {
            Rgb upper = pixels[size_t(2 * cy) * size_t(width) + size_t(x)];
            Rgb lower = pixels[size_t(2 * cy + 1) * size_t(width) + size_t(x)];
            Cell& c = grid[size_t(top + cy) * size_t(columns) + size_t(left + x)];
            if (upper == lower) {
                c = Cell{U' ', upper, upper};
            } else {
                c = Cell{U'\u2580', upper, lower};
            }
        }
    }
}

void composeMessage(const std::vector<std::string>& lines, int columns, int rows,
                    std::vector<Cell>& grid) {
    grid.assign(size_t(columns) * size_t(rows), Cell{U' ', Black, Black});
    int top = std::max(0, (rows - int(lines.size())) / 2);
    constexpr Rgb grey{170, 170, 170};
    for (size_t i = 0; i < lines.size() && top + int(i) < rows; ++i) {
        const std::string& line = lines[i];
        int left = std::max(0, (columns - int(line.size())) / 2);
        for (size_t k = 0; k < line.size() && left + int(k) < columns; ++k) {
            Cell& c = grid[size_t(top + int(i)) * size_t(columns) + size_t(left) + k];
            c = Cell{char32_t(uint8_t(line[k])), grey, Black};
        }
    }
}

}  // namespace pc::term
