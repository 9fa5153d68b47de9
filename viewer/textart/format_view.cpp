// The text view's side of the other formats and of SAUCE's hints. A file is read through DOS
// at any offset; its SAUCE record and format decide the display's bright backgrounds and
// character width; its font goes into the VGA's character generator and its palette into the
// DAC, where the view's mode set at its end puts back the BIOS font and colours; its cells go
// through the shared readers into the page buffer, the overview or the screen, cut to the 80
// columns and 409 rows the page holds.
#include "textart/format_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "art/formats.h"
#include "art/read.h"
#include "base/attr.h"
#include "base/farbuf.h"
#include "base/settings.h"
#include "graphics/modes.h"
#include "io/dos_input.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "textart/art_look.h"
#include "textart/overview.h"
#include "textart/view_keys.h"
#include "textui/screen.h"

ArtLook artLook;

namespace {

DosInput artInput;

constexpr uint16_t Blank07 = 0x0720;
// The DAC entries of the 16 text colours through the attribute palette of mode 03h.
constexpr uint8_t TextDacIndex[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// The longest message the message box holds on one row.
constexpr int MessageColumns = 76;

bool textMode() {
    const ViewMode m = viewerSettings.viewMode;
    return m == ViewMode::Text25 || m == ViewMode::Text50;
}

void say(const std::string& text) {
    std::snprintf(artLook.message, sizeof artLook.message, "%.*s", MessageColumns, text.c_str());
}

void videoBios(uint16_t ax, uint16_t bx, uint16_t cx = 0, uint16_t dx = 0, pc::FarPtr at = {}) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = at.seg;
    r.bp = at.off;
    pc::int86(0x10, r);
}

void setDacColour(uint8_t index, const uint8_t* rgb6) {
    pc::outPort(0x3C8, index);
    for (int c = 0; c < 3; ++c) pc::outPort(0x3C9, rgb6[c]);
}

// The colour of colour slot `i` in the overview's blends, and in the DAC in a text mode.
void showColour(uint8_t i) {
    const uint8_t* c = artLook.colour[i];
    for (int k = 0; k < 3; ++k) overviewPalette16[i][k] = art::widen6(c[k]);
    // Entry 0 is what cells nothing wrote show.
    if (i == 0)
        for (int k = 0; k < 3; ++k) paletteBuffer[k] = overviewPalette16[0][k];
    if (textMode()) setDacColour(TextDacIndex[i], c);
}

// The slot of a colour of 24 bits: its own while slots are free, else the nearest.
uint8_t slotOf(uint32_t colour) {
    const uint8_t rgb[3] = {uint8_t(colour >> 18 & 0x3F), uint8_t(colour >> 10 & 0x3F),
                            uint8_t(colour >> 2 & 0x3F)};
    uint8_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint8_t i = 0; i < artLook.slotsGiven; ++i) {
        int32_t d = 0;
        for (int k = 0; k < 3; ++k)
            d += (artLook.colour[i][k] - rgb[k]) * (artLook.colour[i][k] - rgb[k]);
        if (d == 0) return i;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (artLook.slotsGiven == 16) return best;
    const uint8_t slot = artLook.slotsGiven++;
    std::memcpy(artLook.colour[slot], rgb, 3);
    showColour(slot);
    return slot;
}

// What the three targets share: the page's 80 columns and 409 rows, the highest row drawn,
// the Stop bit, and colours of 24 bits as slots of the palette.
class ViewSink : public art::CellSink {
  public:
    uint16_t usedRows() const { return uint16_t(usedRows_); }

    void putTrue(int32_t row, int32_t column, art::Cell cell, art::TrueColours c) override {
        const uint8_t fg = c.fg != 0 ? slotOf(c.fg) : uint8_t(cell.attr & 15);
        const uint8_t bg = c.bg != 0 ? slotOf(c.bg) : uint8_t(cell.attr >> 4);
        put(row, column, art::Cell{cell.ch, makeAttr(fg, bg)});
    }

    bool full() override { return limitReached_ || (keyState & KeyStop) != 0; }

