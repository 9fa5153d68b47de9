#include "unpack.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t readWord(std::span<const uint8_t> block, size_t at) {
    return uint16_t(block[at] | (block[at + 1] << 8));
}

// Methods 0 to 2 produce at most what the counts allow and what the block holds.
void unpackStored(std::span<const uint8_t> block, uint8_t* destination, uint16_t length) {
    if (block.size() < 3) return;
    size_t count = std::min<size_t>({length, readWord(block, 1), block.size() - 3});
    std::memcpy(destination, block.data() + 3, count);
}

// Runs are cut so that the output stays below `length`: the destination's last byte is never
// written by methods 1 and 3.
uint32_t putRun(uint8_t* destination, uint32_t written, uint32_t count, uint8_t value,
                uint16_t length) {
    if (written + count >= length) count = length - 1u - written;
    std::memset(destination + written, value, count);
    return written + count;
}

void unpackPairs(std::span<const uint8_t> block, uint8_t* destination, uint16_t length) {
    if (block.size() < 3) return;
    size_t pairs = std::min<size_t>(length, (block.size() - 3) / 2);
    uint32_t written = 0;
    for (size_t i = 0; i < pairs; ++i) {
        size_t at = 3 + 2 * i;
        written = putRun(destination, written, block[at + 1], block[at], length);
    }
}

void unpackNibbles(std::span<const uint8_t> block, uint8_t* destination, uint16_t length) {
    constexpr size_t dataStart = 19;
    if (block.size() < dataStart) return;
    const uint8_t* table = block.data() + 3;
    uint32_t limit = std::min<uint32_t>(length, 2u * readWord(block, 1));
    uint32_t available = uint32_t(block.size() - dataStart);
    for (uint32_t i = 0; i < available && 2 * i + 2 <= limit; ++i) {
        uint8_t packed = block[dataStart + i];
        destination[2 * i] = table[packed >> 4];
        destination[2 * i + 1] = table[packed & 0x0F];
    }
}

void unpackEscapeRuns(std::span<const uint8_t> block, uint8_t* destination, uint16_t length) {
    constexpr size_t streamStart = 4;
    if (block.size() <= streamStart) return;
    const uint8_t escape = block[3];
    // The stream ends at its stored length or at the end of the block, whichever comes first.
    const size_t streamEnd = std::min<size_t>(block.size(), streamStart + readWord(block, 1));
    const uint32_t limit = length - 1u;
    bool runMode = false;
    uint32_t read = 0;
    uint32_t written = 0;
    do {
        size_t at = streamStart + read;
        if (at >= streamEnd) break;
        uint8_t value = block[at];
        if (value == escape) {
            runMode = !runMode;
            read += 1;
        } else if (!runMode) {
            written = putRun(destination, written, 1, value, length);
            read += 1;
        } else {
            if (at + 1 >= streamEnd) break;
            written = putRun(destination, written, block[at + 1], value, length);
            read += 2;
        }
    } while (read < limit && written < limit);
}

}  // namespace

void unpackBlock(std::span<const uint8_t> block, uint8_t* destination, uint16_t length) {
    if (length == 0 || block.empty()) return;
    switch (PackMethod(block[0])) {
        case PackMethod::Stored:
            unpackStored(block, destination, length);
            break;
        case PackMethod::Pairs:
            unpackPairs(block, destination, length);
            break;
        case PackMethod::Nibbles:
            unpackNibbles(block, destination, length);
            break;
        case PackMethod::EscapeRuns:
            unpackEscapeRuns(block, destination, length);
            break;
    }
}
