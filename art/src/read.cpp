#include "art/read.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace art {

namespace {

// The canvas as an interpreter target: rows without end, the width of the canvas.
template <AnsiRules Rules>
struct CanvasTarget {
    static constexpr bool Pauses = false;
    Canvas& canvas;

    int32_t columns() const { return canvas.columns(); }
    static int32_t lastRow() { return std::numeric_limits<int32_t>::max(); }
    static int32_t rowLimit() { return std::numeric_limits<int32_t>::max(); }
    static void lineDown(int32_t& row) { stepRow(row); }
    // A full canvas ends the file: nothing more could be kept anyway.
    bool stopRequested() const { return canvas.full(); }

    void draw(uint8_t ch, int32_t row, int32_t column, uint8_t fg, uint8_t bg) const {
        const Cell cell{ch, uint8_t(bg << 4 | fg)};
        if constexpr (Rules.clampsColumn) {
            canvas.draw(row, column, cell);
        } else {
            // The viewer's page holds cell row * width + column: a column past the last one
            // lands on the rows below.
            const int64_t at = int64_t(row) * columns() + column;
            const int64_t r = at / columns();
            if (r > std::numeric_limits<int32_t>::max()) return;
            canvas.draw(int32_t(r), int32_t(at % columns()), cell);
        }
    }

    int32_t drawRun(const uint8_t* chars, int32_t most, int32_t row, int32_t column, uint8_t fg,
                    uint8_t bg) const {
        int32_t n = 1;
        while (n != most && !endsRun(chars[n])) ++n;
        canvas.drawRun(row, column, chars, n, uint8_t(bg << 4 | fg));
        return n;
    }

    // Only the terminal rules know colours beyond the 16, and they clamp the column.
    void drawTrue(uint8_t ch, int32_t row, int32_t column, uint8_t fg, uint8_t bg,
                  TrueColours colours) const {
        canvas.drawTrue(row, column, Cell{ch, uint8_t(bg << 4 | fg)}, colours);
    }

    void eraseDisplay() const {
        if constexpr (Rules.erases) canvas.clear();
    }

    void eraseLine(int32_t row, int32_t column, uint8_t fg, uint8_t bg) const {
        if constexpr (Rules.erases) canvas.erase(row, column, Cell{' ', uint8_t(bg << 4 | fg)});
    }
};

struct SpanSource {
    const uint8_t* at;
    const uint8_t* end;
};

template <AnsiRules Rules>
void interpretInto(std::span<const uint8_t> bytes, Canvas& canvas) {
    AnsiState state;
    SpanSource in{bytes.data(), bytes.data() + bytes.size()};
    interpretAnsi<Rules>(
        state, in, [](SpanSource&) { return false; }, CanvasTarget<Rules>{canvas});
}

struct Signature {
    const char* bytes;
    size_t length;
    const char* name;
};

constexpr std::array<Signature, 8> Signatures{{
    {"\x89PNG", 4, "a PNG picture"},
    {"GIF8", 4, "a GIF picture"},
    {"\xFF\xD8\xFF", 3, "a JPEG picture"},
    {"PK\x03\x04", 4, "a zip archive"},
    {"Rar!", 4, "a RAR archive"},
    {"7z\xBC\xAF", 4, "a 7z archive"},
    {"\x1F\x8B", 2, "gzip data"},
    {"\x7F"
     "ELF",
     4, "a program"},
}};

// Bytes a text file holds between its glyphs: TAB, LF, CR, Ctrl-Z and ESC.
bool isTextControl(uint8_t b) {
    return b == 9 || b == 10 || b == 13 || b == 26 || b == 27;
}

}  // namespace

int32_t drawingColumns(const Sauce& sauce, RuleSet set, int32_t columns) {
    if (columns > 0) return std::min(columns, CanvasColumnLimit);
    if (set == RuleSet::Viewer) return StandardColumns;
    return std::max(StandardColumns, sauce.width());
}

int32_t pictureColumns(const Canvas& canvas, int32_t columns) {
    if (columns > 0 || canvas.drawnColumns() > StandardColumns) return canvas.columns();
    return std::min(canvas.columns(), StandardColumns);
}

void readAnsi(std::span<const uint8_t> file, const Sauce& sauce, RuleSet set, Canvas& canvas) {
    if (rulesOf(set).dropsSauce) file = file.first(std::min(file.size(), sauce.artBytes));
    if (set == RuleSet::Viewer)
        interpretInto<ViewerRules>(file, canvas);
    else
        interpretInto<TerminalRules>(file, canvas);
}

std::string binaryReason(std::span<const uint8_t> art) {
    for (const Signature& s : Signatures)
        if (art.size() >= s.length && std::memcmp(art.data(), s.bytes, s.length) == 0)
            return s.name;
    // Text art is made of a few glyphs and sequences used again and again; compressed or
    // random bytes use every value about as often, and binary records hold control bytes.
    const std::span<const uint8_t> sample = art.first(std::min<size_t>(art.size(), 65536));
    if (sample.size() < 256) return {};
    std::array<uint32_t, 256> counts{};
    size_t controls = 0;
    for (uint8_t b : sample) {
        ++counts[b];
        if (b < 32 && !isTextControl(b)) ++controls;
    }
    if (controls * 10 > sample.size() * 3) return "binary data (control bytes throughout)";
    const uint32_t most = *std::max_element(counts.begin(), counts.end());
    const auto used = std::count_if(counts.begin(), counts.end(), [](uint32_t n) { return n; });
    if (used >= 192 && most * 25 < sample.size()) return "binary data (bytes of every value)";
    return {};
}

}  // namespace art
