// Menu sets: the interface skin, the built-in set and the set in force.
#pragma once

#include <cstdint>

#include "textui/screen.h"

struct MenuSet {
    char name[20];
    const uint8_t* titleScreen;    // 4000 bytes
    const uint8_t* browserScreen;  // 4000 bytes
    const uint8_t* font;           // 4096 bytes, 256 glyphs of 16 lines
    Attr normalAttr;
    Attr highlightAttr;
    uint8_t barColour;
    Attr listAttr;
    uint8_t markedColour;
    int16_t nameColumn;
    int16_t titleColumn;
    int16_t authorColumn;
    int16_t firstListRow;
    int16_t listRows;
    uint8_t frameChars[8];
    int16_t frameAttrs[8];
};

extern const MenuSet menuSets[];
extern const uint16_t menuSetCount;
// The set in force: a working copy of set menuSetIndex (its name is not used).
extern MenuSet menuSet;

void applyMenuSet();
void loadMenuSetFont();
void showBrowserScreen();
void showTitleScreen();
void collapseScreen();
