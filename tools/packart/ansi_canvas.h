// A grid of text cells that serialises to ANSI art (or plain text), and a pixel layer that
// turns two pixel rows into one row of half-block cells.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace packart {

struct Cell {
    uint8_t ch = ' ';
    uint8_t fg = 7;
    uint8_t bg = 0;  // 8-15 need bright backgrounds (iCE colours) to show as such
};

class Canvas {
  public:
    explicit Canvas(int rows);
    int rows() const { return rows_; }
    Cell& at(int column, int row) { return cells_[size_t(row * 80 + column)]; }
    const Cell& at(int column, int row) const { return cells_[size_t(row * 80 + column)]; }
    bool inside(int column, int row) const {
        return column >= 0 && column < 80 && row >= 0 && row < rows_;
    }
    void put(int column, int row, uint8_t ch, uint8_t fg, uint8_t bg);
    // CP437 bytes; a text running past column 79 is cut.
    void text(int column, int row, std::string_view s, uint8_t fg, uint8_t bg);
    void centred(int row, std::string_view s, uint8_t fg, uint8_t bg);
    void fill(int left, int top, int right, int bottom, uint8_t ch, uint8_t fg, uint8_t bg);
    // A single or double line box (inclusive corners), interior untouched.
    void box(int left, int top, int right, int bottom, bool doubleLine, uint8_t fg, uint8_t bg);

    // ANSI: CR LF line ends (none after a row that fills all 80 columns, which wraps by itself),
    // colours set with the fewest SGR codes, trailing blanks on black dropped.
    std::vector<uint8_t> toAnsi() const;
    // Characters only, trailing blanks dropped, CR LF line ends.
    std::vector<uint8_t> toPlainText() const;

  private:
    int rows_;
    std::vector<Cell> cells_;
};

// Pixels two to a cell: pixel row 2r is the top half of text row r, 2r + 1 the bottom half.
// A pixel is a colour 0-15, or Clear to leave the cell below as it is.
constexpr int Clear = -1;

class PixelLayer {
  public:
    PixelLayer(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    int& at(int x, int y) { return pixels_[size_t(y * width_ + x)]; }
    void set(int x, int y, int colour) {
        if (x >= 0 && x < width_ && y >= 0 && y < height_) at(x, y) = colour;
    }
    // Draws the layer onto the canvas from cell (column, row). `ice` allows backgrounds 8-15.
    void drawOnto(Canvas& canvas, int column, int row, bool ice) const;

  private:
    int width_;
    int height_;
    std::vector<int> pixels_;
};

}  // namespace packart
