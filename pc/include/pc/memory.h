// The 1 MB real-mode address space.
//
// Map:
//   0000:0000  interrupt vector table (256 far pointers, offset first)
//   0040:0000  BIOS data area (0040:0049 current video mode, 0040:001A.. keyboard buffer)
//   conventional memory arena for DOS memory blocks (INT 21h 48h/49h), its size an option
//   A000:0000  64 KB graphics window: the mode 13h frame, or in a VESA mode the part of the
//              linear frame that window A shows
//   B800:0000  32 KB of colour text memory
//   C000:0000  video ROM, F000:0000 system ROM: entry points of the built-in handlers
//   D000:0000  64 KB of the program's own data: the buffers of its image that it hands to BIOS
//              and DOS calls by far pointer; they take nothing of the DOS arena
//
// Plain reads and writes through farPtr() are ordinary memory accesses and cost no time, like
// a MOV to memory. The copy and fill helpers below are call points: they advance the virtual
// clock by the bus time of the bytes moved and deliver pending interrupts, so a program that
// copies pages to video memory in a loop is paced like one on a real machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/types.h"

namespace pc {

constexpr uint32_t MemorySize = 0x100000;
constexpr uint16_t TextSegment = 0xB800;
constexpr uint16_t GraphicsSegment = 0xA000;
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t ProgramDataSegment = 0xD000;
constexpr uint32_t ProgramDataBytes = 0x10000;

// Host pointer to a real-mode address. At least 64 KB past it are addressable (the array has
// a guard area past 1 MB), so a program may index one whole segment from it.
uint8_t* farPtr(FarPtr p);
inline uint8_t* farPtr(uint16_t seg, uint16_t off) {
    return farPtr(FarPtr{seg, off});
}

uint8_t peekByte(FarPtr p);
uint16_t peekWord(FarPtr p);
void pokeByte(FarPtr p, uint8_t v);
void pokeWord(FarPtr p, uint16_t v);

// Call points: block moves to and from the address space.
void farCopy(FarPtr dst, const void* src, uint32_t n);
void farRead(void* dst, FarPtr src, uint32_t n);
void farMove(FarPtr dst, FarPtr src, uint32_t n);
void farFill(FarPtr dst, uint8_t value, uint32_t n);
void farFillWords(FarPtr dst, uint16_t value, uint32_t count);

}  // namespace pc
