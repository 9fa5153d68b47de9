// Terminal key sequences to set-1 make and break codes.
#include "terminal_keys.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pc::term {

namespace {

uint8_t modifiersFromParameter(int value) {
    if (value <= 1) return 0;
    return uint8_t((value - 1) & (ModShift | ModAlt | ModCtrl));
}

KeyAction actionFromParameter(int value) {
    if (value == 2) return KeyAction::Repeat;
    if (value == 3) return KeyAction::Release;
    return KeyAction::Press;
}

// The keys of CSI number ~ (xterm, VT220, rxvt).
PcKey tildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return HomeKey;
        case 2:
            return InsertKey;
        case 3:
            return DeleteKey;
        case 4:
        case 8:
            return EndKey;
        case 5:
            return PageUpKey;
        case 6:
            return PageDownKey;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return functionKey(n - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return functionKey(n - 11);
        case 23:
        case 24:
            return functionKey(n - 12);
        case 57427:
            return Keypad5Key;
        default:
            return NoKey;
    }
}

// The keys of CSI 1 ; mods letter and SS3 letter.
PcKey letterKey(char c) {
    switch (c) {
        case 'A':
            return UpKey;
        case 'B':
            return DownKey;
        case 'C':
            return RightKey;
        case 'D':
            return LeftKey;
        case 'H':
            return HomeKey;
        case 'F':
            return EndKey;
        case 'E':
            return Keypad5Key;
        case 'P':
            return functionKey(1);
        case 'Q':
            return functionKey(2);
        case 'R':
            return functionKey(3);
        case 'S':
            return functionKey(4);
        default:
            return NoKey;
    }
}

// The application keypad of SS3 (numeric keypad keys, Num Lock off).
PcKey keypadKey(char c) {
    if (c >= 'p' && c <= 'y') return keypadDigitKey(c - 'p');
    switch (c) {
        case 'M':
            return grey(0x1C);
        case 'j':
            return 0x37;
        case 'k':
            return 0x4E;
        case 'm':
            return 0x4A;
        case 'n':
            return 0x53;
        case 'o':
            return grey(0x35);
        default:
            return NoKey;
    }
}

// Key codes of the kitty protocol: Unicode for text keys (the unshifted key), private-use
// numbers for the rest.
TypedKey kittyKey(int code) {
    if (code >= 0 && code < 0x80) {
        if (code == 27) return {EscKey, 0};
        if (code == 13) return {EnterKey, 0};
        if (code == 9) return {TabKey, 0};
        if (code == 127 || code == 8) return {BackspaceKey, 0};
        return keyForCharacter(uint8_t(code));
    }
    if (code >= 57399 && code <= 57408) return {keypadKey(char('p' + code - 57399)), 0};
    switch (code) {
        case 57358:
            return {0x3A, 0};  // Caps Lock
        case 57359:
            return {0x46, 0};  // Scroll Lock
        case 57360:
            return {0x45, 0};  // Num Lock
        case 57361:
            return {grey(0x37), 0};  // Print Screen
        case 57362:
            return {PauseKey, 0};
        case 57363:
            return {grey(0x5D), 0};  // Menu
        case 57409:
            return {0x53, 0};  // keypad .
        case 57410:
            return {grey(0x35), 0};  // keypad /
        case 57411:
            return {0x37, 0};
        case 57412:
            return {0x4A, 0};
        case 57413:
            return {0x4E, 0};
        case 57414:
            return {grey(0x1C), 0};
        case 57417:
            return {keypadDigitKey(4), 0};  // keypad Left
        case 57418:
            return {keypadDigitKey(6), 0};  // keypad Right
        case 57419:
            return {keypadDigitKey(8), 0};  // keypad Up
        case 57420:
            return {keypadDigitKey(2), 0};  // keypad Down
        case 57421:
            return {keypadDigitKey(9), 0};  // keypad Page Up
        case 57422:
            return {keypadDigitKey(3), 0};  // keypad Page Down
        case 57423:
            return {keypadDigitKey(7), 0};  // keypad Home
        case 57424:
            return {keypadDigitKey(1), 0};  // keypad End
        case 57425:
            return {keypadDigitKey(0), 0};  // keypad Insert
        case 57426:
            return {0x53, 0};  // keypad Delete
        case 57427:
            return {Keypad5Key, 0};
        case 57441:
            return {LeftShiftKey, 0};
        case 57442:
            return {LeftCtrlKey, 0};
        case 57443:
            return {LeftAltKey, 0};
        case 57444:
            return {grey(0x5B), 0};  // left Windows key
        case 57447:
            return {0x36, 0};  // right Shift
        case 57448:
            return {grey(0x1D), 0};  // right Ctrl
        case 57449:
            return {grey(0x38), 0};  // right Alt
        case 57450:
            return {grey(0x5C), 0};  // right Windows key
        default:
            return {};
    }
}