  protected:
    // Whether a cell lands in the page; counts its row.
    bool inPage(int32_t row, int32_t column) {
        if (row >= PageRows) {
            limitReached_ = true;
            return false;
        }
        if (row < 0 || column < 0 || column >= PageColumns) return false;
        usedRows_ = std::max(usedRows_, row + 1);
        return true;
    }
    void forgetRows() { usedRows_ = 0; }

  private:
    int32_t usedRows_ = 0;
    bool limitReached_ = false;
};

// Into the page buffer: clearing empties it, erasing puts blanks.
class PageBufferSink : public ViewSink {
  public:
    explicit PageBufferSink(uint8_t* page) : page_(page) {}

    void clear() override {
        std::memset(page_, 0, PageBufferBytes);
        forgetRows();
    }
    void eraseLine(int32_t row, int32_t column, art::Cell blank) override {
        for (int32_t c = std::max(column, 0); c < PageColumns; ++c) put(row, c, blank);
    }

  protected:
    uint8_t* page_;
};

// Into the page buffer as character and attribute pairs.
class PageSink final : public PageBufferSink {
  public:
    using PageBufferSink::PageBufferSink;

    void put(int32_t row, int32_t column, art::Cell cell) override {
        if (!inPage(row, column)) return;
        uint8_t* p = page_ + (row * PageColumns + column) * 2;
        p[0] = cell.ch;
        p[1] = cell.attr;
    }
};

// Into the page buffer as two pixels a cell.
class OverviewSink final : public PageBufferSink {
  public:
    using PageBufferSink::PageBufferSink;

    void put(int32_t row, int32_t column, art::Cell cell) override {
        if (!inPage(row, column)) return;
        // In a font of two banks attribute bit 3 picks the bank, not a brighter colour.
        const uint8_t fg = uint8_t(cell.attr & (artLook.layout.glyphCount == 512 ? 7 : 15));
        const uint16_t both = overviewPixels(OverviewShapes[cell.ch], fg, uint8_t(cell.attr >> 4));
        uint8_t* top = page_ + row * 160 + column;
        top[0] = uint8_t(both);
        top[PageColumns] = uint8_t(both >> 8);
    }
};

// Onto the text screen, which scrolls up when a row below its last one comes; the drawing
// pauses while Enter or Space is held.
class ScreenSink final : public ViewSink {
  public:
    explicit ScreenSink(int32_t height) : height_(height) {}

    void put(int32_t row, int32_t column, art::Cell cell) override {
        if (row < top_ || column < 0 || column >= PageColumns) return;
        if (row >= top_ + height_) scrollTo(row);
        putCell(cell.ch, column, row - top_, uint8_t(cell.attr & 15), uint8_t(cell.attr >> 4));
    }
    void clear() override {
        eraseAll();
        top_ = 0;
    }
    void eraseLine(int32_t row, int32_t column, art::Cell blank) override {
        for (int32_t c = std::max(column, 0); c < PageColumns; ++c) put(row, c, blank);
    }
    bool full() override {
        while (pauseHeld != 0) pc::halt();
        return (keyState & KeyStop) != 0;
    }

  private:
    // Scrolls a row at a time, each after a retrace; a jump of a screen or more clears it.
    void scrollTo(int32_t row) {
        const int32_t lines = row - (top_ + height_ - 1);
        top_ += lines;
        if (lines >= height_) {
            waitRetrace();
            eraseAll();
            return;
        }
        for (int32_t i = 0; i < lines; ++i) {
            waitRetrace();
            pc::farMove(pc::FarPtr{pc::TextSegment, 0}, pc::FarPtr{pc::TextSegment, 160},
                        uint32_t(height_ - 1) * 160);
            pc::farFillWords(pc::FarPtr{pc::TextSegment, uint16_t((height_ - 1) * 160)}, Blank07,
                             PageColumns);
        }
    }
    void eraseAll() const {
        pc::farFillWords(pc::FarPtr{pc::TextSegment, 0}, Blank07, uint32_t(height_) * PageColumns);
    }

