// The ANSI interpreter shared by the viewer and the exporter: code page 437 text with ANSI
// escape sequences, parsed in three phases apart from the targets that place the cells. The
// viewer's targets are its screen and page buffer; the exporter's is a canvas of cells. Where
// the two uses differ, a small named set of rules says how.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "art/cell_sink.h"
#include "art/colours.h"

namespace art {

// ANSI colour n (black, red, green, yellow, blue, magenta, cyan, white) -> PC colour.
inline constexpr uint8_t AnsiColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Where the interpreter is: reading text, after ESC, inside a control sequence. The terminal
// rules also know an escape sequence's intermediate bytes, a control string (DCS, OSC, APC, PM,
// SOS) and an ESC inside a string, which may be the first half of its ST.
enum class AnsiPhase : uint8_t { Text, Escape, Sequence, EscapeTail, String, StringEscape };

// A line end the viewer's rules are in the middle of: after a CR an LF only goes to column 0;
// after a lone LF, which went down a row, a CR ends the same line. Escape sequences between
// the two bytes keep them one line end, as the CR-moves-down, LF-goes-to-column-0 reading does.
enum class PendingLineEnd : uint8_t { None, Cr, LoneLf };

// The parameters a sequence can hold; the rules say how many are kept.
constexpr int AnsiMaxParameters = 16;

// A control sequence's parameters as they are read.
struct SequenceParameters {
    int16_t values[AnsiMaxParameters];
    uint16_t index;  // count of ";" (and ":" under the terminal rules) so far
    // Under the terminal rules: bit i set when parameter i followed a ":", a sub-parameter of
    // the one before it; and whether the sequence has a private marker or intermediate bytes,
    // which no action here knows.
    uint32_t subParameters;
    bool foreign;
};

// The interpreter's state, set at the start of every file.
struct AnsiState {
    AnsiPhase phase;
    int32_t row;
    int32_t column;
    // The colours of SGR as an attribute holds them: foreground (0-7) in bits 0-2, bold in
    // bit 3, background (0-7) in bits 4-6 and blink in bit 7. Bold adds 8 to the foreground of
    // drawn cells and blink to their background, so that without colours of a cell's own this
    // is the attribute cells are drawn in.
    uint8_t colours;
    // 256-colour and 24-bit colours (TrueColourBit and the colour), 0 while none is set, with
    // the nearest standard colour of each for the cell's attribute.
    uint32_t foregroundTrue;
    uint32_t backgroundTrue;
    uint8_t foregroundNearest;
    uint8_t backgroundNearest;
    int32_t savedRow;
    int32_t savedColumn;
    bool rendering;  // off for good at the end of the file, Ctrl-Z, a stop or the row limit
    PendingLineEnd lineEnd;
    int32_t drawnRows;  // one more than the lowest row a character was written to, 0 before any
    bool reverse;       // the terminal rules' SGR 7: colours drawn swapped until 27 or 0
    // A sequence the bytes at hand ended in the middle of, read on after the next refill.
    SequenceParameters sequence;
};

enum class LineEnds : uint8_t {
    // CR moves down a row; LF goes to column 0, and down a row too unless it completes a CR LF
    // pair (a lone LF is a Unix line end); a CR after a lone LF ends the same line.
    Viewer,
    // LF starts a new row at column 0; CR goes to column 0.
    Terminal,
};

// What differs between the interpreter's uses.
struct AnsiRules {
    LineEnds lineEnds;
    // A cursor position past the last column moves to the last column; otherwise it is kept and
    // its cells spill onto the rows below, as the viewer's page arithmetic places them.
    bool clampsColumn;
    // ESC[A and ESC[D past row or column 0 stop there (ESC[255D goes to column 0); otherwise a
    // move that would pass the edge is not made.
    bool clampsMoves;
    // ESC[2J and ESC[K erase cells of a canvas (the viewer's page buffer keeps them).
    bool erases;
    // The SAUCE record and its comments are left out of the art; otherwise the interpreter sees
    // them, as the viewer does, and draws them unless a Ctrl-Z comes first.
    bool dropsSauce;
    // Parameters kept of a sequence, at most AnsiMaxParameters; the later ones are dropped.
    int heldParameters;
    // The colours of today's terminals: 256-colour and 24-bit SGR (38;5;n, 38;2;r;g;b, their
    // colon forms 38:5:n, 38:2:r:g:b and 38:2::r:g:b, and the 48 forms), the bright colours
    // 90-97 and 100-107 (xterm's colours 8-15), PabloDraw's ESC[0;r;g;bt (background) and
    // ESC[1;r;g;bt (foreground); 7 swaps the colours drawn until 27 or 0, 22 ends bold, 25
    // blink. Otherwise 7 is black on grey and the others are ignored.
    bool extendedColours;
    // Sequences as ECMA-48 frames them: parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh
    // and a final byte 40h-7Eh, a sequence with a private marker (<, =, >, ?) or intermediates
    // read and ignored, ESC with intermediates and a final byte, control strings up to ST or
    // BEL. A byte outside the grammar ends the sequence and is read as text. Otherwise any byte
    // but a digit, "?" or ";" ends a sequence and ESC drops the byte after it.
    bool ecmaSequences;
    // TAB moves to the next multiple of 8, at most the last column; otherwise it is a glyph.
    bool tabStops;
};

// Cell for cell what ombrel's text view shows in its page buffer.
inline constexpr AnsiRules ViewerRules{.lineEnds = LineEnds::Viewer,
                                       .clampsColumn = false,
                                       .clampsMoves = false,
                                       .erases = false,
                                       .dropsSauce = false,
                                       .heldParameters = 6,
                                       .extendedColours = false,
                                       .ecmaSequences = false,
                                       .tabStops = false};
// What a DOS ANSI driver or a BBS terminal shows.
inline constexpr AnsiRules TerminalRules{.lineEnds = LineEnds::Terminal,
                                         .clampsColumn = true,
                                         .clampsMoves = true,
                                         .erases = true,
                                         .dropsSauce = true,
                                         .heldParameters = AnsiMaxParameters,
                                         .extendedColours = true,
                                         .ecmaSequences = true,
                                         .tabStops = true};

// A target places cells and answers for its bounds:
//   static constexpr bool Pauses   the interpreter calls pause() before every byte of text
//   int32_t columns()              the width: a row wraps there, ESC[C stops before it
//   int32_t lastRow()              the lowest row ESC[B reaches
//   int32_t rowLimit()             drawing ends for good once the row reaches it
//   void lineDown(int32_t& row)    one row down (a screen may scroll instead)
//   int64_t rowOfCell(row, column) the row that holds a cell drawn there, its column maybe
//       past the width
//   void draw(ch, row, column, attr)
//   void drawTrue(ch, row, column, attr, TrueColours), with extendedColours only: a cell in
//       colours of its own, attr the nearest standard ones
//   int32_t drawRun(chars, most, row, column, attr), optional: draws the characters from
//       `chars` on within one row, up to `most` of them or the first byte that ends a run
//       (the first is a character); gives the count drawn
//   void eraseDisplay(), void eraseLine(row, column, attr)
//   bool stopRequested()           asked at the start, after each refill and after each pause
// A source holds the bytes at hand in `at` .. `end`; refill(source) takes the next ones into
// them and gives false at the end.

namespace detail {

// Rows and columns only grow by one a byte past the target; this keeps them far from overflow
// in files of any length.
constexpr int32_t PositionCeiling = 1 << 30;
constexpr int32_t ParameterCeiling = 32767;

constexpr uint8_t Bel = 7;
constexpr uint8_t Tab = 9;
constexpr uint8_t Cr = 13;
constexpr uint8_t Lf = 10;
constexpr uint8_t Esc = 27;
constexpr uint8_t CtrlZ = 26;
constexpr uint8_t EndOfStream = 255;

}  // namespace detail

// Targets that can draw a run of characters of one attribute within a row at once.
template <class T>
concept DrawsRuns = requires(T& t, const uint8_t* chars) {
    t.drawRun(chars, int32_t{}, int32_t{}, int32_t{}, uint8_t{});
};

namespace detail {

inline void startFile(AnsiState& s) {
    s = AnsiState{};
    s.phase = AnsiPhase::Text;
    s.colours = 0x07;
    s.rendering = true;
    // Restoring without a save goes home.
    s.savedRow = 0;
    s.savedColumn = 0;
}

constexpr uint8_t BoldBit = 0x08;
constexpr uint8_t BlinkBit = 0x80;

// What the SGR parameter p does to the colours (0-47; any other does nothing, as entry 48): it
// keeps the bits of keep[p] and sets those of set[p].
struct SgrEffects {
    uint8_t keep[49];
    uint8_t set[49];
};

inline constexpr SgrEffects Sgr = [] {
    SgrEffects e{};
    for (int p = 0; p <= 48; ++p) e.keep[p] = 0xFF;
    e.keep[0] = 0x00;  // bold and blink off, foreground 7, background 0
    e.set[0] = 0x07;
    e.keep[1] = 0xF7;  // bold
    e.set[1] = 0x08;
    e.keep[5] = 0x7F;  // blink
    e.set[5] = 0x80;
    e.keep[7] = 0x00;  // bold and blink off, foreground 0, background 7
    e.set[7] = 0x70;
    for (int n = 0; n < 8; ++n) {
        e.keep[30 + n] = 0xF8;
        e.set[30 + n] = AnsiColourMap[n];
        e.keep[40 + n] = 0x8F;
        e.set[40 + n] = uint8_t(AnsiColourMap[n] << 4);
    }
    return e;
}();

inline uint8_t withParameter(uint8_t colours, int32_t p) {
    const uint32_t entry = std::min<uint32_t>(uint32_t(p), 48);
    return uint8_t((colours & Sgr.keep[entry]) | Sgr.set[entry]);
}

// The foreground and background of drawn cells under the extended colours: a colour of the
// cell's own is drawn in its nearest standard colour where only an attribute is kept.
inline uint8_t drawnForeground(const AnsiState& s) {
    if (s.foregroundTrue != 0) return s.foregroundNearest;
    return uint8_t(s.colours & 0x0F);
}

inline uint8_t drawnBackground(const AnsiState& s) {
    if (s.backgroundTrue != 0) return uint8_t(s.backgroundNearest | (s.colours & BlinkBit) >> 4);
    return uint8_t(s.colours >> 4);
}

// The attribute a cell is drawn in and, under the extended colours, colours of the cell's own
// (0 where the attribute's colour stands).
struct DrawnColours {
    uint8_t attr;
    TrueColours own;
};

template <AnsiRules Rules>
DrawnColours drawnColours(const AnsiState& s) {
    if constexpr (!Rules.extendedColours) {
        return {s.colours, {}};
    } else {
        uint8_t fg = drawnForeground(s), bg = drawnBackground(s);
        TrueColours own{s.foregroundTrue, s.backgroundTrue};
        if (s.reverse) {
            // The colours change places; bold and blink keep theirs, as an attribute's
            // intensity and blink bits do when a DOS driver swaps its colours.
            const bool fgOwn = s.foregroundTrue != 0, bgOwn = s.backgroundTrue != 0;
            fg =
                bgOwn ? s.backgroundNearest : uint8_t((s.colours >> 4 & 7) | (s.colours & BoldBit));
            bg = uint8_t((fgOwn ? s.foregroundNearest : s.colours & 7) |
                         (s.colours & BlinkBit) >> 4);
            own = {s.backgroundTrue, s.foregroundTrue};
        }
        return {uint8_t(bg << 4 | fg), own};
    }
}

inline void setTrueColour(AnsiState& s, bool foreground, Rgb colour) {
    if (foreground) {
        s.foregroundTrue = trueColour(colour);
        s.foregroundNearest = nearestStandardColour(colour);
    } else {
        s.backgroundTrue = trueColour(colour);
        s.backgroundNearest = nearestStandardColour(colour);
    }
}

// Colour n of the 256: the eight of 30-37 and 40-47, which bold and blink brighten, their
// bright eight, then xterm's cube and greys.
inline void indexedColour(AnsiState& s, bool foreground, int32_t n) {
    if (n < 8) {
        s.colours = withParameter(s.colours, (foreground ? 30 : 40) + n);
        (foreground ? s.foregroundTrue : s.backgroundTrue) = 0;
    } else if (n < 16) {
        const uint8_t* c = StandardPalette.colour[AnsiColourMap[n - 8] + 8];
        setTrueColour(s, foreground, {pc::dacTo8(c[0]), pc::dacTo8(c[1]), pc::dacTo8(c[2])});
    } else if (n < 256) {
        setTrueColour(s, foreground, xtermColour(n));
    }
}

inline uint8_t component(int32_t p) {
    return uint8_t(std::clamp<int32_t>(p, 0, 255));
}

// 38 or 48 at parameter i and what follows it: 5;n or 2;r;g;b. Gives the parameters it took
// after the first.
inline int extendedColour(AnsiState& s, const SequenceParameters& q, int i, int held) {
    const bool foreground = q.values[i] == 38;
    if (i + 2 < held && q.values[i + 1] == 5) {
        indexedColour(s, foreground, q.values[i + 2]);
        return 2;
    }
    if (i + 4 < held && q.values[i + 1] == 2) {
        setTrueColour(
            s, foreground,
            {component(q.values[i + 2]), component(q.values[i + 3]), component(q.values[i + 4])});
        return 4;
    }
    // A form cut short takes the rest of the sequence with it, so that its 5 or 2 is not read
    // as blink or faint.
    if (i + 1 < held && (q.values[i + 1] == 5 || q.values[i + 1] == 2)) return held - i - 1;
    return 0;
}

// The colon form of 38 or 48 at parameter i, with its sub-parameters up to `end`: 5:n, 2:r:g:b
// or 2:id:r:g:b (ITU T.416's colour space id, which is left aside).
inline void colonColour(AnsiState& s, const SequenceParameters& q, int i, int end) {
    const bool foreground = q.values[i] == 38;
    const int subs = end - i - 1;
    if (subs >= 2 && q.values[i + 1] == 5) {
        indexedColour(s, foreground, q.values[i + 2]);
    } else if (subs >= 4 && q.values[i + 1] == 2) {
        const int at = subs >= 5 ? i + 3 : i + 2;
        setTrueColour(
            s, foreground,
            {component(q.values[at]), component(q.values[at + 1]), component(q.values[at + 2])});
    }
}

// "m" under the extended colours: the parameters one by one, 38 and 48 with what they take.
inline void applyExtendedColours(AnsiState& s, const SequenceParameters& q, int held) {
    for (int i = 0; i < held; ++i) {
        const int16_t p = q.values[i];
        int end = i + 1;
        while (end < held && ((q.subParameters >> end) & 1) != 0) ++end;
        if (end > i + 1) {
            // Sub-parameters: only the colours' are known.
            if (p == 38 || p == 48) colonColour(s, q, i, end);
            i = end - 1;
            continue;
        }
        if (p == 38 || p == 48) {
            i += extendedColour(s, q, i, held);
            continue;
        }
        if ((p >= 90 && p <= 97) || (p >= 100 && p <= 107)) {
            indexedColour(s, p < 100, 8 + p % 10);
            continue;
        }
        switch (p) {
            case 7:
                s.reverse = true;
                continue;
            case 22:
                s.colours &= uint8_t(~BoldBit);
                continue;
            case 25:
                s.colours &= uint8_t(~BlinkBit);
                continue;
            case 27:
                s.reverse = false;
                continue;
            default:
                break;
        }
        s.colours = withParameter(s.colours, p);
        if (p == 0) s.reverse = false;
        if (p == 0 || (p >= 30 && p <= 37) || p == 39) s.foregroundTrue = 0;
        if (p == 0 || (p >= 40 && p <= 47) || p == 49) s.backgroundTrue = 0;
        if (p == 39) s.colours |= 0x07;
        if (p == 49) s.colours &= 0x8F;
    }
}

inline void saveCursor(AnsiState& s) {
    s.savedRow = s.row;
    s.savedColumn = s.column;
}

inline void restoreCursor(AnsiState& s) {
    s.row = s.savedRow;
    s.column = s.savedColumn;
}

// The actions of the final bytes but "m", whose colours the parser works out as it reads them.
template <AnsiRules Rules, class Target>
void finishSequence(AnsiState& s, Target& out, const SequenceParameters& q, uint8_t final) {
    const int32_t n = q.values[0] == 0 ? 1 : q.values[0];
    const int32_t lastColumn = out.columns() - 1;
    switch (final) {
        case 'A':
            if (n <= s.row)
                s.row -= n;
            else if constexpr (Rules.clampsMoves)
                s.row = 0;
            break;
        case 'B':
            s.row = std::min(s.row + n, out.lastRow());
            break;
        case 'C':
            s.column = std::min(s.column + n, lastColumn);
            break;
        case 'D':
            if (n <= s.column)
                s.column -= n;
            else if constexpr (Rules.clampsMoves)
                s.column = 0;
            break;
        case 'H':
        case 'f':
            s.row = n - 1;
            s.column = (q.values[1] == 0 ? 1 : q.values[1]) - 1;
            if constexpr (Rules.clampsColumn) s.column = std::min(s.column, lastColumn);
            break;
        case 's':
            saveCursor(s);
            break;
        case 'u':
            restoreCursor(s);
            break;
        case 'J':
            if (q.values[0] == 2) {
                s.row = s.column = 0;
                out.eraseDisplay();
            }
            break;
        case 'K': {
            out.eraseLine(s.row, s.column, drawnColours<Rules>(s).attr);
            break;
        }
        case 't':
            // PabloDraw's 24-bit colour: 0 sets the background, 1 the foreground.
            if constexpr (Rules.extendedColours) {
                if (q.index >= 3 && (q.values[0] == 0 || q.values[0] == 1))
                    setTrueColour(
                        s, q.values[0] == 1,
                        {component(q.values[1]), component(q.values[2]), component(q.values[3])});
            }
            break;
        default:
            break;
    }
}

// Where the reading of a control sequence stopped: past the bytes it read, the last of which is
// `b`; `asText` when `b` ended the sequence and is to be read as text.
struct SequenceRead {
    const uint8_t* at;
    uint8_t b;
    bool asText;
};

// The value of a parameter's digit; "?" counts as the digit 0 under the rules that do not
// frame sequences as ECMA-48 does. Any other byte is NotDigit.
constexpr uint8_t NotDigit = 0xFF;

struct ParameterDigitTable {
    uint8_t value[256];
};

template <AnsiRules Rules>
inline constexpr ParameterDigitTable ParameterDigits = [] {
    ParameterDigitTable t{};
    for (uint8_t& v : t.value) v = NotDigit;
    for (int d = 0; d <= 9; ++d) t.value['0' + d] = uint8_t(d);
    if (!Rules.ecmaSequences) t.value[uint8_t('?')] = 0;
    return t;
}();

// Reads a control sequence on from its byte `b`, then the bytes at hand from `at` on, its
// parameters in locals (those `s` kept when `Resumed`, else none, each case its own code); at
// the end of the bytes at hand they are kept in `s` and the sequence goes on after the next
// refill. The colours "m" would set are worked out parameter by parameter (up to six) and kept
// only if "m" comes.
template <AnsiRules Rules, bool Resumed, class Target>
SequenceRead readSequence(AnsiState& s, Target& out, uint8_t b, const uint8_t* at,
                          const uint8_t* end) {
    constexpr int Held = Rules.heldParameters;
    SequenceParameters seq{};
    if constexpr (Resumed) seq = s.sequence;
    uint16_t index = seq.index;
    int32_t value = index < Held ? seq.values[index] : 0;
    uint8_t colours = s.colours;
    for (uint16_t i = 0; i < index && i < Held; ++i)
        colours = withParameter(colours, seq.values[i]);
    constexpr bool Ecma = Rules.ecmaSequences;
    for (;;) {
        if (const uint8_t digit = ParameterDigits<Rules>.value[b]; digit != NotDigit) {
            // An overlong number stays at the largest 16-bit value.
            value = std::min(value * 10 + digit, ParameterCeiling);
        } else if (b == ';' || (Ecma && b == ':')) {
            // Parameters past the held ones are dropped.
            if (index < Held) {
                seq.values[index] = int16_t(value);
                colours = withParameter(colours, value);
                ++index;
                value = 0;
                if (b == ':') seq.subParameters |= 1u << index;
            }
        } else if (Ecma && b >= 0x20 && b <= 0x3F) {
            // A private marker or an intermediate byte: read on to the final byte.
            seq.foreign = true;
        } else if (Ecma && (b < 0x40 || b > 0x7E)) {
            s.phase = AnsiPhase::Text;
            return {at, b, true};
        } else {
            if (index < Held) {
                seq.values[index] = int16_t(value);
                colours = withParameter(colours, value);
            }
            seq.index = index;
            if (!Ecma || !seq.foreign) {
                if constexpr (Rules.extendedColours) {
                    if (b == 'm') applyExtendedColours(s, seq, std::min<int>(index + 1, Held));
                } else if (b == 'm') {
                    s.colours = colours;
                }
                if (b != 'm') finishSequence<Rules>(s, out, seq, b);
            }
            s.phase = AnsiPhase::Text;
            return {at, b, false};
        }
        if (at == end) {
            if (index < Held) seq.values[index] = int16_t(value);
            seq.index = index;
            s.sequence = seq;
            return {at, b, false};
        }
        b = *at++;
    }
}

// ESC and a final byte under the terminal rules: DEC's save and restore, index, next line and
// reverse index. The others are ignored.
template <class Target>
void finishEscape(AnsiState& s, Target& out, uint8_t final) {
    switch (final) {
        case '7':
            saveCursor(s);
            break;
        case '8':
            restoreCursor(s);
            break;
        case 'E':
            s.column = 0;
            out.lineDown(s.row);
            break;
        case 'D':
            out.lineDown(s.row);
            break;
        case 'M':
            if (s.row > 0) --s.row;
            break;
        default:
            break;
    }
}

// The control strings that ESC opens: DCS (P), SOS (X), OSC (]), PM (^) and APC (_).
constexpr bool opensString(uint8_t b) {
    return b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_';
}

// What a control string holds under ECMA-48: the format effectors 08h-0Dh and 20h-7Eh.
constexpr bool inString(uint8_t b) {
    return (b >= 0x08 && b <= 0x0D) || (b >= 0x20 && b <= 0x7E);
}

}  // namespace detail

// Reads `in` to its end, a Ctrl-Z or a stop and writes into `out`. Gives the rows the file
// takes: the cursor's last row (at most the target's row limit, plus one for a last row with
// characters but no line end) or one more than the lowest row drawn, whichever is lower.
template <AnsiRules Rules, class Source, class Refill, class Target>
int32_t interpretAnsi(AnsiState& s, Source& in, Refill refill, Target out) {
    using namespace detail;
    startFile(s);
    const int32_t columns = out.columns();
    const int32_t rowLimit = out.rowLimit();
    // The source's position, the cursor and what text changes at every byte are worked on in
    // locals, which no store into the target can alias. The actions of sequences and escapes
    // take the cursor in `s` and give it back there; the rest goes back into `s` at the end.
    const uint8_t* at = in.at;
    const uint8_t* end = in.end;
    int32_t row = s.row;
    int32_t column = s.column;
    bool rendering = s.rendering;
    PendingLineEnd lineEnd = s.lineEnd;
    int32_t drawnRows = s.drawnRows;
    // Worked out once a sequence, not once a character.
    DrawnColours colours = drawnColours<Rules>(s);
    // The cursor handed to an action in `s`, and taken back with the colours it may have set.
    auto cursorToState = [&] {
        s.row = row;
        s.column = column;
    };
    auto cursorFromState = [&] {
        row = s.row;
        column = s.column;
        colours = drawnColours<Rules>(s);
    };
    // A stop can only come at a call point: a target that pauses asks after each pause, the
    // others after each refill of the source.
    bool stop = out.stopRequested();

    for (;;) {
        if (s.phase == AnsiPhase::Text) {
            if constexpr (Target::Pauses) {
                out.pause();
                stop = out.stopRequested();
            }
            if (stop) rendering = false;
        }
        uint8_t b = EndOfStream;
        if (at == end) {
            in.at = at;
            const bool more = refill(in);
            at = in.at;
            end = in.end;
            stop = out.stopRequested();
            if (more)
                b = *at++;
            else
                rendering = false;
        } else {
            b = *at++;
        }

        switch (s.phase) {
            case AnsiPhase::StringEscape:
                // ST ends the string; any other byte after the ESC goes on as after an ESC.
                if (b == '\\') {
                    s.phase = AnsiPhase::Text;
                    continue;
                }
                s.phase = AnsiPhase::Escape;
                [[fallthrough]];
            case AnsiPhase::Escape:
                if (b != '[') {
                    s.phase = AnsiPhase::Text;
                    if constexpr (Rules.ecmaSequences) {
                        if (b >= 0x20 && b <= 0x2F) {
                            s.phase = AnsiPhase::EscapeTail;
                            continue;
                        }
                        if (b >= 0x30 && b <= 0x7E) {
                            if (opensString(b)) {
                                s.phase = AnsiPhase::String;
                            } else {
                                cursorToState();
                                finishEscape(s, out, b);
                                cursorFromState();
                            }
                            continue;
                        }
                        break;  // not of an escape sequence: read as text
                    } else {
                        continue;
                    }
                }
                s.sequence = {};
                s.phase = AnsiPhase::Sequence;
                if (at == end) continue;
                b = *at++;
                [[fallthrough]];
            case AnsiPhase::Sequence: {
                cursorToState();
                const SequenceRead read = readSequence<Rules, true>(s, out, b, at, end);
                cursorFromState();
                at = read.at;
                b = read.b;
                if (!read.asText) continue;
                break;
            }
            case AnsiPhase::EscapeTail:
                // Intermediate bytes up to the final byte, which no action here knows.
                if (b >= 0x20 && b <= 0x2F) continue;
                s.phase = AnsiPhase::Text;
                if (b >= 0x30 && b <= 0x7E) continue;
                break;
            case AnsiPhase::String:
                if (b == Esc) {
                    s.phase = AnsiPhase::StringEscape;
                    continue;
                }
                if (inString(b)) continue;
                // BEL ends a string as xterm has it; a byte no string holds ends it too, so
                // that a stray ESC P cannot hide the rest of a file, and is read as text.
                s.phase = AnsiPhase::Text;
                if (b == Bel) continue;
                break;
            case AnsiPhase::Text:
                break;
        }

    text:
        if (b == CtrlZ) rendering = false;
        PendingLineEnd pending = PendingLineEnd::None;
        if constexpr (Rules.lineEnds == LineEnds::Viewer) {
            pending = lineEnd;
            if (b != Esc) lineEnd = PendingLineEnd::None;
        }
        if (b == Cr) {
            if constexpr (Rules.lineEnds == LineEnds::Viewer) {
                // The LF of an LF CR pair went down already.
                if (pending != PendingLineEnd::LoneLf) out.lineDown(row);
                lineEnd = PendingLineEnd::Cr;
            } else {
                column = 0;
            }
        } else if (b == Lf) {
            if constexpr (Rules.lineEnds == LineEnds::Viewer) {
                if (pending != PendingLineEnd::Cr) {
                    out.lineDown(row);
                    lineEnd = PendingLineEnd::LoneLf;
                }
            } else {
                out.lineDown(row);
            }
            column = 0;
        } else if (b == Esc) {
            s.phase = AnsiPhase::Escape;
            // The common ESC [ read here at once, as the loop would read it a byte at a time.
            if (end - at >= 2 && *at == '[') {
                s.phase = AnsiPhase::Sequence;
                cursorToState();
                const SequenceRead read = readSequence<Rules, false>(s, out, at[1], at + 2, end);
                cursorFromState();
                at = read.at;
                b = read.b;
                if (read.asText) goto text;
                // The text after it is read on here, as the top of the loop would read it,
                // unless each of its bytes waits for a pause first.
                if constexpr (!Target::Pauses) {
                    if (at != end) {
                        if (stop) rendering = false;
                        b = *at++;
                        goto text;
                    }
                }
            }
        } else if (Rules.tabStops && b == Tab) {
            column = std::min((column / 8 + 1) * 8, columns - 1);
        } else {
            if (!rendering) break;
            bool ownColours = false;
            if constexpr (Rules.extendedColours)
                ownColours = (colours.own.fg | colours.own.bg) != 0;
            if constexpr (DrawsRuns<Target>) {
                if (!ownColours && row < rowLimit && column < columns) {
                    // This character and those after it up to the end of the row, the bytes at
                    // hand or the next byte that is not a character, in one attribute.
                    const uint8_t* const run = at - 1;
                    const int32_t most = int32_t(std::min<ptrdiff_t>(end - run, columns - column));
                    const int32_t n = out.drawRun(run, most, row, column, colours.attr);
                    at = run + n;
                    drawnRows = std::max(drawnRows, row + 1);
                    column += n;
                    if (column == columns) {
                        column = 0;
                        out.lineDown(row);
                        if (row >= rowLimit) rendering = false;
                    }
                    // The byte after the run is read on here, as the top of the loop would
                    // read it.
                    if constexpr (!Target::Pauses) {
                        if (at != end) {
                            if (stop) rendering = false;
                            b = *at++;
                            goto text;
                        }
                    }
                    continue;
                }
            }
            if constexpr (Rules.extendedColours) {
                if (ownColours)
                    out.drawTrue(b, row, column, colours.attr, colours.own);
                else
                    out.draw(b, row, column, colours.attr);
            } else {
                out.draw(b, row, column, colours.attr);
            }
            // Art drawn below the cursor's last row still counts; a column past the last one
            // lands on a later row, where the target's own arithmetic puts it.
            const int64_t cellRow = out.rowOfCell(row, column);
            if (cellRow < rowLimit) drawnRows = std::max(drawnRows, int32_t(cellRow) + 1);
            if (column < PositionCeiling) ++column;
            if (column == columns) {
                column = 0;
                out.lineDown(row);
            }
            if (row >= rowLimit) rendering = false;
        }
    }
    in.at = at;
    s.row = row;
    s.column = column;
    s.rendering = rendering;
    s.lineEnd = lineEnd;
    s.drawnRows = drawnRows;
    int32_t rows = std::min(row, rowLimit);
    if (column != 0 && row < rowLimit) ++rows;
    return std::max(rows, drawnRows);
}

}  // namespace art
