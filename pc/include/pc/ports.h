// I/O ports. Every port access is a call point (about 1 microsecond of virtual time).
//
//   20h        interrupt controller command (write 20h: end of interrupt)
//   60h        keyboard data (the last scan code the controller received)
//   61h        system control port B (bit 7 keyboard acknowledge; bits 0-1 speaker, kept)
//   64h        keyboard controller status (bit 0: a byte waits at 60h)
//   3C7h/3C8h  DAC read / write index; 3C9h DAC data (6-bit red, green, blue; the index
//              steps on after each blue)
//   3D4h/3D5h  CRT controller index / data; a 16-bit write to 3D4h sets the index from the low
//              byte and writes the high byte to that register
//   3DAh       input status 1: bit 3 set during vertical retrace, bit 0 during blanking
//
// A program that polls a port (3DAh, 60h or 64h) and finds the same value as at its previous read,
// with no other call in between, is waiting: the clock goes on to the next change (sleeping at
// real speed) instead of spinning.
#pragma once

#include <cstdint>

namespace pc {

uint8_t inPort(uint16_t port);
void outPort(uint16_t port, uint8_t value);
void outPortWord(uint16_t port, uint16_t value);

}  // namespace pc
