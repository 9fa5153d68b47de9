// Drawing the screen in a terminal: frames become grids of character cells, and the painter
// writes only the cells that changed since the last frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/screen.h"

namespace pc::term {

// One character cell of the terminal.
struct Cell {
    char32_t ch = U' ';
    Rgb fg;
    Rgb bg;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct CursorState {
    bool visible = false;
    int row = 0;
    int column = 0;
    bool block = false;  // a block cursor, else an underline
    friend bool operator==(const CursorState&, const CursorState&) = default;
};

enum class ColourDepth { TrueColour, Palette256 };

// The colour depth the environment announces: COLORTERM truecolor or 24bit.
ColourDepth colourDepthFromEnvironment(const char* colorterm);

// The nearest entry of the 256-colour palette's colour cube and grey ramp (16-255; the first
// 16 are left out since every terminal has its own idea of them).
uint8_t nearest256(Rgb c);

// Writes frames of cells to a terminal with as few bytes as it can: cursor moves only where
// cells changed, colour changes only where the colour changes, rows that moved up or down as a
// whole (a scrolling view) moved by the terminal's own scrolling in a scrolling region, larger
// updates inside synchronized output so the terminal shows them at once.
class Painter {
  public:
    explicit Painter(ColourDepth depth) : depth_(depth) {}

    // A new terminal size: the next paint draws every cell.
    void resize(int columns, int rows);
    // The terminal's contents are unknown (cleared, resized, continued after a stop): the
    // next paint draws every cell.
    void invalidate();
    // Appends the bytes that turn the last painted frame into `cells` (columns x rows).
    void paint(const std::vector<Cell>& cells, const CursorState& cursor, std::string& out);

    // Updates that change more cells than this are wrapped in synchronized output.
    static constexpr int SyncThreshold = 24;

  private:
    // Scrolls rows of the terminal that moved as a whole; shown_ follows.
    void scrollMovedRows(const std::vector<Cell>& cells, std::string& out);
    uint64_t rowHash(const std::vector<Cell>& cells, int row) const;
    void moveTo(int column, int row, const std::vector<Cell>& cells, std::string& out);
    void setColours(const Cell& cell, std::string& out);
    void appendColour(bool background, Rgb c, std::string& out) const;

    ColourDepth depth_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Cell> shown_;
    bool valid_ = false;
    // What the terminal is known to have: the cursor position (-1: unknown), the colours,
    // the cursor's visibility and shape.
    int cursorColumn_ = -1;
    int cursorRow_ = -1;
    bool coloursKnown_ = false;
    Rgb fg_, bg_;
    bool cursorShown_ = false;
    bool cursorVisibilityKnown_ = false;
    bool cursorShapeKnown_ = false;
    bool cursorBlock_ = false;
};

// The terminal character of each of the 256 codes: code page 437, unless the program loaded
// a font of its own (see GlyphMap).
using CharacterMap = std::array<char32_t, 256>;
CharacterMap codePageCharacters();

// The text mode as the monitor shows it, read from the video hardware.
struct TextScreen {
    int rows = 25;  // rows that fill the 400 scan lines
    CharacterMap characters = codePageCharacters();
    int cellHeight = 16;          // scan lines a row
    std::vector<TextCell> cells;  // rows x 80, as shown (start address applied)
    Rgb colours[16];
    bool blinkEnabled = true;
    bool blinkVisible = true;
    bool cursorVisible = false;
    int cursorRow = 0;
    int cursorColumn = 0;
    int cursorStart = 0;
    int cursorEnd = 0;
};

TextScreen captureTextScreen();

// How a text screen is laid into the terminal: `areaRows` rows of 80 columns, each standing
// for `scanLinesPerRow` of the monitor's 400 scan lines (16 for 25 rows, 8 for 50). A terminal
// with fewer rows shows `firstRow` and those below it that fit.
struct TextLayout {
    int areaRows = 25;
    int scanLinesPerRow = 16;
    int firstRow = 0;
};

// The layout of a text mode: 50 rows of 8 scan lines in a 50-row mode, else 25 of 16.
TextLayout textLayout(bool fiftyRowMode);

// Fills `grid` (columns x rows of the terminal) with the text screen: centred when all its
// rows fit, else the rows from layout.firstRow, with the count of the rows out of view above
// and below in the right margin where it has room. Each row shows the text row at the top of
// its scan lines, so a shorter cell height squeezes the rows together as on the monitor;
// character blink and bright backgrounds follow the attribute mode.
void composeText(const TextScreen& screen, const TextLayout& layout, int columns, int rows,
                 std::vector<Cell>& grid, CursorState& cursor);

// Picks the rows a terminal with fewer rows than the layout shows, frame after frame, so that
// what changes stays in view: the bottom rows while the screen's rows move up as a whole (the
// view scrolls on), the top while they move down, else the cursor when it moves, else the rows
// that changed. Blinking and colour changes do not move the view.
class ViewFollower {
  public:
    // The first row to show of `layout` in `shownRows` terminal rows.
    int follow(const TextScreen& screen, const TextLayout& layout, int shownRows);

  private:
    std::vector<uint64_t> rowHashes_;
    int firstRow_ = 0;
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
};

// Fills `grid` with a graphics frame drawn with half blocks (two pixels a cell), scaled to the
// largest 4:3 area that fits (pixels averaged where it shrinks) and centred.
void composeGraphics(const Image& frame, int columns, int rows, std::vector<Cell>& grid);

// Fills `grid` with lines of text centred on black.
void composeMessage(const std::vector<std::string>& lines, int columns, int rows,
                    std::vector<Cell>& grid);

// The Unicode character a code page 437 code shows as; 00h and FFh as spaces.
char32_t unicodeOf(uint8_t code);

// A program may redraw glyphs in its own font (a menu set draws box edges of its own on the
// line-drawing codes). A terminal cannot show those shapes, so each redrawn code is shown as the
// line-drawing or block character whose ROM glyph looks most like the new one; unchanged codes
// keep their own.
class GlyphMap {
  public:
    // `font` holds 256 glyphs of 32 bytes, the first `cellHeight` lines used.
    const CharacterMap& update(const uint8_t* font, int cellHeight);

  private:
    std::array<uint8_t, 256 * 32> last_{};
    int lastHeight_ = -1;
    CharacterMap characters_ = codePageCharacters();
};

}  // namespace pc::term
