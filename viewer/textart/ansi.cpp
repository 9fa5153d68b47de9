// The ANSI interpreter. Parsing (the three phases) is kept apart from the three targets, which
// only place cells: every target checks each write against its own bounds, so no sequence can
// put a cell outside the screen rows or the page buffer.
#include "textart/ansi.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "base/settings.h"
#include "io/byte_source.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "textart/overview.h"
#include "textart/view_keys.h"
#include "textui/screen.h"

uint16_t pageBufferSegment = 0;
AnsiState ansiState;

namespace {

constexpr int32_t LastColumn = PageColumns - 1;
// Rows and columns only grow by one a byte past the target; this keeps them far from overflow
// in files of any length.
constexpr int32_t PositionCeiling = 1 << 30;
constexpr int32_t ParameterCeiling = 32767;
constexpr uint16_t Blank07 = 0x0720;

constexpr uint8_t Cr = 13;
constexpr uint8_t Lf = 10;
constexpr uint8_t Esc = 27;
constexpr uint8_t CtrlZ = 26;
constexpr uint8_t EndOfStream = 255;

// The bytes that end a run of characters: LF, CR, Ctrl-Z and ESC.
constexpr uint32_t RunEnders = 1u << Lf | 1u << Cr | 1u << CtrlZ | 1u << Esc;

bool endsRun(uint8_t b) {
    return b < 32 && ((RunEnders >> b) & 1) != 0;
}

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

    // Draws the characters from `chars` on into the row from `column` on, up to `most` of them
    // or the first byte that ends a run (the first is a character); gives the count drawn.
    int32_t drawRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column, uint8_t fg,
                    uint8_t bg) const {
        uint8_t* p = page + (row * PageColumns + column) * 2;
        const uint8_t attr = makeAttr(fg, bg);
        int32_t n = 0;
        do {
            p[2 * n] = chars[n];
            p[2 * n + 1] = attr;
            ++n;
        } while (n != most && !endsRun(chars[n]));
        return n;
    }

    // Erasing acts on the text screen only, which these modes do not show.
    static void eraseDisplay() {}
    static void eraseLine(int32_t, int32_t) {}
};

// What a character covers of its cell, for the overview's blend.
enum CellShape : uint8_t { Blank, Plain, Full, Light, Medium, Dense, LowerHalf, UpperHalf };

constexpr std::array<uint8_t, 256> CellShapes = [] {
    std::array<uint8_t, 256> shapes{};
    shapes.fill(Plain);
    shapes[' '] = Blank;
    shapes[219] = Full;
    shapes[176] = Light;
    shapes[177] = Medium;
    shapes[178] = shapes[221] = shapes[222] = Dense;
    shapes[220] = LowerHalf;
    shapes[223] = UpperHalf;
    return shapes;
}();

// Into the page buffer as two pixels a cell: the top one at row * 160 + column, the bottom one
// 80 bytes further.
struct OverviewTarget {
    static constexpr bool Pauses = false;
    uint8_t* page;
    // The pixels of each shape in each pair of colours (the attribute), the top one in the low
    // byte, as they are worked out; `known` has a bit for each shape of a pair. Palette entries
    // are still given out in the order the combinations first occur.
    uint8_t known[256] = {};
    uint16_t pixels[256][8] = {};

    static int32_t lastRow() { return PageRows - 1; }
    static void lineDown(int32_t& row) { stepRow(row); }

    static uint16_t pixelsOf(uint8_t shape, uint8_t fg, uint8_t bg) {
        static constexpr uint8_t Weights[6] = {0, 2, 4, 1, 2, 3};
        uint8_t top, bottom;
        if (shape == LowerHalf) {
            top = overviewColour(0, bg, 0);
            bottom = overviewColour(fg, 0, 4);
        } else if (shape == UpperHalf) {
            top = overviewColour(fg, 0, 4);
            bottom = overviewColour(0, bg, 0);
        } else {
            uint8_t weight = shape == Plain && fg == bg ? 0 : Weights[shape];
            top = bottom = overviewColour(fg, bg, weight);
        }
        return uint16_t(top | bottom << 8);
    }

