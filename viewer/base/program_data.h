// The viewer's records that BIOS and DOS calls fill or read by far pointer. They lie in the
// program's own data segment (pc::ProgramDataSegment), as in the program's image on DOS, so
// none of them takes DOS memory; base/farbuf.h gives the record and far pointers into it.
#pragma once

#include <cstdint>

struct ProgramData {
    uint8_t menuSetFont[4096];  // the font of the menu set in force, for INT 10h AX=1110h
    uint8_t vesaInfo[256];      // the VESA controller and mode information blocks
    uint8_t findRecord[128];    // the disk transfer area of the browser's directory search
    char mask[80];              // the mask the directory search looks for
    uint8_t sauceRecord[128];   // the last 128 bytes of a file, read for its SAUCE record
    char pathName[128];         // a DOS path handed to or filled by a DOS call, with its NUL
    uint8_t artFont[512 * 32];  // the font an art file brings or SAUCE names, for AX=1100h
    uint8_t fileChunk[4096];    // bytes of an art file read at an offset (io/dos_input.h)
    uint8_t dacBlock[768];      // 6-bit DAC entries for INT 10h AX=1012h
};
