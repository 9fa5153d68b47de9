// Menu sets, the interface's skins: the record, the table of the sets the viewer knows and the
// set in force. textui/menuset.cpp defines them and shows a set's screens.
#pragma once

#include <cstdint>

#include "base/attr.h"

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

extern const MenuSet MenuSets[];
extern const uint16_t MenuSetCount;
// The set in force: a working copy of set viewerSettings.menuSetIndex (its name is not used).
extern MenuSet menuSet;