    void put(int32_t offset, uint8_t index) const {
        if (offset < int32_t(PageBufferBytes)) page[offset] = index;
    }

    void draw(uint8_t ch, int32_t row, int32_t column, uint8_t fg, uint8_t bg) const {
        if (row >= PageRows) return;
        uint16_t both = pixelsOf(CellShapes[ch], fg, bg);
        int32_t offset = row * 160 + column;
        put(offset, uint8_t(both));
        put(offset + PageColumns, uint8_t(both >> 8));
    }

    // As PageTextTarget::drawRun.
    int32_t drawRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column, uint8_t fg,
                    uint8_t bg) {
        const uint8_t pair = makeAttr(fg, bg);
        uint16_t* const cached = pixels[pair];
        uint8_t* const top = page + row * 160 + column;
        int32_t n = 0;
        do {
            const uint8_t shape = CellShapes[chars[n]];
            if ((known[pair] >> shape & 1) == 0) {
                cached[shape] = pixelsOf(shape, fg, bg);
                known[pair] = uint8_t(known[pair] | 1u << shape);
            }
            top[n] = uint8_t(cached[shape]);
            top[n + PageColumns] = uint8_t(cached[shape] >> 8);
            ++n;
        } while (n != most && !endsRun(chars[n]));
        return n;
    }

    static void eraseDisplay() {}
    static void eraseLine(int32_t, int32_t) {}
};

// Targets that can draw a run of characters of one attribute within a row at once.
template <class T>
concept DrawsRuns = requires(T& t, const uint8_t* chars) {
    t.drawRun(chars, int32_t{}, int32_t{}, int32_t{}, uint8_t{}, uint8_t{});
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

// The colours of "m" packed in a byte: foreground in bits 0-2, background in bits 3-5, bold in
// bit 6 and blink in bit 7. Parameter p (0-47; any other does nothing, as entry 48) keeps the
// bits of keep[p] and sets those of set[p].
struct SgrEffects {
    uint8_t keep[49];
    uint8_t set[49];
};

constexpr SgrEffects Sgr = [] {
    SgrEffects e{};
    for (int p = 0; p <= 48; ++p) e.keep[p] = 0xFF;
    e.keep[0] = 0x00;  // bold and blink off, foreground 7, background 0
    e.set[0] = 0x07;
    e.keep[1] = 0xBF;  // bold
    e.set[1] = 0x40;
    e.keep[5] = 0x7F;  // blink
    e.set[5] = 0x80;
    e.keep[7] = 0x00;  // bold and blink off, foreground 0, background 7
    e.set[7] = 0x38;
    for (int n = 0; n < 8; ++n) {
        e.keep[30 + n] = 0xF8;
        e.set[30 + n] = AnsiColourMap[n];
        e.keep[40 + n] = 0xC7;
        e.set[40 + n] = uint8_t(AnsiColourMap[n] << 3);
    }
    return e;
}();

uint32_t packedColours(const AnsiState& s) {
    return uint32_t(s.foreground | s.background << 3 | s.bold << 6 | s.blink << 7);
}

uint32_t withParameter(uint32_t colours, int32_t p) {
    const uint32_t entry = std::min<uint32_t>(uint32_t(p), 48);
    return (colours & Sgr.keep[entry]) | Sgr.set[entry];
}

void setColours(AnsiState& s, uint32_t colours) {
    s.foreground = uint8_t(colours & 7);
    s.background = uint8_t(colours >> 3 & 7);
    s.bold = (colours & 0x40) != 0;
    s.blink = (colours & 0x80) != 0;
}

// The actions of the final bytes but "m", whose colours the parser works out as it reads them.
template <class Target>
void finishSequence(AnsiState& s, Target& out, uint8_t final) {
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
        default:
            break;
    }
}

