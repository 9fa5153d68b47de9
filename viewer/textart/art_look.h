// How the text view shows the file at hand: its format and where its parts lie, and what its
// SAUCE record and its format ask of the display. Worked out before the display mode is set,
// read while the file is drawn.
#pragma once

#include <cstdint>

#include "art/formats.h"

struct ArtLook {
    art::ArtFormat format;
    art::FormatLayout layout;
    bool brightBackgrounds;  // the SAUCE iCE flag or the format's own, whatever ICE Color says
    bool eightDots;          // SAUCE's letter spacing asks for 8-dot cells
    bool fontLoaded;         // the file's font is in the character generator (text modes)
    bool twoBanks;           // a font of 512 characters: attribute bit 3 picks its bank
    // The 16 colours shown, 8 bits a component: the file's palette, or the colours of 24 bits
    // given a slot as they come (TundraDraw), the nearest slot once all 16 are given out.
    bool ownColours;
    uint8_t colour[16][3];
    uint8_t slotsGiven;
    char message[80];  // why the file is not shown
};

extern ArtLook artLook;
