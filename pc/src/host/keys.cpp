// Set-1 make and break codes, the US layout and the key names.
#include "pc/host/keys.h"

#include <array>
#include <cctype>
#include <string>

namespace pc::keys {

namespace {

constexpr std::array<CharKey, 0x80> AsciiKeys = [] {
    std::array<CharKey, 0x80> t{};
    auto row = [&t](const char* plain, const char* shifted, uint8_t first) {
        for (int i = 0; plain[i]; ++i) {
            t[uint8_t(plain[i])] = {PcKey(first + i), false};
            t[uint8_t(shifted[i])] = {PcKey(first + i), true};
        }
    };
    row("1234567890-=", "!@#$%^&*()_+", 0x02);
    row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
    t[' '] = {SpaceKey, false};
    return t;
}();

struct NamedKey {
    const char* name;
    PcKey key;
};

constexpr NamedKey NamedKeys[] = {
    {"Esc", EscKey},
    {"Enter", EnterKey},
    {"Space", SpaceKey},
    {"Tab", TabKey},
    {"Backspace", BackspaceKey},
    {"Up", UpKey},
    {"Down", DownKey},
    {"Left", LeftKey},
    {"Right", RightKey},
    {"Home", HomeKey},
    {"End", EndKey},
    {"PgUp", PageUpKey},
    {"PgDn", PageDownKey},
    {"Ins", InsertKey},
    {"Del", DeleteKey},
    {"KpEnter", KeypadEnterKey},
    {"Semicolon", 0x27},
    {"Pause", PauseKey},
    {"F1", functionKey(1)},
    {"F2", functionKey(2)},
    {"F3", functionKey(3)},
    {"F4", functionKey(4)},
    {"F5", functionKey(5)},
    {"F6", functionKey(6)},
    {"F7", functionKey(7)},
    {"F8", functionKey(8)},
    {"F9", functionKey(9)},
    {"F10", functionKey(10)},
    {"F11", functionKey(11)},
    {"F12", functionKey(12)},
};

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace

void appendMake(PcKey key, std::vector<uint8_t>& out) {
    if (key == PauseKey) {
        out.insert(out.end(), {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    } else if (key == CtrlBreakKey) {
        out.insert(out.end(), {0xE0, 0x46, 0xE0, 0xC6});
    } else if (key != NoKey) {
        if (key & ExtendedKey) out.push_back(0xE0);
        out.push_back(uint8_t(key));
    }
}

void appendBreak(PcKey key, std::vector<uint8_t>& out) {
    if (key == NoKey || key == PauseKey || key == CtrlBreakKey) return;
    if (key & ExtendedKey) out.push_back(0xE0);
    out.push_back(uint8_t(key | 0x80));
}

CharKey keyOfChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < AsciiKeys.size() ? AsciiKeys[u] : CharKey{};
}

PcKey keyOfName(std::string_view name) {
    for (const NamedKey& k : NamedKeys)
        if (equalsNoCase(name, k.name)) return k.key;
    return NoKey;
}

bool keyCodes(std::string_view name, std::vector<uint8_t>& press, std::vector<uint8_t>& release) {
    press.clear();
    release.clear();
    std::vector<PcKey> mods;
    // Modifier prefixes; "Ctrl++" is Ctrl with the '+' key.
    for (;;) {
        PcKey mod = NoKey;
        size_t len = 0;
        if (startsWithNoCase(name, "Ctrl+")) {
            mod = LeftCtrlKey;
            len = 5;
        } else if (startsWithNoCase(name, "Shift+")) {
            mod = LeftShiftKey;
            len = 6;
        } else if (startsWithNoCase(name, "Alt+")) {
            mod = LeftAltKey;
            len = 4;
        }
        if (mod == NoKey || name.size() == len) break;
        mods.push_back(mod);
        name.remove_prefix(len);
    }
    if (name.empty()) return false;
    auto hasMod = [&](PcKey mod) {
        for (PcKey m : mods)
            if (m == mod) return true;
        return false;
    };
    for (PcKey m : mods) appendMake(m, press);

    if (equalsNoCase(name, "Break")) {
        // Ctrl+Break sends its make and break at once and nothing on release.
        if (!hasMod(LeftCtrlKey)) return false;
        appendMake(CtrlBreakKey, press);
    } else {
        PcKey key = NoKey;
        bool shift = false;
        if (name.size() == 1) {
            const CharKey k = keyOfChar(name[0]);
            if (k.key == NoKey) return false;
            key = k.key;
            // Ctrl+A and Alt+A mean the letter's key; Shift is only added for plain characters.
            const bool letter = std::isalpha(static_cast<unsigned char>(name[0])) != 0;
            shift = k.shift && !hasMod(LeftShiftKey) &&
                    !(letter && (hasMod(LeftCtrlKey) || hasMod(LeftAltKey)));
        } else {
            key = keyOfName(name);
            if (key == NoKey) return false;
        }
        if (shift) appendMake(LeftShiftKey, press);
        appendMake(key, press);
        appendBreak(key, release);
        if (shift) appendBreak(LeftShiftKey, release);
    }
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) appendBreak(*it, release);
    return true;
}

}  // namespace pc::keys
