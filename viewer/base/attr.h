// A text-mode attribute byte: the background colour in the high nibble, the foreground in the
// low one.
#pragma once

#include <cstdint>

using Attr = uint8_t;

constexpr Attr makeAttr(uint8_t foreground, uint8_t background) {
    return Attr(background * 16 + foreground);
}
