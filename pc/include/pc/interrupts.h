// Interrupts: software interrupt calls into the BIOS and DOS, vectors, program handlers and
// the interrupt flag.
//
// On a PC an interrupt handler runs between any two instructions. A host program can only
// hand over control at calls into this layer, so those calls are the call points: port
// accesses, interrupt calls, the far copies and fills of memory.h, and halt(). Pending hardware
// interrupts (the keyboard's IRQ 1 on vector 9) are delivered there while interrupts are
// enabled, and frames are presented there.
#pragma once

#include <cstdint>

#include "pc/types.h"

namespace pc {

// INT n with the full register set. The built-in handlers answer as the BIOS and DOS of the
// emulated machine; a vector that a program set to one of its own handlers calls that handler.
void int86(uint8_t vector, Regs& r);

// A program's interrupt handler: called with interrupts disabled, as after an INT or IRQ; it
// returns like IRET, which restores the interrupt flag of the interrupted code.
using InterruptHandler = void (*)();

// Gives a handler an entry point in the address space, so that it can be stored in the vector
// table (INT 21h 25h) like any far procedure. The same handler always gets the same address.
FarPtr handlerEntry(InterruptHandler handler);

// Convenience forms of INT 21h 35h and 25h.
FarPtr getVector(uint8_t vector);
void setVector(uint8_t vector, FarPtr entry);

// CLI and STI. A hardware interrupt that comes while interrupts are off waits until they are on.
void disableInterrupts();
void enableInterrupts();

// HLT: waits for the next interrupt or the next frame, whichever comes first, then returns.
// Loops that poll bytes which an interrupt handler writes call this on every pass.
void halt();

}  // namespace pc
