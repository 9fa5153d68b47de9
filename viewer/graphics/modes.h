// VGA and VESA graphics modes, banks, the palette and the choice of a picture mode.
#pragma once

#include <cstdint>

struct VesaMode {
    uint16_t number;
    uint16_t width;
    uint16_t height;
    uint16_t windowGranularity;  // KB
};

// 1 on a VGA; 0 on an EGA, which has no mode 13h and shows text in 14-line cells on 350 lines.
extern uint16_t vgaPresent;
extern uint16_t windowGranularity;
extern uint16_t currentBank;
extern uint16_t modeWidth;
extern uint16_t modeHeight;
extern uint8_t paletteBuffer[768];

uint16_t detectVga();
uint16_t detectVesa();
uint16_t queryVesaMode(uint16_t mode);
void setVesaMode(uint16_t mode);
void setVgaMode(uint8_t mode);
uint16_t bankOf(uint32_t linearOffset);
void setBank(uint16_t bank);
// Copies n bytes to the VESA frame at linear byte offset `linear` through window A, moving the
// window wherever the run crosses its end; nothing is written without a granularity.
void copyToVesaFrame(uint32_t linear, const uint8_t* src, uint32_t n);
// The same with n bytes of `value`.
void fillVesaFrame(uint32_t linear, uint8_t value, uint32_t n);
// Entries first..first + count - 1 of a palette of 256 entries of 8-bit components into the
// DAC, in one BIOS call (INT 10h AX=1012h).
void setPaletteEntries(const uint8_t* palette, uint16_t first, uint16_t count);
void setPalette256(const uint8_t* palette);
// The smallest mode that holds a picture (0 for none); a VESA mode's granularity becomes the
// one banks are counted in.
uint16_t pictureModeFor(uint16_t width, uint16_t height);
// Sets a mode pictureModeFor gave, with its width and height.
void setPictureMode(uint16_t mode);
// Both: 0 when a mode was set, 1 when none holds the picture.
uint16_t choosePictureMode(uint16_t width, uint16_t height);
// The rows of the text mode in force, as the BIOS counts them after its last mode set or font
// load: 25, 50 with the 8x8 font (43 on an EGA), or what a file's own font gives.
uint16_t textRowsShown();
