// The viewer's three targets of the shared ANSI interpreter, which only place cells: every
// target checks each write against its own bounds, so no sequence can put a cell outside the
// screen rows or the page buffer.
#include "textart/ansi.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "art/ansi.h"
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
constexpr uint16_t Blank07 = 0x0720;

using art::endsRun;
using art::stepRow;

// What the three targets share: the page's width and rows, and the Stop bit of the view's
// keyboard handler.
struct ViewerTarget {
    static int32_t columns() { return PageColumns; }
    static int32_t rowLimit() { return PageRows; }
    static bool stopRequested() { return (keyState & KeyStop) != 0; }
};

// Onto the text screen through the screen primitives; scrolls at the last row.
struct DirectTarget : ViewerTarget {
    static constexpr bool Pauses = true;
    int32_t height;  // 25 or 50

    // The user holds Enter or Space to pause the drawing.
    static void pause() {
        while (pauseHeld != 0) pc::halt();
    }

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

    void eraseLine(int32_t row, int32_t column, uint8_t, uint8_t) const {
        if (row >= height || column > LastColumn) return;
        pc::farFillWords(pc::FarPtr{pc::TextSegment, uint16_t(row * 160 + column * 2)}, Blank07,
                         uint32_t(PageColumns - column));
    }
};

// Into the page buffer as character and attribute pairs.
struct PageTextTarget : ViewerTarget {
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
    static void eraseLine(int32_t, int32_t, uint8_t, uint8_t) {}
};

// Into the page buffer as two pixels a cell: the top one at row * 160 + column, the bottom one
// 80 bytes further.
struct OverviewTarget : ViewerTarget {
    static constexpr bool Pauses = false;
    uint8_t* page;
    // The pixels of each shape in each pair of colours (the attribute), the top one in the low
    // byte, as they are worked out; `known` has a bit for each shape of a pair. Palette entries
    // are still given out in the order the combinations first occur.
    uint8_t known[256] = {};
    uint16_t pixels[256][8] = {};

    static int32_t lastRow() { return PageRows - 1; }
    static void lineDown(int32_t& row) { stepRow(row); }

    void put(int32_t offset, uint8_t index) const {
        if (offset < int32_t(PageBufferBytes)) page[offset] = index;
    }

    void draw(uint8_t ch, int32_t row, int32_t column, uint8_t fg, uint8_t bg) const {
        if (row >= PageRows) return;
        uint16_t both = overviewPixels(OverviewShapes[ch], fg, bg);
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
            const uint8_t shape = OverviewShapes[chars[n]];
            if ((known[pair] >> shape & 1) == 0) {
                cached[shape] = overviewPixels(shape, fg, bg);
                known[pair] = uint8_t(known[pair] | 1u << shape);
            }
            top[n] = uint8_t(cached[shape]);
            top[n + PageColumns] = uint8_t(cached[shape] >> 8);
            ++n;
        } while (n != most && !endsRun(chars[n]));
        return n;
    }

    static void eraseDisplay() {}
    static void eraseLine(int32_t, int32_t, uint8_t, uint8_t) {}
};

template <class Target>
uint16_t interpret(ByteSource& in, Target out) {
    resetOverviewColours();
    return uint16_t(art::interpretAnsi<art::ViewerRules>(ansiState, in, refillSource, out));
}

int32_t directHeight() {
    return viewerSettings.viewMode == ViewMode::Text50 ? 50 : 25;
}

uint16_t renderInto(ByteSource& in, RenderTarget target, uint8_t* page) {
    switch (target) {
        case RenderTarget::Direct:
            return interpret(in, DirectTarget{{}, directHeight()});
        case RenderTarget::PageText:
            return interpret(in, PageTextTarget{{}, page});
        case RenderTarget::Overview:
            return interpret(in, OverviewTarget{{}, page});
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
