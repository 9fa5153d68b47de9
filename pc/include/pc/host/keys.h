// PC keys as the host hands them to the keyboard controller: set-1 make and break codes,
// E0h-prefixed for the grey keys; the US layout of the printable characters; and the key
// names of the key script. The front ends and the key script share these.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc::keys {

// A PC key: its set-1 make code, plus ExtendedKey for the E0h-prefixed grey keys.
using PcKey = uint16_t;
constexpr PcKey ExtendedKey = 0x100;
constexpr PcKey NoKey = 0;
// Keys with sequences of their own.
constexpr PcKey PauseKey = 0x200;      // E1 1D 45 E1 9D C5 on press, nothing on release
constexpr PcKey CtrlBreakKey = 0x201;  // E0 46 E0 C6 (sent with Ctrl held), nothing on release

constexpr PcKey grey(uint8_t make) {
    return PcKey(ExtendedKey | make);
}

constexpr PcKey EscKey = 0x01;
constexpr PcKey BackspaceKey = 0x0E;
constexpr PcKey TabKey = 0x0F;
constexpr PcKey EnterKey = 0x1C;
constexpr PcKey LeftCtrlKey = 0x1D;
constexpr PcKey RightCtrlKey = grey(0x1D);
constexpr PcKey LeftShiftKey = 0x2A;
constexpr PcKey RightShiftKey = 0x36;
constexpr PcKey LeftAltKey = 0x38;
constexpr PcKey RightAltKey = grey(0x38);
constexpr PcKey SpaceKey = 0x39;
constexpr PcKey UpKey = grey(0x48), DownKey = grey(0x50), LeftKey = grey(0x4B),
                RightKey = grey(0x4D), HomeKey = grey(0x47), EndKey = grey(0x4F),
                PageUpKey = grey(0x49), PageDownKey = grey(0x51), InsertKey = grey(0x52),
                DeleteKey = grey(0x53);
constexpr PcKey Keypad5Key = 0x4C;
constexpr PcKey KeypadEnterKey = grey(0x1C);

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

// The US layout: the key that types a printable ASCII character (space included) and whether
// it needs Shift. NoKey for anything else.
struct CharKey {
    PcKey key = NoKey;
    bool shift = false;
};
CharKey keyOfChar(char c);

// The key of a key script name ("Esc", "PgUp", "F11"; case does not matter), or NoKey.
PcKey keyOfName(std::string_view name);

// The codes of pressing and of releasing a key script key: a name or a character, after any
// Ctrl+, Shift+ and Alt+ ("Esc", "a", "Ctrl+Up", "Ctrl+Break"). Gives false for an unknown key.
bool keyCodes(std::string_view name, std::vector<uint8_t>& press, std::vector<uint8_t>& release);

}  // namespace pc::keys
