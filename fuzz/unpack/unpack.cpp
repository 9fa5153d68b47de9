// Fuzzes unpackBlock: the first two bytes are the destination's length (little-endian), the
// rest is the block. The destination is a heap block of exactly that length, so that a read
// past the block or a write past the destination is caught by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint16_t length = uint16_t(data[0] | (data[1] << 8));
    std::vector<uint8_t> block(data + 2, data + size);
    std::vector<uint8_t> destination(length, 0xA5);
    unpackBlock(block, destination.data(), length);
    // Methods 1 and 3 never write the last byte.
    if (length > 0 && !block.empty() && (block[0] == 1 || block[0] == 3) &&
        destination[length - 1] != 0xA5)
        std::abort();
    return 0;
}
