// Set-1 make and break codes.
#include "scan_codes.h"

namespace pc::keys {

void appendMake(PcKey key, std::vector<uint8_t>& out) {
    if (key == pauseKey) {
        out.insert(out.end(), {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    } else if (key == ctrlBreakKey) {
        out.insert(out.end(), {0xE0, 0x46, 0xE0, 0xC6});
    } else if (key != noKey) {
        if (key & extendedKey) out.push_back(0xE0);
        out.push_back(uint8_t(key));
    }
}

void appendBreak(PcKey key, std::vector<uint8_t>& out) {
    if (key == noKey || key == pauseKey || key == ctrlBreakKey) return;
    if (key & extendedKey) out.push_back(0xE0);
    out.push_back(uint8_t(key | 0x80));
}

}  // namespace pc::keys
