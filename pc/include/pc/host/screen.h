// A read-only view of the video hardware, as the monitor would see it, for the front ends and
// the snapshots: the text cells as shown, the colours through the attribute palette and the
// DAC, the cursor and blink state, and the rendered scanout image.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/host/colours.h"

namespace pc {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row
};

// A picture as palette indexes: every pixel one of the palette's colours.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;
    std::vector<uint8_t> indexes;  // row after row
};

struct TextCell {
    uint8_t ch = 0;
    uint8_t attr = 0;
};

namespace screen {

// The current video mode: a BIOS mode number (03h, 13h) or a VESA mode number (101h...).
uint16_t mode();
bool isTextMode();

// Text modes.
int shownLines();         // scan lines shown: the mode's 400 (350 on an EGA) up to the display end
int textRows();           // rows that fill the shown lines (a partial last row counts)
int cellHeight();         // CRTC register 09h bits 4-0, plus one
int cellWidth();          // 9, or 8 with --char-width=8
uint16_t startAddress();  // CRTC 0Ch/0Dh, in cells
TextCell cell(int row, int column);  // as shown: from the start address, wrapping at 32 KB
bool blinkEnabled();                 // attribute bit 7 blinks (true) or selects bright backgrounds
bool blinkPhaseVisible();            // blinking cells show their foreground in this frame
bool cursorVisible();                // shape enabled and, in this frame, in its visible blink phase
int cursorRow();                     // relative to the shown screen (start address applied)
int cursorColumn();
int cursorStartLine();
int cursorEndLine();
// 32 bytes of plane 2, first cellHeight() used, from the character map of the attribute
const uint8_t* fontGlyph(uint8_t ch, uint8_t attr = 0x07);
Rgb textColour(int index);  // 0..15 through the attribute palette and the DAC

// Graphics modes.
int graphicsWidth();
int graphicsHeight();
uint8_t pixel(int x, int y);  // palette index

Rgb dacColour(uint8_t index);

// Goes up by one whenever what the scanout shows has changed since the count was last read:
// the shown video memory, the DAC, the attribute palette, the mode, the cell height, cursor and
// start address, a text mode's font, and the blink phase while a cursor or a blinking cell
// shows. A front end that reads the count it read at its last frame can skip the scanout and
// any comparing: the frame is the same.
uint64_t changeCount();

// The scanout: 720x400 or 640x400 in the text modes (640x350 on an EGA), 320x200 in mode 13h, the
// VESA mode's own size otherwise.
void render(Image& out);
// The same picture as palette indexes: in the text modes the 16 colours of the attribute
// palette, in the graphics modes the 256 of the DAC (the frame's own bytes).
void renderIndexed(IndexedImage& out);

}  // namespace screen
}  // namespace pc
