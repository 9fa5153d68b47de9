// Menu sets: the built-in set, the set in force, its font and screens, and the title sequence.
#include "textui/menuset.h"

#include <cstring>

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "shell/farbuf.h"
#include "shell/settings.h"
#include "textui/builtin_set.h"

const MenuSet menuSets[] = {
    {
        "Drevna/Corvane",
        builtinTitleScreen,
        builtinBrowserScreen,
        builtinFont,
        0x78,
        0x7F,
        1,
        0x07,
        15,
        2,
        17,
        55,
        15,
        10,
        {0xC4, 0xCD, 0xB4, 0xC3, 0xC9, 0xDA, 0xC8, 0xC0},
        {0x7F, 0x78, 0x7F, 0x78, 0x7F, 0x78, 0x7F, 0x78},
    },
};
const uint16_t menuSetCount = sizeof menuSets / sizeof menuSets[0];

MenuSet menuSet = menuSets[0];

namespace {

void setMaximumScanLine(uint8_t value) {
    pc::outPortWord(0x3D4, uint16_t(0x09 | value << 8));
}

}  // namespace

void applyMenuSet() {
    uint16_t index = viewerSettings.menuSetIndex < menuSetCount ? viewerSettings.menuSetIndex : 0;
    menuSet = menuSets[index];
}

void loadMenuSetFont() {
    FarBuffer font(4096);
    if (!font.ok()) return;
    std::memcpy(font.data(), menuSet.font, 4096);
    pc::Regs r;
    r.ax = 0x1110;
    r.bx = 0x1000;  // 16 bytes a character, font block 0
    r.cx = 256;
    r.dx = 0;
    r.es = font.at().seg;
    r.bp = font.at().off;
    pc::int86(0x10, r);
}

void showBrowserScreen() {
    copyScreenImage(menuSet.browserScreen, 0);
}

void collapseScreen() {
    pc::farFillWords(pc::FarPtr{pc::TextSegment, 4000}, 0x0720, 8000);
    for (uint8_t h = 15; h >= 1; --h) {
        setMaximumScanLine(h);
        waitRetrace();
    }
    pc::farFillWords(pc::FarPtr{pc::TextSegment, 0}, 0x0720, 2000);
    setMaximumScanLine(0x0F);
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