// Parameters of a control sequence: fields split by ';', sub-fields by ':'; -1 where empty.
struct Parameters {
    char prefix = 0;  // '?', '>', '<' or '=' before the numbers
    std::vector<std::array<int, 3>> fields;
    int get(size_t field, size_t sub, int fallback) const {
        if (field >= fields.size() || fields[field][sub] < 0) return fallback;
        return fields[field][sub];
    }
};

Parameters parseParameters(const std::string& s) {
    Parameters p;
    size_t i = 0;
    if (i < s.size() && (s[i] == '?' || s[i] == '>' || s[i] == '<' || s[i] == '=')) {
        p.prefix = s[i++];
    }
    std::array<int, 3> field = {-1, -1, -1};
    size_t sub = 0;
    for (; i <= s.size(); ++i) {
        char c = i < s.size() ? s[i] : ';';
        if (c >= '0' && c <= '9') {
            int& v = field[sub];
            v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 1 << 24);
        } else if (c == ':') {
            if (sub < 2) ++sub;
        } else if (c == ';') {
            p.fields.push_back(field);
            field = {-1, -1, -1};
            sub = 0;
        }
    }
    return p;
}

void pushKey(SequenceDecoder::Output& out, PcKey key, uint8_t modifiers, KeyAction action,
             bool exact) {
    if (key == NoKey) return;
    out.keys.push_back({key, modifiers, action, exact});
}

size_t utf8Length(uint8_t lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

constexpr size_t MaxSequence = 64;
constexpr size_t MaxString = 512;
constexpr size_t NotString = ~size_t(0);
constexpr size_t Incomplete = 0;

}  // namespace

TypedKey keyForCharacter(uint8_t c) {
    if (c >= 0x80) return {};
    switch (c) {
        case 0x00:
            return {0x03, ModCtrl};  // Ctrl+@ (Ctrl+Space on most terminals)
        case 0x08:
            return {BackspaceKey, 0};
        case 0x09:
            return {TabKey, 0};
        case 0x0A:
        case 0x0D:
            return {EnterKey, 0};
        case 0x1B:
            return {EscKey, 0};
        case 0x1C:
            return {0x2B, ModCtrl};  // Ctrl+backslash
        case 0x1D:
            return {0x1B, ModCtrl};  // Ctrl+]
        case 0x1E:
            return {0x07, ModCtrl};  // Ctrl+^ on the 6
        case 0x1F:
            return {0x0C, ModCtrl};  // Ctrl+_ on the minus
        case 0x7F:
            return {BackspaceKey, 0};
        default:
            break;
    }
    if (c < 0x20) return {keyOfChar(char('a' + c - 1)).key, ModCtrl};
    const CharKey k = keyOfChar(char(c));
    if (k.key == NoKey) return {};
    return {k.key, uint8_t(k.shift ? ModShift : 0)};
}

// ---- SequenceDecoder ----

void SequenceDecoder::feed(const char* bytes, size_t n, int64_t nowNanos, Output& out) {
    if (pending_.empty()) pendingSince_ = nowNanos;
    pending_.append(bytes, n);
    decode(out, false);
    if (!pending_.empty() && pending_.size() <= n) pendingSince_ = nowNanos;
}

void SequenceDecoder::flush(int64_t nowNanos, Output& out) {
    if (pending_.empty() || nowNanos - pendingSince_ < EscTimeoutNanos) return;
    decode(out, true);
}

int64_t SequenceDecoder::deadline() const {
    return pending_.empty() ? -1 : pendingSince_ + EscTimeoutNanos;
}

void SequenceDecoder::decode(Output& out, bool atTimeout) {
    size_t at = 0;
    while (at < pending_.size()) {
        size_t used = decodeOne(at, out, atTimeout);
        if (used == Incomplete) break;
        at += used;
    }
    pending_.erase(0, at);
}

