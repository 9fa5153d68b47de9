// The ANSI interpreter. Parsing (the three phases) is kept apart from the three targets, which
// only place cells: every target checks each write against its own bounds, so no sequence can
// put a cell outside the screen rows or the page buffer.
#include "textart/ansi.h"

#include <algorithm>
#include <iterator>

#include "base/settings.h"
#include "io/byte_source.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "textart/overview.h"
#include "textart/view_keys.h"
#include "textui/screen.h"

const uint8_t AnsiColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
uint16_t pageBufferSegment = 0;
AnsiState ansiState;

namespace {

constexpr int32_t LastColumn = PageColumns - 1;
// Rows and columns only grow by one a byte past the target; this keeps them far from overflow
// in files of any length.
constexpr int32_t PositionCeiling = 1 << 30;
constexpr int16_t ParameterCeiling = 32767;
constexpr uint16_t Blank07 = 0x0720;

constexpr uint8_t Cr = 13;
constexpr uint8_t Lf = 10;
constexpr uint8_t Esc = 27;
constexpr uint8_t CtrlZ = 26;
constexpr uint8_t EndOfStream = 255;

void stepRow(int32_t& row) {
    if (row < PositionCeiling) ++row;
}

// Onto the text screen through the screen primitives; scrolls at the last row.
struct DirectTarget {
    static constexpr bool Pauses = true;
    int32_t height;  // 25 or 50

    int32_t lastRow() const { return height - 1; }

    void lineDown(int32_t& row) const {
        stepRow(row);
        if (row < height) return;
        row = height - 1;
        waitRetrace();
        pc::farMove(pc::FarPtr{pc::TextSegment, 0}, pc::FarPtr{pc::TextSegment, 160},
                    uint32_t(height - 1) * 160);
        pc::farFillWords(pc::FarPtr{pc::TextSegment, uint16_t((height - 1) * 160)}, Blank07, 80);
    }

    void draw(uint8_t ch, int32_t row, int32_t column, uint8_t fg, uint8_t bg) const {
        if (row >= height) return;
        int32_t cell = row * PageColumns + column;  // a column past 79 spills onto the next row
        if (cell >= height * PageColumns) return;
        putCell(ch, cell % PageColumns, cell / PageColumns, fg, bg);
    }

    void eraseDisplay() const {
        clearScreen(0x07);
        if (height > 25)
            pc::farFillWords(pc::FarPtr{pc::TextSegment, 4000}, Blank07,
                             uint32_t(height - 25) * PageColumns);
    }

    void eraseLine(int32_t row, int32_t column) const {
        if (row >= height || column > LastColumn) return;
        pc::farFillWords(pc::FarPtr{pc::TextSegment, uint16_t(row * 160 + column * 2)}, Blank07,
                         uint32_t(PageColumns - column));
    }
};

// Into the page buffer as character and attribute pairs.
struct PageTextTarget {
    static constexpr bool Pauses = false;
    uint8_t* page;

    static int32_t lastRow() { return PageRows - 1; }
    static void lineDown(int32_t& row) { stepRow(row); }

    void draw(uint8_t ch, int32_t row, int32_t column, uint8_t fg, uint8_t bg) const {
        if (row >= PageRows) return;
        int32_t cell = row * PageColumns + column;
        if (cell >= PageRows * PageColumns) return;
        uint8_t* p = page + cell * 2;
        p[0] = ch;
        p[1] = makeAttr(fg, bg);
    }

    // Erasing acts on the text screen only, which these modes do not show.
    static void eraseDisplay() {}
    static void eraseLine(int32_t, int32_t) {}
};

// Into the page buffer as two pixels a cell: the top one at row * 160 + column, the bottom one
// 80 bytes further.
struct OverviewTarget {
    static constexpr bool Pauses = false;
    uint8_t* page;

    static int32_t lastRow() { return PageRows - 1; }
    static void lineDown(int32_t& row) { stepRow(row); }

