// The virtual clock.
//
// Time is virtual: it moves on by the modelled cost of every call point and jumps across
// waits. At real speed it follows the wall clock (every wait sleeps, so an idle program uses
// next to no CPU); at maximum speed a wait takes no wall time at all. Text modes and mode 13h
// refresh at 70.086 Hz, the VESA modes and an EGA's text at 60 Hz; a frame is presented at the start of every
// vertical retrace.
#pragma once

#include <cstdint>

namespace pc {

// Nanoseconds of virtual time since the machine started.
int64_t virtualNanos();

// Frames (vertical retraces) since the machine started.
uint64_t frameNumber();

// Waits the given milliseconds of virtual time. A call point.
void delayMilliseconds(uint32_t ms);

}  // namespace pc