// Decodes the event at `at`; gives the bytes it used, or `Incomplete` to wait for more.
size_t SequenceDecoder::decodeOne(size_t at, Output& out, bool atTimeout) {
    const std::string& s = pending_;
    uint8_t c = uint8_t(s[at]);
    size_t left = s.size() - at;
    if (c >= 0x80) {
        // Text beyond ASCII has no key on a US keyboard: skipped whole.
        size_t len = utf8Length(c);
        if (left < len && !atTimeout) return Incomplete;
        return std::min(len, left);
    }
    if (c != 0x1B) {
        TypedKey k = keyForCharacter(c);
        pushKey(out, k.key, k.modifiers, KeyAction::Press, false);
        return 1;
    }
    if (left == 1) {
        if (!atTimeout) return Incomplete;
        pushKey(out, EscKey, 0, KeyAction::Press, false);
        return 1;
    }
    uint8_t next = uint8_t(s[at + 1]);
    if (next == '[' || next == 'O') {
        size_t used = next == '[' ? decodeCsi(at + 2, out, atTimeout, false)
                                  : decodeSs3(at + 2, out, atTimeout, false);
        return used == Incomplete ? Incomplete : used + 2;
    }
    if (next == '_' && left >= 3 && s[at + 2] == 'G') {
        // The kitty graphics reply, else (never ended) Alt+_ as typed.
        size_t used = decodeString(at + 2, out, atTimeout);
        if (used != NotString) return used == Incomplete ? Incomplete : used + 2;
    }
    if (next == 0x1B && left >= 3 && (s[at + 2] == '[' || s[at + 2] == 'O')) {
        // Esc before a sequence: the key with Alt (older xterm and rxvt).
        size_t used = s[at + 2] == '[' ? decodeCsi(at + 3, out, atTimeout, true)
                                       : decodeSs3(at + 3, out, atTimeout, true);
        return used == Incomplete ? Incomplete : used + 3;
    }
    if (next == 0x1B || next >= 0x80) {
        pushKey(out, EscKey, 0, KeyAction::Press, false);
        return 1;
    }
    // Esc and a character: the character typed with Alt.
    TypedKey k = keyForCharacter(next);
    pushKey(out, k.key, uint8_t(k.modifiers | ModAlt), KeyAction::Press, false);
    return 2;
}

// A control sequence whose parameters start at `at`; gives the bytes after CSI it used.
size_t SequenceDecoder::decodeCsi(size_t at, Output& out, bool atTimeout, bool alt) {
    const std::string& s = pending_;
    size_t end = at;
    // The Linux console's function keys: CSI [ A .. CSI [ E.
    if (end < s.size() && s[end] == '[') {
        if (end + 1 >= s.size()) {
            if (!atTimeout) return Incomplete;
            return s.size() - at;
        }
        char f = s[end + 1];
        if (f >= 'A' && f <= 'E') {
            pushKey(out, functionKey(f - 'A' + 1), alt ? ModAlt : 0, KeyAction::Press, false);
        }
        return 2;
    }
    while (end < s.size() && uint8_t(s[end]) >= 0x20 && uint8_t(s[end]) <= 0x3F) ++end;
    if (end >= s.size()) {
        if (end - at > MaxSequence) return end - at;  // runaway: dropped
        if (!atTimeout) return Incomplete;
        if (end == at) {  // Esc [ alone: Alt+[
            pushKey(out, 0x1A, ModAlt, KeyAction::Press, false);
        }
        return end - at;
    }
    char final = s[end];
    size_t used = end - at + 1;
    if (uint8_t(final) < 0x40 || uint8_t(final) > 0x7E) return end - at;  // broken: dropped
    Parameters p = parseParameters(s.substr(at, end - at));

    if (p.prefix == '?') {
        if (final == 'u') out.kittyFlagsReply = true;
        if (final == 'c') {
            out.attributesReply = true;
            for (size_t i = 1; i < p.fields.size(); ++i) {
                if (p.fields[i][0] == 4) out.sixelAttribute = true;
            }
        }
        return used;
    }
    if (p.prefix != 0) return used;
    if (final == 't') {  // a size report: of a cell (6) or of the text area (4), in pixels
        const int kind = p.get(0, 0, -1), height = p.get(1, 0, 0), width = p.get(2, 0, 0);
        if (kind == 6) out.cellWidth = width, out.cellHeight = height;
        if (kind == 4) out.areaWidth = width, out.areaHeight = height;
        return used;
    }

    uint8_t mods = uint8_t(modifiersFromParameter(p.get(1, 0, 1)) | (alt ? ModAlt : 0));
    KeyAction action = actionFromParameter(p.get(1, 1, 1));
    bool exact = exactEvents_;
    switch (final) {
        case 'u': {
            TypedKey k = kittyKey(p.get(0, 0, -1));
            pushKey(out, k.key, uint8_t(mods | k.modifiers), action, exact);
            break;
        }
        case '~': {
            int n = p.get(0, 0, -1);
            if (n == 27) {  // xterm's modifyOtherKeys: CSI 27 ; mods ; code ~
                TypedKey k = kittyKey(p.get(2, 0, -1));
                pushKey(out, k.key, uint8_t(mods | k.modifiers), KeyAction::Press, false);
            } else {
                pushKey(out, tildeKey(n), mods, action, exact);
            }
            break;
        }
        case '^':  // rxvt: Ctrl with the tilde keys
        case '$':  // rxvt: Shift with the tilde keys
            pushKey(out, tildeKey(p.get(0, 0, -1)),
                    uint8_t(mods | (final == '^' ? ModCtrl : ModShift)), KeyAction::Press, false);
            break;
        case 'a':
        case 'b':
        case 'c':
        case 'd':  // rxvt: Shift with the arrows
            pushKey(out, letterKey(char(final - 'a' + 'A')), uint8_t(mods | ModShift),
                    KeyAction::Press, false);
            break;
        case 'Z':
            pushKey(out, TabKey, uint8_t(mods | ModShift), KeyAction::Press, false);
            break;
        case 'I':  // focus back: nothing is held, nothing to do
            break;
        case 'O':
            out.focusLost = true;
            break;
        default:
            pushKey(out, letterKey(final), mods, action, exact);
            break;
    }
    return used;
}

