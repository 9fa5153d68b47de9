// Text for a message on a terminal: names from files, archives and the command line may hold
// control bytes, which a terminal would act on (set its title, erase lines, move the cursor).
// Every program's messages go through this. Header only, no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// `text` with each control byte (C0, DEL, and C1 written in UTF-8) and each byte that is not
// part of well-formed UTF-8 (a raw byte of code page 437, say) shown as \xNN. Line ends are
// kept only with `keepLineEnds`, for a message of several lines of the program's own.
inline std::string printable(std::string_view text, bool keepLineEnds = false) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](uint8_t b) {
        out += "\\x";
        out += Hex[b >> 4];
        out += Hex[b & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        if (b < 0x80) {
            if ((b < 0x20 && !(b == '\n' && keepLineEnds)) || b == 0x7F)
                escape(b);
            else
                out += char(b);
            ++i;
            continue;
        }
        // The length of a well-formed sequence starting here, 0 when there is none.
        size_t length = 0;
        char32_t code = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        }
        for (size_t k = 1; k < length; ++k) {
            const uint8_t c = i + k < text.size() ? uint8_t(text[i + k]) : 0;
            if ((c & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = (code << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates, code points past U+10FFFF, and the C1 controls.
        const bool wellFormed = length != 0 && !(length == 3 && code < 0x800) &&
                                !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                                !(code >= 0xD800 && code <= 0xDFFF) &&
                                !(code >= 0x80 && code <= 0x9F);
        if (!wellFormed) {
            escape(b);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace pc
