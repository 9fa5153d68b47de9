#include "ansi_canvas.h"

#include <string>

namespace packart {

namespace {

// PC colour to ANSI colour number and back: the mapping is its own inverse.
constexpr uint8_t AnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t FullBlock = 219;
constexpr uint8_t UpperHalf = 223;
constexpr uint8_t LowerHalf = 220;

struct Sgr {
    bool bold = false;
    bool blink = false;
    uint8_t fg = 7;
    uint8_t bg = 0;
};

void emit(std::vector<uint8_t>& out, std::string_view s) {
    out.insert(out.end(), s.begin(), s.end());
}

void setColours(std::vector<uint8_t>& out, Sgr& state, const Cell& cell) {
    const bool bold = cell.fg >= 8;
    const bool blink = cell.bg >= 8;
    const uint8_t fg = cell.fg & 7;
    const uint8_t bg = cell.bg & 7;
    // A blank shows only its background, so its foreground need not be set.
    const bool blank = cell.ch == ' ' || cell.ch == 0 || cell.ch == 255;
    std::string params;
    auto add = [&](int p) {
        if (!params.empty()) params += ';';
        params += std::to_string(p);
    };
    if ((state.bold && !bold && !blank) || (state.blink && !blink)) {
        add(0);
        state = Sgr{};
    }
    if (bold && !state.bold && !blank) {
        add(1);
        state.bold = true;
    }
    if (blink && !state.blink) {
        add(5);
        state.blink = true;
    }
    if (!blank && fg != state.fg) {
        add(30 + AnsiOf[fg]);
        state.fg = fg;
    }
    if (bg != state.bg) {
        add(40 + AnsiOf[bg]);
        state.bg = bg;
    }
    if (!params.empty()) emit(out, "\x1b[" + params + "m");
}

}  // namespace

Canvas::Canvas(int rows) : rows_(rows), cells_(size_t(rows * 80)) {}

void Canvas::put(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg) {
    if (inside(column, row)) at(column, row) = Cell{ch, fg, bg};
}

void Canvas::text(int column, int row, std::string_view s, uint8_t fg, uint8_t bg) {
    for (size_t i = 0; i < s.size(); ++i) put(column + int(i), row, uint8_t(s[i]), fg, bg);
}

void Canvas::centred(int row, std::string_view s, uint8_t fg, uint8_t bg) {
    text(40 - int(s.size()) / 2, row, s, fg, bg);
}

void Canvas::fill(int left, int top, int right, int bottom, uint8_t ch, uint8_t fg, uint8_t bg) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) put(c, r, ch, fg, bg);
}

void Canvas::box(int left, int top, int right, int bottom, bool doubleLine, uint8_t fg,
                 uint8_t bg) {
    const uint8_t h = doubleLine ? 205 : 196, v = doubleLine ? 186 : 179;
    const uint8_t tl = doubleLine ? 201 : 218, tr = doubleLine ? 187 : 191;
    const uint8_t bl = doubleLine ? 200 : 192, br = doubleLine ? 188 : 217;
    for (int c = left + 1; c < right; ++c) {
        put(c, top, h, fg, bg);
        put(c, bottom, h, fg, bg);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(left, r, v, fg, bg);
        put(right, r, v, fg, bg);
    }
    put(left, top, tl, fg, bg);
    put(right, top, tr, fg, bg);
    put(left, bottom, bl, fg, bg);
    put(right, bottom, br, fg, bg);
}

std::vector<uint8_t> Canvas::toAnsi() const {
    std::vector<uint8_t> out;
    emit(out, "\x1b[0m\x1b[2J\x1b[H");
    Sgr state;
    for (int r = 0; r < rows_; ++r) {
        int end = 80;
        while (end > 0) {
            const Cell& c = at(end - 1, r);
            if (!((c.ch == ' ' || c.ch == 0) && c.bg == 0)) break;
            --end;
        }
        for (int col = 0; col < end; ++col) {
            const Cell& c = at(col, r);
            setColours(out, state, c);
            out.push_back(c.ch == 0 ? uint8_t(' ') : c.ch);
        }
        if (end < 80) emit(out, "\r\n");
    }
    emit(out, "\x1b[0m");
    return out;
}

std::vector<uint8_t> Canvas::toPlainText() const {
    std::vector<uint8_t> out;
    for (int r = 0; r < rows_; ++r) {
        int end = 80;
        while (end > 0 && (at(end - 1, r).ch == ' ' || at(end - 1, r).ch == 0)) --end;
        for (int col = 0; col < end; ++col) out.push_back(at(col, r).ch);
        emit(out, "\r\n");
    }
    return out;
}

PixelLayer::PixelLayer(int width, int height)
    : width_(width), height_(height), pixels_(size_t(width * height), Clear) {}

void PixelLayer::drawOnto(Canvas& canvas, int column, int row, bool ice) const {
    for (int y = 0; y + 1 < height_ + 1; y += 2) {
        for (int x = 0; x < width_; ++x) {
            const int c = column + x, r = row + y / 2;
            if (!canvas.inside(c, r)) continue;
            const int top = pixels_[size_t(y * width_ + x)];
            const int bottom = y + 1 < height_ ? pixels_[size_t((y + 1) * width_ + x)] : Clear;
            if (top == Clear && bottom == Clear) continue;
            Cell& cell = canvas.at(c, r);
            // A clear half keeps the colour the cell showed there before.
            const int under = cell.ch == ' ' ? cell.bg : cell.ch == FullBlock ? cell.fg : cell.bg;
            const int t = top == Clear ? under : top;
            const int b = bottom == Clear ? under : bottom;
            const auto bgOk = [&](int colour) { return ice || colour < 8; };
            if (t == b) {
                cell = bgOk(t) ? Cell{' ', 7, uint8_t(t)} : Cell{FullBlock, uint8_t(t), 0};
            } else if (bgOk(b)) {
                cell = Cell{UpperHalf, uint8_t(t), uint8_t(b)};
            } else if (bgOk(t)) {
                cell = Cell{LowerHalf, uint8_t(b), uint8_t(t)};
            } else {
                // Both halves bright without iCE colours: the top wins, the bottom darkens.
                cell = Cell{UpperHalf, uint8_t(t), uint8_t(b & 7)};
            }
        }
    }
}

}  // namespace packart
