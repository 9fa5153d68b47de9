// The ANSI interpreter shared by the viewer and the exporter: code page 437 text with ANSI
// escape sequences, parsed in three phases apart from the targets that place the cells. The
// viewer's targets are its screen and page buffer; the exporter's is a canvas of cells. Where
// the two uses differ, a small named set of rules says how.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace art {

// ANSI colour n (black, red, green, yellow, blue, magenta, cyan, white) -> PC colour.
inline constexpr uint8_t AnsiColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Where the interpreter is: reading text, after ESC, inside a control sequence.
enum class AnsiPhase : uint8_t { Text, Escape, Sequence };

constexpr int AnsiMaxParameters = 6;

// The interpreter's state, set at the start of every file.
struct AnsiState {
    AnsiPhase phase;
    int32_t row;
    int32_t column;
    uint8_t foreground;  // 0-7
    uint8_t background;  // 0-7
    bool bold;           // adds 8 to the foreground of drawn cells
    bool blink;          // adds 8 to the background of drawn cells
    int32_t savedRow;
    int32_t savedColumn;
    bool rendering;  // off for good at the end of the file, Ctrl-Z, a stop or the row limit
    bool afterCr;    // the last byte read as text was a CR: an LF then only returns to column 0
    int16_t parameters[AnsiMaxParameters];
    uint16_t parameterIndex;  // count of ";" seen in the current sequence
};

enum class LineEnds : uint8_t {
    Viewer,    // CR moves down a row, LF goes to column 0 (and down a row when it is not after a
               // CR: a Unix line end): a CR LF pair is a new line
    Terminal,  // LF starts a new row at column 0, CR goes to column 0
};

// What differs between the interpreter's uses.
struct AnsiRules {
    LineEnds lineEnds;
    // A cursor position past the last column moves to the last column; otherwise it is kept and
    // its cells spill onto the rows below, as the viewer's page arithmetic places them.
    bool clampsColumn;
    // ESC[2J and ESC[K erase cells of a canvas (the viewer's page buffer keeps them).
    bool erases;
    // The SAUCE record and its comments are left out of the art; otherwise the interpreter sees
    // them, as the viewer does, and draws them unless a Ctrl-Z comes first.
    bool dropsSauce;
};

// Cell for cell what ombrel's text view shows in its page buffer.
inline constexpr AnsiRules ViewerRules{LineEnds::Viewer, false, false, false};
// What a DOS ANSI driver or a BBS terminal shows.
inline constexpr AnsiRules TerminalRules{LineEnds::Terminal, true, true, true};

// A target places cells and answers for its bounds. It provides:
//   int32_t columns()              the width: a row wraps there, ESC[C stops before it
//   int32_t lastRow()              the lowest row ESC[B reaches
//   int32_t rowLimit()             drawing ends for good once the row reaches it
//   void lineDown(int32_t& row)    one row down (a screen may scroll instead)
//   void draw(ch, row, column, fg, bg)
//   void eraseDisplay(), void eraseLine(row, column, fg, bg)
//   bool stopRequested()           asked before every byte of text
// A source gives `int next()`: the next byte, or -1 at the end.

