#include "fonts.h"

#include <array>
#include <cctype>
#include <string>

#include "pc/host/rom_fonts.h"

namespace exporter {

namespace {

// The EGA's 8x8 font (its 43-row mode) is the same ROM font as the VGA's.
const std::array<Font, 4> Fonts{{
    {"IBM VGA", 16, pc::RomFont8x16},
    {"IBM VGA50", 8, pc::RomFont8x8},
    {"IBM EGA", 14, pc::RomFont8x14},
    {"IBM EGA43", 8, pc::RomFont8x8},
}};

// Lower case, each run of spaces one space, none at either end, without a trailing " 437": the
// code page the ROM fonts are made for.
std::string key(std::string_view name) {
    std::string k;
    for (char c : name) {
        if (c == ' ' && (k.empty() || k.back() == ' ')) continue;
        k += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!k.empty() && k.back() == ' ') k.pop_back();
    if (k.ends_with(" 437")) k.resize(k.size() - 4);
    return k;
}

}  // namespace

const Font& vgaFont() {
    return Fonts[0];
}

const Font* findFont(std::string_view name) {
    const std::string wanted = key(name);
    for (const Font& f : Fonts)
        if (key(f.name) == wanted) return &f;
    return nullptr;
}

}  // namespace exporter