// A kitty graphics reply (APC, after Esc _) up to its terminator (ST, Esc \\). Gives the
// bytes after the introducer it used, Incomplete to wait for more, or NotString when it never
// ends: then the bytes were typed.
size_t SequenceDecoder::decodeString(size_t at, Output& out, bool atTimeout) {
    const std::string& s = pending_;
    const size_t end = s.find("\x1b\\", at);
    if (end == std::string::npos) {
        if (s.size() - at > MaxString || atTimeout) return NotString;
        return Incomplete;
    }
    const std::string_view body(s.data() + at, end - at);
    if (body.rfind("Gi=31", 0) == 0 && body.find(";OK") != std::string_view::npos)
        out.kittyGraphicsReply = true;
    return end + 2 - at;
}

// SS3 (Esc O): the cursor and function keys of application mode and the keypad.
size_t SequenceDecoder::decodeSs3(size_t at, Output& out, bool atTimeout, bool alt) {
    const std::string& s = pending_;
    size_t end = at;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9' && end - at < 3) ++end;
    if (end >= s.size()) {
        if (!atTimeout) return Incomplete;
        if (end == at) {  // Esc O alone: Alt+Shift+O
            pushKey(out, 0x18, ModAlt | ModShift, KeyAction::Press, false);
        }
        return end - at;
    }
    int modParam = end > at ? std::stoi(s.substr(at, end - at)) : 1;
    uint8_t mods = uint8_t(modifiersFromParameter(modParam) | (alt ? ModAlt : 0));
    char f = s[end];
    PcKey key = letterKey(f);
    if (key == NoKey) key = keypadKey(f);
    pushKey(out, key, mods, KeyAction::Press, false);
    return end - at + 1;
}

// ---- KeyTracker ----

void KeyTracker::handle(const KeyEvent& event, int64_t nowNanos, std::vector<uint8_t>& out) {
    if (event.key == NoKey) return;
    bool ctrlC = isCtrlC(event);
    if (event.exact) {
        releaseOrdinary(out);
        if (event.action == KeyAction::Release) {
            releaseExact(event.key, out);
        } else if (std::find(exactHeld_.begin(), exactHeld_.end(), event.key) == exactHeld_.end()) {
            pressExact(ctrlC ? CtrlBreakKey : event.key, event.modifiers, out);
        }
        return;
    }
    if (event.action == KeyAction::Release) return;
    if (ctrlC || event.key == PauseKey) {
        // Sent at once and not held: these keys have no break codes of their own.
        releaseOrdinary(out);
        bool wrapCtrl = ctrlC && std::find(exactHeld_.begin(), exactHeld_.end(), LeftCtrlKey) ==
                                     exactHeld_.end();
        if (wrapCtrl) appendMake(LeftCtrlKey, out);
        appendMake(ctrlC ? CtrlBreakKey : PauseKey, out);
        if (wrapCtrl) appendBreak(LeftCtrlKey, out);
        return;
    }
    pressOrdinary(event, nowNanos, out);
}

