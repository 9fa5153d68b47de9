// The run-time library's calls into DOS through DOS's own buffers (dos/dos_state.h), shared
// by the streams (files.cpp) and the console's text files (console_runtime.cpp).
#pragma once

#include <cstdint>

#include "pc/types.h"

namespace pc::detail {

// Puts an ASCIZ name (cut to 127 characters) into the name buffer and points DS:DX at it.
void passDosName(Regs& r, const char* name);
// Reads up to `n` bytes (at most DosTransferSize) of a handle through the transfer buffer;
// gives the count, 0 at the end of the file or on an error.
uint32_t readThroughDos(uint16_t handle, uint8_t* dst, uint32_t n);

}  // namespace pc::detail