namespace detail {

// Rows and columns only grow by one a byte past the target; this keeps them far from overflow
// in files of any length.
constexpr int32_t PositionCeiling = 1 << 30;
constexpr int16_t ParameterCeiling = 32767;

constexpr uint8_t Cr = 13;
constexpr uint8_t Lf = 10;
constexpr uint8_t Esc = 27;
constexpr uint8_t CtrlZ = 26;
constexpr uint8_t EndOfStream = 255;

inline void stepRow(int32_t& row) {
    if (row < PositionCeiling) ++row;
}

inline void startFile(AnsiState& s) {
    s = AnsiState{};
    s.phase = AnsiPhase::Text;
    s.foreground = 7;
    s.rendering = true;
    // Restoring without a save goes home.
    s.savedRow = 0;
    s.savedColumn = 0;
}

inline void startSequence(AnsiState& s) {
    std::fill(std::begin(s.parameters), std::end(s.parameters), int16_t(0));
    s.parameterIndex = 0;
}

// A digit extends the current parameter; parameters past the sixth are dropped and an
// overlong number stays at the largest 16-bit value.
inline void addDigit(AnsiState& s, int digit) {
    if (s.parameterIndex >= AnsiMaxParameters) return;
    int16_t& p = s.parameters[s.parameterIndex];
    p = int16_t(std::min<int32_t>(p * 10 + digit, ParameterCeiling));
}

inline void applyColours(AnsiState& s, int held) {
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

inline uint8_t drawnForeground(const AnsiState& s) {
    return uint8_t(s.foreground + (s.bold ? 8 : 0));
}

inline uint8_t drawnBackground(const AnsiState& s) {
    return uint8_t(s.background + (s.blink ? 8 : 0));
}

template <AnsiRules Rules, class Target>
void finishSequence(AnsiState& s, Target& out, uint8_t final) {
    int held = std::min<int>(s.parameterIndex + 1, AnsiMaxParameters);
    int32_t n = s.parameters[0] == 0 ? 1 : s.parameters[0];
    int32_t lastColumn = out.columns() - 1;
    switch (final) {
        case 'A':
            if (n <= s.row) s.row -= n;
            break;
        case 'B':
            s.row = std::min(s.row + n, out.lastRow());
            break;
        case 'C':
            s.column = std::min(s.column + n, lastColumn);
            break;
        case 'D':
            if (n <= s.column) s.column -= n;
            break;
        case 'H':
        case 'f':
            s.row = n - 1;
            s.column = (s.parameters[1] == 0 ? 1 : s.parameters[1]) - 1;
            if constexpr (Rules.clampsColumn) s.column = std::min(s.column, lastColumn);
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
            out.eraseLine(s.row, s.column, drawnForeground(s), drawnBackground(s));
            break;
        case 'm':
            applyColours(s, held);
            break;
        default:
            break;
    }
}

}  // namespace detail

// Reads `in` to its end, a Ctrl-Z or a stop and writes into `out`. Gives the rows the file
// takes by the cursor: its row, at most the target's row limit, plus one for a last row with
// characters but no line end.
template <AnsiRules Rules, class Source, class Target>
int32_t interpretAnsi(AnsiState& s, Source& in, Target& out) {
    using namespace detail;
    startFile(s);
    const int32_t columns = out.columns();
    const int32_t rowLimit = out.rowLimit();
    for (;;) {
        if (s.phase == AnsiPhase::Text && out.stopRequested()) s.rendering = false;
        int next = in.next();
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
                    finishSequence<Rules>(s, out, b);
                    s.phase = AnsiPhase::Text;
                }
                continue;
            case AnsiPhase::Text:
                break;
        }

        if (b == CtrlZ) s.rendering = false;
        const bool afterCr = s.afterCr;
        s.afterCr = b == Cr;
        if (b == Cr) {
            if constexpr (Rules.lineEnds == LineEnds::Viewer)
                out.lineDown(s.row);
            else
                s.column = 0;
        } else if (b == Lf) {
            if (Rules.lineEnds == LineEnds::Terminal || !afterCr) out.lineDown(s.row);
            s.column = 0;
        } else if (b == Esc) {
            s.phase = AnsiPhase::Escape;
        } else {
            if (!s.rendering) break;
            out.draw(b, s.row, s.column, drawnForeground(s), drawnBackground(s));
            if (s.column < PositionCeiling) ++s.column;
            if (s.column == columns) {
                s.column = 0;
                out.lineDown(s.row);
            }
            if (s.row >= rowLimit) s.rendering = false;
        }
    }
    int32_t rows = std::min(s.row, rowLimit);
    if (s.column != 0 && s.row < rowLimit) ++rows;
    return rows;
}

}  // namespace art