    static uint8_t coverage(uint8_t ch, uint8_t fg, uint8_t bg) {
        switch (ch) {
            case 219:
                return 4;
            case 176:
                return 1;
            case 177:
                return 2;
            case 178:
            case 221:
            case 222:
                return 3;
            default:
                return ch == ' ' || fg == bg ? 0 : 2;
        }
    }

    void put(int32_t offset, uint8_t index) const {
        if (offset < int32_t(PageBufferBytes)) page[offset] = index;
    }

    void draw(uint8_t ch, int32_t row, int32_t column, uint8_t fg, uint8_t bg) const {
        if (row >= PageRows) return;
        uint8_t top, bottom;
        if (ch == 220) {
            top = overviewColour(0, bg, 0);
            bottom = overviewColour(fg, 0, 4);
        } else if (ch == 223) {
            top = overviewColour(fg, 0, 4);
            bottom = overviewColour(0, bg, 0);
        } else {
            top = bottom = overviewColour(fg, bg, coverage(ch, fg, bg));
        }
        int32_t offset = row * 160 + column;
        put(offset, top);
        put(offset + PageColumns, bottom);
    }

    static void eraseDisplay() {}
    static void eraseLine(int32_t, int32_t) {}
};

void startFile(AnsiState& s) {
    s = AnsiState{};
    s.phase = AnsiPhase::Text;
    s.foreground = 7;
    s.rendering = true;
    // Restoring without a save goes home.
    s.savedRow = 0;
    s.savedColumn = 0;
    resetOverviewColours();
}

void startSequence(AnsiState& s) {
    std::fill(std::begin(s.parameters), std::end(s.parameters), int16_t(0));
    s.parameterIndex = 0;
}

// A digit extends the current parameter; parameters past the sixth are dropped and an
// overlong number stays at the largest 16-bit value.
void addDigit(AnsiState& s, int digit) {
    if (s.parameterIndex >= AnsiMaxParameters) return;
    int16_t& p = s.parameters[s.parameterIndex];
    p = int16_t(std::min<int32_t>(p * 10 + digit, ParameterCeiling));
}

void applyColours(AnsiState& s, int held) {
    for (int i = 0; i < held; ++i) {
        int16_t p = s.parameters[i];
        if (p == 0) {
            s.bold = s.blink = false;
            s.foreground = 7;
            s.background = 0;
        } else if (p == 1) {
            s.bold = true;
        } else if (p == 5) {
            s.blink = true;
        } else if (p == 7) {
            s.bold = s.blink = false;
            s.foreground = 0;
            s.background = 7;
        } else if (p >= 30 && p <= 37) {
            s.foreground = AnsiColourMap[p - 30];
        } else if (p >= 40 && p <= 47) {
            s.background = AnsiColourMap[p - 40];
        }
    }
}

template <class Target>
void finishSequence(AnsiState& s, const Target& out, uint8_t final) {
    int held = std::min<int>(s.parameterIndex + 1, AnsiMaxParameters);
    int32_t n = s.parameters[0] == 0 ? 1 : s.parameters[0];
    switch (final) {
        case 'A':
            if (n <= s.row) s.row -= n;
            break;
        case 'B':
            s.row = std::min(s.row + n, out.lastRow());
            break;
        case 'C':
            s.column = std::min(s.column + n, LastColumn);
            break;
        case 'D':
            if (n <= s.column) s.column -= n;
            break;
        case 'H':
        case 'f':
            s.row = n - 1;
            s.column = (s.parameters[1] == 0 ? 1 : s.parameters[1]) - 1;
            break;
        case 's':
            s.savedRow = s.row;
            s.savedColumn = s.column;
            break;
        case 'u':
            s.row = s.savedRow;
            s.column = s.savedColumn;
            break;
        case 'J':
            if (s.parameters[0] == 2) {
                s.row = s.column = 0;
                out.eraseDisplay();
            }
            break;
        case 'K':
            out.eraseLine(s.row, s.column);
            break;
        case 'm':
            applyColours(s, held);
            break;
        default:
            break;
    }
}

template <class Target>
uint16_t interpret(ByteSource& in, const Target& out) {
    AnsiState& s = ansiState;
    startFile(s);
    for (;;) {
        if (s.phase == AnsiPhase::Text) {
            if constexpr (Target::Pauses)
                while (pauseHeld != 0) pc::halt();
            if ((keyState & KeyStop) != 0) s.rendering = false;
        }
        int next = sourceByte(in);
        uint8_t b = EndOfStream;
        if (next < 0)
            s.rendering = false;
        else
            b = uint8_t(next);

        switch (s.phase) {
            case AnsiPhase::Escape:
                if (b == '[') {
                    startSequence(s);
                    s.phase = AnsiPhase::Sequence;
                } else {
                    s.phase = AnsiPhase::Text;
                }
                continue;
            case AnsiPhase::Sequence:
                if (b >= '0' && b <= '9') {
                    addDigit(s, b - '0');
                } else if (b == '?') {
                    addDigit(s, 0);
                } else if (b == ';') {
                    if (s.parameterIndex < AnsiMaxParameters) ++s.parameterIndex;
                } else {
                    finishSequence(s, out, b);
                    s.phase = AnsiPhase::Text;
                }
                continue;
            case AnsiPhase::Text:
                break;
        }

        if (b == CtrlZ) s.rendering = false;
        bool afterCr = s.afterCr;
        s.afterCr = b == Cr;
        if (b == Cr) {
            out.lineDown(s.row);
        } else if (b == Lf) {
            // A lone LF is a Unix line end; after a CR it only completes the CR LF pair.
            s.column = 0;
            if (!afterCr) out.lineDown(s.row);
        } else if (b == Esc) {
            s.phase = AnsiPhase::Escape;
        } else {
            if (!s.rendering) break;
            uint8_t fg = uint8_t(s.foreground + (s.bold ? 8 : 0));
            uint8_t bg = uint8_t(s.background + (s.blink ? 8 : 0));
            out.draw(b, s.row, s.column, fg, bg);
            // Art drawn below the cursor's last row still counts; a column past 79 lands on a
            // later row.
            int32_t cellRow = s.row + s.column / PageColumns;
            if (cellRow < PageRows) s.drawnRows = std::max(s.drawnRows, cellRow + 1);
            if (s.column < PositionCeiling) ++s.column;
            if (s.column == PageColumns) {
                s.column = 0;
                out.lineDown(s.row);
            }
            if (s.row >= PageRows) s.rendering = false;
        }
    }
    int32_t rows = std::min(s.row, PageRows);
    if (s.column != 0 && s.row < PageRows) ++rows;
    return uint16_t(std::max(rows, s.drawnRows));
}

int32_t directHeight() {
    return viewerSettings.viewMode == ViewMode::Text50 ? 50 : 25;
}

uint16_t renderInto(ByteSource& in, RenderTarget target, uint8_t* page) {
    switch (target) {
        case RenderTarget::Direct:
            return interpret(in, DirectTarget{directHeight()});
        case RenderTarget::PageText:
            return interpret(in, PageTextTarget{page});
        case RenderTarget::Overview:
            return interpret(in, OverviewTarget{page});
    }
    return 0;
}

}  // namespace

uint16_t renderAnsi(pc::FileStream& file, RenderTarget target) {
    ByteSource in;
    sourceFromFile(in, file);
    if (target == RenderTarget::Direct) return renderInto(in, target, nullptr);
    // Without a block the page targets would write over the vector table at segment 0.
    if (pageBufferSegment == 0) return 0;
    return renderInto(in, target, pc::farPtr(pageBufferSegment, 0));
}

uint16_t renderAnsiBytes(const uint8_t* data, size_t size, RenderTarget target, uint8_t* page) {
    ByteSource in;
    sourceFromBytes(in, data, size);
    return renderInto(in, target, page);
}
