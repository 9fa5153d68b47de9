// Menu sets: the table with the built-in set, the set in force, its font and screens, and the
// title sequence.
#include "textui/menuset.h"

#include <cstring>

#include "base/farbuf.h"
#include "base/settings.h"
#include "graphics/modes.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "textui/builtin_set.h"
#include "textui/screen.h"

const MenuSet MenuSets[] = {
    {
        .name = "Drevna/Corvane",
        .titleScreen = BuiltinTitleScreen,
        .browserScreen = BuiltinBrowserScreen,
        .font = BuiltinFont,
        .normalAttr = 0x78,
        .highlightAttr = 0x7F,
        .barColour = 1,
        .listAttr = 0x07,
        .markedColour = 15,
        .nameColumn = 2,
        .titleColumn = 17,
        .authorColumn = 55,
        .firstListRow = 15,
        .listRows = 10,
        .frameChars = {0xC4, 0xCD, 0xB4, 0xC3, 0xC9, 0xDA, 0xC8, 0xC0},
        .frameAttrs = {0x7F, 0x78, 0x7F, 0x78, 0x7F, 0x78, 0x7F, 0x78},
    },
};
const uint16_t MenuSetCount = sizeof MenuSets / sizeof MenuSets[0];

MenuSet menuSet = MenuSets[0];

namespace {

void setMaximumScanLine(uint8_t value) {
    pc::outPortWord(0x3D4, uint16_t(0x09 | value << 8));
}

}  // namespace

void applyMenuSet() {
    uint16_t index = viewerSettings.menuSetIndex < MenuSetCount ? viewerSettings.menuSetIndex : 0;
    menuSet = MenuSets[index];
}

void loadMenuSetFont() {
    uint8_t* font = programData().menuSetFont;
    // An EGA's 350 lines hold 25 rows of 14 lines, not of 16: there each glyph loses its first
    // and last line, which the 8x16 glyphs use least (the EGA's own 8x14 font is made so).
    const uint8_t height = vgaPresent != 0 ? 16 : 14;
    for (int c = 0; c < 256; ++c)
        std::memcpy(font + c * height, menuSet.font + c * 16 + (16 - height) / 2, height);
    pc::FarPtr at = farPointerTo(font);
    pc::Regs r;
    r.ax = 0x1110;
    r.bx = uint16_t(height << 8);  // bytes a character, font block 0
    r.cx = 256;
    r.dx = 0;
    r.es = at.seg;
    r.bp = at.off;
    pc::int86(0x10, r);
}

void showBrowserScreen() {
    copyScreenImage(menuSet.browserScreen, 0);
}

void collapseScreen() {
    // From the cells of the font in force (16 lines, 14 on an EGA) down to one line.
    const uint8_t last = vgaPresent != 0 ? 0x0F : 0x0D;
    pc::farFillWords(pc::FarPtr{pc::TextSegment, 4000}, 0x0720, 8000);
    for (uint8_t h = last; h >= 1; --h) {
        setMaximumScanLine(h);
        waitRetrace();
    }
    pc::farFillWords(pc::FarPtr{pc::TextSegment, 0}, 0x0720, 2000);
    setMaximumScanLine(last);
}

void showTitleScreen() {
    collapseScreen();
    hideCursor();
    copyScreenImage(menuSet.titleScreen, 4000);
    slideDown();
    waitKey();
    showBrowserScreen();
    slideUp();
}
