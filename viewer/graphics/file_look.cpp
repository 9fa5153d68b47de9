#include "graphics/file_look.h"

#include <cstring>

#include "base/farbuf.h"
#include "base/settings.h"
#include "pc/host/colours.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "textart/viewed_file.h"

namespace {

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

// The scan lines of the mode's characters, as the BIOS keeps them (0040:0085).
uint16_t cellHeight() {
    return pc::peekWord(pc::FarPtr{pc::BiosDataSegment, 0x0085});
}

// The font SAUCE names into block 0, in its glyphs for the mode's cells. The ROM fonts are
// there already.
void loadSauceFont() {
    const art::Font& font = viewedFile.display.font;
    const uint16_t lines = cellHeight();
    const uint8_t* glyphs = font.glyphsFor(lines);
    if (font.isRomFont() || glyphs == nullptr) return;
    ProgramData& data = programData();
    std::memcpy(data.artFont, glyphs, size_t(256 * lines));
    videoBios(0x1100, uint16_t(lines << 8), 256, 0, farPointerTo(data.artFont));
    viewedFile.display.fontLoaded = true;
}

// The font a file brings into block 0 (and its second bank into block 1, attribute bit 3 then
// picking block 1 through the character map select). The first bank goes in as the BIOS loads
// a text font (AX=1110h): the cells take the font's height and the rows follow, so a font of
// 8 lines shows 50 rows and one of 14 lines 28, in either text mode. A font of one line would
// make 400 rows, more than text memory holds: it is left out.
void loadFileFont() {
    const art::FormatLayout& l = viewedFile.file.layout;
    if (l.glyphCount == 0 || l.fontHeight < 2) return;
    ProgramData& data = programData();
    if (viewedFile.input.read(l.fontAt, data.artFont, art::fontBytes(l)) != art::fontBytes(l))
        return;
    for (uint16_t bank = 0; bank < l.glyphCount / 256; ++bank)
        videoBios(bank == 0 ? 0x1110 : 0x1100, uint16_t(l.fontHeight << 8 | bank), 256, 0,
                  farPointerTo(data.artFont + bank * 256 * l.fontHeight));
    viewedFile.display.fontLoaded = true;
    if (l.glyphCount != 512) return;
    viewedFile.display.twoBanks = true;
    videoBios(0x1103, 0x04);  // map A (bit 3 set) block 1, map B block 0
    // Bit 3 picks the bank: the foregrounds 8-15 show the colours of 0-7.
    pc::inPort(0x3DA);
    for (uint8_t i = 8; i < 16; ++i) {
        pc::outPort(0x3C0, uint8_t(0x20 | i));
        pc::outPort(0x3C0, pc::TextAttributePalette[i - 8]);
    }
}

// 8-dot cells: the sequencer's clocking mode, with the 25 MHz clock of 640 dots a row.
void setEightDotCells() {
    pc::outPort(0x3C4, 0x01);
    pc::outPort(0x3C5, uint8_t(pc::inPort(0x3C5) | 0x01));
    pc::outPort(0x3C2, uint8_t(pc::inPort(0x3CC) & ~0x0C));
}

}  // namespace

void setDacColour(uint8_t index, const uint8_t* rgb6) {
    pc::outPort(0x3C8, index);
    for (int c = 0; c < 3; ++c) pc::outPort(0x3C9, rgb6[c]);
}

void showFileLook() {
    const ViewMode m = viewerSettings.viewMode;
    if (m != ViewMode::Text25 && m != ViewMode::Text50) return;
    const FileDisplay& d = viewedFile.display;
    if (d.eightDots) setEightDotCells();
    if (viewedFile.file.hasOwnFont())
        loadFileFont();
    else
        loadSauceFont();
    if (d.ownColours)
        for (uint8_t i = 0; i < 16; ++i) setDacColour(pc::TextAttributePalette[i], d.colour[i]);
}