template <class Target>
uint16_t interpret(ByteSource& in, Target out) {
    AnsiState& s = ansiState;
    startFile(s);
    // The source's position is worked on in locals, which no store into the page can alias.
    const uint8_t* at = in.at;
    const uint8_t* end = in.end;
    // Keys change only at call points. The page targets make none of their own, so for them the
    // Stop bit is read again only after a refill of the source.
    bool stop = (keyState & KeyStop) != 0;

    for (;;) {
        if (s.phase == AnsiPhase::Text) {
            if constexpr (Target::Pauses) {
                while (pauseHeld != 0) pc::halt();
                stop = (keyState & KeyStop) != 0;
            }
            if (stop) s.rendering = false;
        }
        uint8_t b = EndOfStream;
        if (at == end) {
            in.at = at;
            const bool more = refillSource(in);
            at = in.at;
            end = in.end;
            stop = (keyState & KeyStop) != 0;
            if (more)
                b = *at++;
            else
                s.rendering = false;
        } else {
            b = *at++;
        }

        switch (s.phase) {
            case AnsiPhase::Escape:
                if (b != '[') {
                    s.phase = AnsiPhase::Text;
                    continue;
                }
                startSequence(s);
                s.phase = AnsiPhase::Sequence;
                if (at == end) continue;
                b = *at++;
                [[fallthrough]];
            case AnsiPhase::Sequence: {
                // The bytes at hand are taken here, the current parameter built in a local; at
                // the end of the bytes at hand the sequence goes on after the next refill. The
                // colours "m" would set are worked out parameter by parameter (up to six) and
                // kept only if "m" comes.
                uint16_t index = s.parameterIndex;
                int32_t value = index < AnsiMaxParameters ? s.parameters[index] : 0;
                uint32_t colours = packedColours(s);
                for (uint16_t i = 0; i < index && i < AnsiMaxParameters; ++i)
                    colours = withParameter(colours, s.parameters[i]);
                for (;;) {
                    const uint32_t digit = uint32_t(b - '0');
                    if (digit <= 9 || b == '?') {
                        // "?" counts as the digit 0; an overlong number stays at the largest
                        // 16-bit value.
                        value = std::min(value * 10 + (b == '?' ? 0 : int32_t(digit)),
                                         ParameterCeiling);
                    } else if (b == ';') {
                        // Parameters past the sixth are dropped.
                        if (index < AnsiMaxParameters) {
                            s.parameters[index] = int16_t(value);
                            colours = withParameter(colours, value);
                            ++index;
                            value = 0;
                        }
                    } else {
                        if (index < AnsiMaxParameters) {
                            s.parameters[index] = int16_t(value);
                            colours = withParameter(colours, value);
                        }
                        s.parameterIndex = index;
                        if (b == 'm')
                            setColours(s, colours);
                        else
                            finishSequence(s, out, b);
                        s.phase = AnsiPhase::Text;
                        break;
                    }
                    if (at == end) {
                        if (index < AnsiMaxParameters) s.parameters[index] = int16_t(value);
                        s.parameterIndex = index;
                        break;
                    }
                    b = *at++;
                }
                continue;
            }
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
            if constexpr (DrawsRuns<Target>) {
                if (s.row < PageRows && s.column < PageColumns) {
                    // This character and those after it up to the end of the row, the bytes at
                    // hand or the next byte that is not a character, in one attribute.
                    const uint8_t* const run = at - 1;
                    const int32_t most =
                        int32_t(std::min<ptrdiff_t>(end - run, PageColumns - s.column));
                    const int32_t n = out.drawRun(run, most, s.row, s.column, fg, bg);
                    at = run + n;
                    s.drawnRows = std::max(s.drawnRows, s.row + 1);
                    s.column += n;
                    if (s.column == PageColumns) {
                        s.column = 0;
                        out.lineDown(s.row);
                        if (s.row >= PageRows) s.rendering = false;
                    }
                    continue;
                }
            }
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
    in.at = at;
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
