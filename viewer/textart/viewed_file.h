// The file the text view shows: its DOS input, what it is (its SAUCE record, format and layout),
// and what its record and format ask of the display. Worked out before the display mode is set,
// read while the file is drawn.
#pragma once

#include <cstdint>

#include "art/art_file.h"
#include "art/fonts.h"
#include "io/dos_input.h"

struct FileDisplay {
    bool brightBackgrounds;  // the SAUCE iCE flag or the format's own, whatever ICE Color says
    bool eightDots;          // SAUCE's letter spacing or an Amiga font asks for 8-dot cells
    // The font SAUCE names, or its fallback; IBM VGA where the file brings its own font.
    art::Font font;
    bool fontLoaded;  // the file's or SAUCE's font is in the character generator (text modes)
    bool twoBanks;    // a font of 512 characters: attribute bit 3 picks its bank
    // The 16 colours shown, 6 bits a component: the file's palette, or the colours of 24 bits
    // given a slot as they come (TundraDraw), the nearest slot once all 16 are given out.
    bool ownColours;
    uint8_t colour[16][3];
    uint8_t slotsGiven;
};

struct ViewedFile {
    DosInput input;  // open from openArt to closeArt
    art::ArtFile file;
    FileDisplay display;
    char message[80];  // why the file is not shown
};

extern ViewedFile viewedFile;
