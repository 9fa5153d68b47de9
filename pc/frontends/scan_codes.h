// PC keys as the front ends hand them to the keyboard controller: set-1 make and break codes,
// E0h-prefixed for the grey keys.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::keys {

// A PC key: its set-1 make code, plus extendedKey for the E0h-prefixed grey keys.
using PcKey = uint16_t;
constexpr PcKey extendedKey = 0x100;
constexpr PcKey noKey = 0;
// Keys with sequences of their own.
constexpr PcKey pauseKey = 0x200;      // E1 1D 45 E1 9D C5 on press, nothing on release
constexpr PcKey ctrlBreakKey = 0x201;  // E0 46 E0 C6 (sent with Ctrl held), nothing on release

constexpr PcKey grey(uint8_t make) {
    return PcKey(extendedKey | make);
}

constexpr PcKey escKey = 0x01;
constexpr PcKey backspaceKey = 0x0E;
constexpr PcKey tabKey = 0x0F;
constexpr PcKey enterKey = 0x1C;
constexpr PcKey leftCtrlKey = 0x1D;
constexpr PcKey rightCtrlKey = grey(0x1D);
constexpr PcKey leftShiftKey = 0x2A;
constexpr PcKey rightShiftKey = 0x36;
constexpr PcKey leftAltKey = 0x38;
constexpr PcKey rightAltKey = grey(0x38);
constexpr PcKey spaceKey = 0x39;
constexpr PcKey upKey = grey(0x48), downKey = grey(0x50), leftKey = grey(0x4B),
                rightKey = grey(0x4D), homeKey = grey(0x47), endKey = grey(0x4F),
                pageUpKey = grey(0x49), pageDownKey = grey(0x51), insertKey = grey(0x52),
                deleteKey = grey(0x53);
constexpr PcKey keypad5Key = 0x4C;

// The numeric keypad's digit keys, 0 to 9.
constexpr PcKey keypadDigitKey(int digit) {
    constexpr uint8_t makes[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    return makes[digit];
}

constexpr PcKey functionKey(int n) {  // F1..F12
    return n <= 10 ? PcKey(0x3A + n) : PcKey(0x57 + (n - 11));
}

// Appends the make (or break) bytes of a key.
void appendMake(PcKey key, std::vector<uint8_t>& out);
void appendBreak(PcKey key, std::vector<uint8_t>& out);

}  // namespace pc::keys
