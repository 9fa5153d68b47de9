// Memory for far pointers. The text view's page buffer is the one DOS block the viewer takes;
// the buffers that BIOS and DOS calls take by far pointer (fonts, VESA information blocks, the
// find record, path names) are the program's own, in its data segment, and need no DOS memory.
#pragma once

#include <cstdint>

#include "base/program_data.h"
#include "pc/types.h"

// A block of `paragraphs` 16-byte units (INT 21h function 48h); its segment, or 0 when DOS
// had none that large.
uint16_t allocateDosBlock(uint16_t paragraphs);
// Gives a block back (INT 21h function 49h); segment 0 stands for no block and is ignored.
void freeDosBlock(uint16_t segment);

// The record at the start of the program's data segment.
ProgramData& programData();
// The far pointer of a byte of programData().
pc::FarPtr farPointerTo(const void* field);