    int32_t height_;
    int32_t top_ = 0;  // the file's row at the top of the screen
};

// The font a file brings into block 0 (and its second bank into block 1, attribute bit 3 then
// picking block 1 through the character map select), where its glyphs fit the mode's cells.
void loadArtFont() {
    const art::FormatLayout& l = artLook.layout;
    // The scan lines of the mode's characters, as the BIOS keeps them (0040:0085).
    const uint16_t cellHeight = pc::peekWord(pc::FarPtr{pc::BiosDataSegment, 0x0085});
    if (l.glyphCount == 0 || l.fontHeight > cellHeight) return;
    ProgramData& data = programData();
    if (artInput.read(l.fontAt, data.artFont, art::fontBytes(l)) != art::fontBytes(l)) return;
    for (uint16_t bank = 0; bank < l.glyphCount / 256; ++bank)
        videoBios(0x1100, uint16_t(l.fontHeight << 8 | bank), 256, 0,
                  farPointerTo(data.artFont + bank * 256 * l.fontHeight));
    artLook.fontLoaded = true;
    if (l.glyphCount != 512) return;
    artLook.twoBanks = true;
    videoBios(0x1103, 0x04);  // map A (bit 3 set) block 1, map B block 0
    // Bit 3 picks the bank: the foregrounds 8-15 show the colours of 0-7.
    pc::inPort(0x3DA);
    for (uint8_t i = 8; i < 16; ++i) {
        pc::outPort(0x3C0, uint8_t(0x20 | i));
        pc::outPort(0x3C0, TextDacIndex[i - 8]);
    }
}

// 8-dot cells: the sequencer's clocking mode, with the 25 MHz clock of 640 dots a row.
void setEightDotCells() {
    pc::outPort(0x3C4, 0x01);
    pc::outPort(0x3C5, uint8_t(pc::inPort(0x3C5) | 0x01));
    pc::outPort(0x3C2, uint8_t(pc::inPort(0x3CC) & ~0x0C));
}

}  // namespace

bool lookAtArt(const char* name) {
    artLook = ArtLook{};
    if (!artInput.open(name)) {
        say(std::string("Can't open ") + name);
        return false;
    }
    const art::Sauce sauce = art::readSauce(artInput);
    artLook.format = art::chooseFormat(sauce, name, artInput);
    if (artLook.format == art::ArtFormat::Ansi) {
        // Text art is known by its first bytes; these say whether the file is text at all.
        uint8_t sample[4096];
        const size_t n = artInput.read(0, sample, std::min<size_t>(sizeof sample, sauce.artBytes));
        if (std::string why = art::binaryReason({sample, n}); !why.empty()) {
            say("Not text art: " + why);
            endArtLook();
            return false;
        }
    } else {
        std::string error;
        if (!art::readLayout(artInput, sauce, artLook.format, artLook.layout, error)) {
            say(error);
            endArtLook();
            return false;
        }
    }
    artLook.brightBackgrounds = sauce.iceColours() || artLook.layout.iceColours;
    artLook.eightDots = sauce.letterSpacing() == art::LetterSpacing::EightDots;
    if (artLook.layout.hasPalette) {
        artLook.ownColours = true;
        std::memcpy(artLook.colour, artLook.layout.palette.colour, sizeof artLook.colour);
    }
    return true;
}

void showArtLook() {
    if (!textMode()) return;
    if (artLook.eightDots) setEightDotCells();
    loadArtFont();
    if (artLook.ownColours)
        for (uint8_t i = 0; i < 16; ++i) setDacColour(TextDacIndex[i], artLook.colour[i]);
}

uint16_t renderFormat(RenderTarget target) {
    resetOverviewColours();
    if (artLook.ownColours)
        for (uint8_t i = 0; i < 16; ++i) showColour(i);
    if (target == RenderTarget::Direct) {
        ScreenSink sink(viewerSettings.viewMode == ViewMode::Text50 ? 50 : 25);
        art::decodeCells(artInput, artLook.layout, sink);
        return 0;
    }
    // Without a block the page targets would write over the vector table at segment 0.
    if (pageBufferSegment == 0) return 0;
    uint8_t* page = pc::farPtr(pageBufferSegment, 0);
    if (target == RenderTarget::Overview) {
        OverviewSink sink(page);
        art::decodeCells(artInput, artLook.layout, sink);
        return sink.usedRows();
    }
    PageSink sink(page);
    art::decodeCells(artInput, artLook.layout, sink);
    return sink.usedRows();
}

void endArtLook() {
    artInput.close();
}
