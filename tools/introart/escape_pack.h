// The packer of the intro's data blocks (build time only): method 3, escape runs.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The smallest byte value that none of `data` holds. Throws PackError when all 256 occur.
uint8_t pickEscape(std::span<const uint8_t> data);

// Packs `data` (the whole destination, `data.size()` bytes, at most 65535) as a method-3
// block. The decoder never writes a destination's last byte, so the stream covers the first
// size - 1 bytes and ends at the element that brings the output there; the last byte must
// already be what the destination holds before unpacking (the caller checks that). The escape
// byte is the smallest value those bytes do not contain. Literals and runs are chosen for the
// shortest stream. Throws PackError when the stream would make the decoder stop early (its
// read limit) or does not fit the 16-bit length field.
std::vector<uint8_t> packEscapeRuns(std::span<const uint8_t> data);