void KeyTracker::pressExact(PcKey key, uint8_t modifiers, std::vector<uint8_t>& out) {
    if (key == CtrlBreakKey || key == PauseKey) {
        bool ctrlHeld = std::find_if(exactHeld_.begin(), exactHeld_.end(), [](PcKey k) {
                            return k == LeftCtrlKey || k == grey(0x1D);
                        }) != exactHeld_.end();
        bool wrapCtrl = key == CtrlBreakKey && !ctrlHeld && (modifiers & ModCtrl);
        if (wrapCtrl) appendMake(LeftCtrlKey, out);
        appendMake(key, out);
        if (wrapCtrl) appendBreak(LeftCtrlKey, out);
        return;
    }
    exactHeld_.push_back(key);
    appendMake(key, out);
}

void KeyTracker::releaseExact(PcKey key, std::vector<uint8_t>& out) {
    auto it = std::find(exactHeld_.begin(), exactHeld_.end(), key);
    if (it == exactHeld_.end()) return;
    exactHeld_.erase(it);
    appendBreak(key, out);
}

void KeyTracker::pressOrdinary(const KeyEvent& event, int64_t nowNanos, std::vector<uint8_t>& out) {
    if (std::find(exactHeld_.begin(), exactHeld_.end(), event.key) != exactHeld_.end()) return;
    const int64_t gap = nowNanos - lastEvent_;
    const bool repeat = lastKey_ == event.key && lastModifiers_ == event.modifiers &&
                        gap >= SameBurstNanos && gap <= RepeatGapNanos;
    if (repeat) {
        repeatInterval_ = repeatInterval_ == 0 ? gap : (repeatInterval_ + gap) / 2;
    } else {
        repeatInterval_ = 0;
    }
    if (!repeat || downKey_ != event.key) {
        // A press of its own: a new key, the same key again after a pause or as the next
        // character of pasted text, or the repeats of a key whose tap has already ended.
        releaseOrdinary(out);
        setModifiers(event.modifiers, event.key, out);
        downKey_ = event.key;
        appendMake(event.key, out);
    }
    repeating_ = repeat;
    if (repeat) {
        releaseAt_ =
            nowNanos + std::clamp(2 * repeatInterval_ + 30'000'000, MinHoldNanos, MaxHoldNanos);
    } else {
        releaseAt_ = -1;  // set once a frame has shown it
        madeAt_ = nowNanos;
    }
    lastKey_ = event.key;
    lastModifiers_ = event.modifiers;
    lastEvent_ = nowNanos;
}

void KeyTracker::setModifiers(uint8_t modifiers, PcKey pressed, std::vector<uint8_t>& out) {
    static constexpr std::pair<uint8_t, PcKey> keys[] = {
        {ModCtrl, LeftCtrlKey}, {ModAlt, LeftAltKey}, {ModShift, LeftShiftKey}};
    madeModifiers_ = 0;
    for (auto [bit, key] : keys) {
        bool heldExactly = std::find(exactHeld_.begin(), exactHeld_.end(), key) != exactHeld_.end();
        if ((modifiers & bit) && !heldExactly && key != pressed) {
            appendMake(key, out);
            madeModifiers_ |= bit;
        }
    }
}

void KeyTracker::releaseOrdinary(std::vector<uint8_t>& out) {
    if (downKey_ == NoKey) return;
    appendBreak(downKey_, out);
    static constexpr std::pair<uint8_t, PcKey> keys[] = {
        {ModShift, LeftShiftKey}, {ModAlt, LeftAltKey}, {ModCtrl, LeftCtrlKey}};
    for (auto [bit, key] : keys) {
        if (madeModifiers_ & bit) appendBreak(key, out);
    }
    downKey_ = NoKey;
    madeModifiers_ = 0;
    repeating_ = false;
    releaseAt_ = -1;
}

void KeyTracker::frameStart(int64_t nowNanos) {
    if (downKey_ != NoKey && !repeating_ && releaseAt_ < 0 && nowNanos >= madeAt_ + LandNanos)
        releaseAt_ = nowNanos + TapReleaseNanos;
}

void KeyTracker::tick(int64_t nowNanos, std::vector<uint8_t>& out) {
    if (downKey_ != NoKey && releaseAt_ >= 0 && nowNanos >= releaseAt_) releaseOrdinary(out);
}

void KeyTracker::releaseAll(std::vector<uint8_t>& out) {
    releaseOrdinary(out);
    while (!exactHeld_.empty()) releaseExact(exactHeld_.back(), out);
}

int64_t KeyTracker::deadline() const {
    return releaseAt_;
}

}  // namespace pc::term
