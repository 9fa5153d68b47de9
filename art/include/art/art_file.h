// An art file as both programs take it: opened once (its SAUCE record read once, its format
// chosen once, its layout and whether it is text art at all worked out once), then drawn into
// one destination. The viewer reads it through DOS, the exporter from memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "art/ansi.h"
#include "art/cell_sink.h"
#include "art/formats.h"
#include "art/input.h"
#include "art/read.h"
#include "art/sauce.h"

namespace art {

struct ArtFile {
    Sauce sauce;
    ArtFormat format = ArtFormat::Ansi;
    // Where its parts lie; for ANSI, its SAUCE width (80 without one) and the art's bytes.
    FormatLayout layout;
    // Why the file cannot be drawn ("not text art: a PNG picture", a part past the end of the
    // file); empty when it can.
    std::string refusal;

    bool drawable() const { return refusal.empty(); }

    // The drawing hints of the record and the format.
    bool iceColours() const { return sauce.iceColours() || layout.iceColours; }
    LetterSpacing letterSpacing() const { return sauce.letterSpacing(); }
    AspectHint aspect() const { return sauce.aspect(); }
    // The font the record names, empty for none.
    std::string_view fontName() const {
        return sauce.hasDrawingHints() ? std::string_view(sauce.fontName) : std::string_view();
    }
    bool hasOwnFont() const { return layout.glyphCount != 0; }
    const Palette16* palette() const { return layout.hasPalette ? &layout.palette : nullptr; }
};

// Text art is told from other data by its first bytes, the same number in both programs.
constexpr size_t BinarySampleBytes = 4096;

// Opens the file whose bytes `input` gives; `name` is its name, whose extension tells its
// format where the bytes and the SAUCE record do not.
ArtFile open(ByteInput& input, std::string_view name);

// A width the user asks for (above 0): a BIN file, which has no width of its own, is read in
// rows of that many cells; the art of the other formats keeps its own rows.
void readInWidth(ArtFile& file, int32_t columns);

// The canvas width to draw a file in: `columns` when given (above 0); else 80 under the viewer's
// rules (the viewer shows 80 columns: the first of wider art); else the file's own width (the
// SAUCE width of ANSI art where it asks for more than 80).
int32_t drawingColumns(const ArtFile& file, RuleSet set, int32_t columns);

// The width of the picture once drawn: the canvas width when it was asked for, for the formats
// with a width of their own, or when ANSI art really reaches past column 80; else 80 (a SAUCE
// width the art does not use adds no padding).
int32_t pictureColumns(const ArtFile& file, const Canvas& canvas, int32_t columns);

// What drawing gives: the rows the art takes (for ANSI as the interpreter counts them, for the
// other formats the rows that hold a cell), and, for a file whose cells break off, where.
struct Drawn {
    int32_t rows = 0;
    std::string note;
};

namespace detail {

// The interpreter's target over a destination.
template <AnsiRules Rules, class Sink>
struct SinkTarget {
    static constexpr bool Pauses = Sink::Pauses;
    Sink& sink;

    int32_t columns() const { return sink.columns(); }
    int32_t lastRow() const { return sink.lastRow(); }
    int32_t rowLimit() const { return sink.rowLimit(); }
    void lineDown(int32_t& row) const { sink.lineDown(row); }
    int64_t rowOfCell(int32_t row, int32_t column) const { return sink.rowOfCell(row, column); }
    bool stopRequested() const { return sink.stopRequested(); }
    void pause() const { sink.pause(); }

    void draw(uint8_t ch, int32_t row, int32_t column, uint8_t attr) const {
        sink.put(row, column, Cell{ch, attr});
    }
    int32_t drawRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column,
                    uint8_t attr) const requires(!Sink::Pauses) {
        return sink.putRun(chars, most, row, column, attr);
    }
    void drawTrue(uint8_t ch, int32_t row, int32_t column, uint8_t attr,
                  TrueColours colours) const {
        sink.putTrue(row, column, Cell{ch, attr}, colours);
    }
    // The rules that erase act on every destination; the viewer's act on the screen only,
    // and ESC[K blanks there in the screen's own grey on black.
    void eraseDisplay() const {
        if (Rules.erases || sink.isScreen()) sink.clear();
    }
    void eraseLine(int32_t row, int32_t column, uint8_t attr) const {
        if constexpr (Rules.erases)
            sink.eraseLine(row, column, Cell{' ', attr});
        else if (sink.isScreen())
            sink.eraseLine(row, column, Cell{' ', 0x07});
    }
};

// The bytes of a range of the input for the interpreter, a chunk at a time (in place where the
// input is in memory): the interpreter asks whether to stop at each chunk, so that a full canvas
// ends a long file early.
constexpr size_t InputChunkBytes = 4096;

struct InputSource {
    const uint8_t* at = nullptr;
    const uint8_t* end = nullptr;
    ByteInput* input = nullptr;
    uint64_t next = 0;
    uint64_t stop = 0;
    uint8_t chunk[InputChunkBytes];
};

void startSource(InputSource& source, ByteInput& input, uint64_t size);
bool refillSource(InputSource& source);

// The other formats' cells into a destination.
Drawn drawFormat(const ArtFile& file, ByteInput& input, CellSink& sink);

}  // namespace detail

// Draws the file into `sink`: ANSI (and plain text) through the interpreter under `set`'s
// rules, in `state`; the other formats through their readers. The sink's own type is kept so
// that the interpreter's calls into it are direct.
template <class Sink>
Drawn draw(const ArtFile& file, ByteInput& input, RuleSet set, Sink& sink, AnsiState& state) {
    if (file.format != ArtFormat::Ansi) return detail::drawFormat(file, input, sink);
    detail::InputSource source;
    // The viewer's rules show the SAUCE record as text unless a Ctrl-Z comes first.
    const bool keepsSauce = !rulesOf(set).dropsSauce;
    detail::startSource(source, input, keepsSauce ? input.size() : file.layout.dataEnd);
    Drawn drawn;
    if (set == RuleSet::Viewer)
        drawn.rows = interpretAnsi<ViewerRules>(state, source, detail::refillSource,
                                                detail::SinkTarget<ViewerRules, Sink>{sink});
    else
        drawn.rows = interpretAnsi<TerminalRules>(state, source, detail::refillSource,
                                                  detail::SinkTarget<TerminalRules, Sink>{sink});
    return drawn;
}

template <class Sink>
Drawn draw(const ArtFile& file, ByteInput& input, RuleSet set, Sink& sink) {
    AnsiState state;
    return draw(file, input, set, sink, state);
}

}  // namespace art
