// The packed block format of the intro's constant data: a method byte, a small header and the
// packed bytes. unpackBlock decodes one block into a destination of a given size.
#pragma once

#include <cstdint>
#include <span>

enum class PackMethod : uint8_t {
    Stored = 0,      // N, then N bytes as they are
    Pairs = 1,       // (value, count) pairs
    Nibbles = 2,     // N, a table of 16 values, then N bytes of two 4-bit indices each
    EscapeRuns = 3,  // S, the escape byte E, then S bytes of literals and runs
};

// Decodes `block` into the first bytes of `destination`, which holds `length` bytes. Bytes the
// block does not produce keep their content. Reads never go past the end of the block (or of
// a method-3 stream), whatever the block holds; a method above 3 produces nothing.
void unpackBlock(std::span<const uint8_t> block, uint8_t* destination, uint16_t length);
