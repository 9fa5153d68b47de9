// The BIOS keyboard: the IRQ 1 handler (INT 09h) with the US layout, the 16-word key buffer
// at 0040:001E, the shift flags at 0040:0017/0018/0096, and the services of INT 16h.
//
//   INT 09h       reads port 60h, translates the make code into a key word, stores it
//   INT 16h 00h   read a key (10h: with the enhanced keys)
//   INT 16h 01h   test for a key (11h: with the enhanced keys); ZF set when none
//   INT 16h 02h   shift flags (12h: with the extended flags)
//   INT 16h 05h   store a key word
//   INT 1Bh       Ctrl-Break: sets the flag that the console and DOS take
#include <array>

#include "bios/bios_data.h"
#include "machine.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc::detail {

namespace {

constexpr uint16_t BufferStart = 0x001E;
constexpr uint16_t BufferEnd = 0x003E;
constexpr uint16_t HeadOffset = 0x001A;
constexpr uint16_t TailOffset = 0x001C;

// Shift flags at 0040:0017.
constexpr uint8_t RightShift = 0x01, LeftShift = 0x02, CtrlDown = 0x04, AltDown = 0x08;
constexpr uint8_t ScrollLock = 0x10, NumLock = 0x20, CapsLock = 0x40, InsertOn = 0x80;
// 0040:0018: keys held, and the pause state.
constexpr uint8_t LeftCtrlHeld = 0x01, LeftAltHeld = 0x02, Paused = 0x08, ScrollHeld = 0x10,
                  NumHeld = 0x20, CapsHeld = 0x40, InsertHeld = 0x80;
// 0040:0096: keyboard status.
constexpr uint8_t LastE1 = 0x01, LastE0 = 0x02, RightCtrlHeld = 0x04, RightAltHeld = 0x08;

KeyboardState& kb() {
    return machine().core.keyboard;
}

// The words a key stores: plain, with Shift, with Ctrl, with Alt (0: the key stores nothing).
struct KeyWords {
    uint16_t plain, shift, ctrl, alt;
};

constexpr std::array<KeyWords, 0x59> makeKeyTable() {
    std::array<KeyWords, 0x59> t{};
    auto key = [&t](int sc, uint8_t plain, uint8_t shifted, uint16_t ctrl, uint16_t alt) {
        t[sc] = {uint16_t(sc << 8 | plain), uint16_t(sc << 8 | shifted), ctrl, alt};
    };
    key(0x01, 0x1B, 0x1B, 0x011B, 0x0100);
    const char* digits = "1234567890";
    const char* shiftedDigits = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i)
        key(0x02 + i, uint8_t(digits[i]), uint8_t(shiftedDigits[i]), 0, uint16_t((0x78 + i) << 8));
    t[0x03].ctrl = 0x0300;
    t[0x07].ctrl = 0x071E;
    key(0x0C, '-', '_', 0x0C1F, 0x8200);
    key(0x0D, '=', '+', 0, 0x8300);
    key(0x0E, 0x08, 0x08, 0x0E7F, 0x0E00);
    t[0x0F] = {0x0F09, 0x0F00, 0x9400, 0xA500};
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int rowStart[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i] != 0; ++i) {
            int sc = rowStart[r] + i;
            uint8_t c = uint8_t(rows[r][i]);
            key(sc, c, uint8_t(c - 0x20), uint16_t(sc << 8 | (c - 0x60)), uint16_t(sc << 8));
        }
    }
    key(0x1A, '[', '{', 0x1A1B, 0x1A00);
    key(0x1B, ']', '}', 0x1B1D, 0x1B00);
    key(0x1C, 0x0D, 0x0D, 0x1C0A, 0x1C00);
    key(0x27, ';', ':', 0, 0x2700);
    key(0x28, '\'', '"', 0, 0x2800);
    key(0x29, '`', '~', 0, 0x2900);
    key(0x2B, '\\', '|', 0x2B1C, 0x2B00);
    key(0x33, ',', '<', 0, 0x3300);
    key(0x34, '.', '>', 0, 0x3400);
    key(0x35, '/', '?', 0, 0x3500);
    key(0x37, '*', '*', 0x9600, 0x3700);
    key(0x39, ' ', ' ', 0x3920, 0x3920);
    for (int i = 0; i < 10; ++i)
        t[0x3B + i] = {uint16_t((0x3B + i) << 8), uint16_t((0x54 + i) << 8),
                       uint16_t((0x5E + i) << 8), uint16_t((0x68 + i) << 8)};
    key(0x4A, '-', '-', 0x8E00, 0x4A00);
    key(0x4E, '+', '+', 0x9000, 0x4E00);
    key(0x56, '\\', '|', 0, 0);
    t[0x57] = {0x8500, 0x8700, 0x8900, 0x8B00};
    t[0x58] = {0x8600, 0x8800, 0x8A00, 0x8C00};
    return t;
}

constexpr std::array<KeyWords, 0x59> KeyTable = makeKeyTable();

// The keypad's cursor block (47h-53h without 4Ah and 4Eh): its digit, and its Ctrl word.
struct PadKey {
    uint8_t sc;
    char digit;
    uint16_t ctrl;
    uint16_t greyAlt;  // the grey key of the same code with Alt
};
constexpr PadKey PadKeys[] = {
    {0x47, '7', 0x7700, 0x9700}, {0x48, '8', 0x8D00, 0x9800}, {0x49, '9', 0x8400, 0x9900},
    {0x4B, '4', 0x7300, 0x9B00}, {0x4C, '5', 0x8F00, 0},      {0x4D, '6', 0x7400, 0x9D00},
    {0x4F, '1', 0x7500, 0x9F00}, {0x50, '2', 0x9100, 0xA000}, {0x51, '3', 0x7600, 0xA100},
    {0x52, '0', 0x9200, 0xA200}, {0x53, '.', 0x9300, 0xA300},
};

const PadKey* padKey(uint8_t sc) {
    for (const PadKey& p : PadKeys)
        if (p.sc == sc) return &p;
    return nullptr;
}

bool isLetter(uint8_t sc) {
    return (sc >= 0x10 && sc <= 0x19) || (sc >= 0x1E && sc <= 0x26) || (sc >= 0x2C && sc <= 0x32);
}

// The word a make code stores under the current shift states, 0 for none.
uint16_t translate(uint8_t sc, bool extended) {
    uint8_t flags = bda8(0x0017);
    bool shift = (flags & (LeftShift | RightShift)) != 0;
    bool ctrl = (flags & CtrlDown) != 0;
    bool alt = (flags & AltDown) != 0;
    if (extended) {
        if (sc == 0x1C) return alt ? 0xA600 : ctrl ? 0xE00A : 0xE00D;
        if (sc == 0x35) return alt ? 0xA400 : ctrl ? 0x9500 : 0xE02F;
        const PadKey* p = padKey(sc);
        if (p == nullptr || p->greyAlt == 0) return 0;
        if (alt) return p->greyAlt;
        if (ctrl) return uint16_t((p->ctrl & 0xFF00) | 0xE0);
        return uint16_t(sc << 8 | 0xE0);
    }
    if (const PadKey* p = padKey(sc)) {
        if (alt) return 0;
        if (ctrl) return p->ctrl;
        bool numeric = ((flags & NumLock) != 0) != shift;
        return numeric ? uint16_t(sc << 8 | uint8_t(p->digit)) : uint16_t(sc << 8);
    }
    if (sc >= KeyTable.size()) return 0;
    const KeyWords& w = KeyTable[sc];
    if (alt) return w.alt;
    if (ctrl) return w.ctrl;
    if (isLetter(sc) && (flags & CapsLock)) shift = !shift;
    return shift ? w.shift : w.plain;
}

uint16_t nextSlot(uint16_t off) {
    off = uint16_t(off + 2);
    return off >= BufferEnd ? BufferStart : off;
}

// Stores a word at the tail; a full buffer drops it (the BIOS beeps).
bool storeKey(uint16_t word) {
    uint16_t tail = bda16(TailOffset);
    if (tail < BufferStart || tail >= BufferEnd) tail = BufferStart;
    uint16_t next = nextSlot(tail);
    if (next == bda16(HeadOffset)) return false;
    setBda16(tail, word);
    setBda16(TailOffset, next);
    return true;
}

bool peekKey(uint16_t& word) {
    uint16_t head = bda16(HeadOffset);
    if (head == bda16(TailOffset)) return false;
    if (head < BufferStart || head >= BufferEnd) {
        clearBiosKeyBuffer();
        return false;
    }
    word = bda16(head);
    return true;
}

void dropKey() {
    setBda16(HeadOffset, nextSlot(bda16(HeadOffset)));
}

// The standard (84-key) functions 00h and 01h: grey keys read as their plain forms, and keys
// only an enhanced keyboard has are dropped.
bool standardForm(uint16_t& word) {
    uint8_t hi = uint8_t(word >> 8), lo = uint8_t(word);
    if (hi == 0xE0) {
        word = uint16_t((lo == 0x2F ? 0x35 : 0x1C) << 8 | lo);
        return true;
    }
    if (hi > 0x84) return false;
    if (lo == 0xE0 && hi != 0) word = uint16_t(hi << 8);
    return true;
}

// The first key the function may give, without taking it; dropped keys are taken away.
bool firstKey(uint16_t& word, bool standard) {
    while (peekKey(word)) {
        if (!standard || standardForm(word)) return true;
        dropKey();
    }
    return false;
}

void setFlag(uint16_t off, uint8_t bit, bool on) {
    uint8_t v = bda8(off);
    setBda8(off, uint8_t(on ? v | bit : v & ~bit));
}

void ctrlBreak() {
    setFlag(0x0018, Paused, false);
    clearBiosKeyBuffer();
    storeKey(0x0000);
    setBda8(0x0071, uint8_t(bda8(0x0071) | 0x80));
    Regs r;
    int86(0x1B, r);
}

// Toggle keys change their state on the first make only, not on typematic repeats.
void toggleKey(uint8_t heldBit, uint8_t stateBit, bool make) {
    bool held = (bda8(0x0018) & heldBit) != 0;
    if (make && !held) setBda8(0x0017, uint8_t(bda8(0x0017) ^ stateBit));
    setFlag(0x0018, heldBit, make);
}

void processScanCode(uint8_t b) {
    KeyboardState& k = kb();
    if (k.biosPauseSkip > 0) {
        --k.biosPauseSkip;
        // E1 1D 45 is the Pause key's press; E1 9D C5, its release, only passes.
        if (k.biosPauseSkip == 0 && b == 0x45 && !(bda8(0x0018) & Paused)) k.pausePressed = true;
        return;
    }
    if (b == 0xE1) {
        k.biosPauseSkip = 2;  // Pause: E1 1D 45 and E1 9D C5
        setFlag(0x0096, LastE1, true);
        return;
    }
    if (b == 0xE0) {
        k.biosPrefix = 0xE0;
        setFlag(0x0096, LastE0, true);
        return;
    }
    bool extended = k.biosPrefix == 0xE0;
    k.biosPrefix = 0;
    setFlag(0x0096, LastE0 | LastE1, false);
    bool make = (b & 0x80) == 0;
    uint8_t sc = uint8_t(b & 0x7F);

    switch (sc) {
        case 0x2A:
        case 0x36:
            if (extended) return;  // the keyboard's own shift codes around grey keys
            setFlag(0x0017, sc == 0x2A ? LeftShift : RightShift, make);
            return;
        case 0x1D:
            setFlag(extended ? 0x0096 : 0x0018, extended ? RightCtrlHeld : LeftCtrlHeld, make);
            setFlag(0x0017, CtrlDown,
                    (bda8(0x0018) & LeftCtrlHeld) != 0 || (bda8(0x0096) & RightCtrlHeld) != 0);
            return;
        case 0x38:
            setFlag(extended ? 0x0096 : 0x0018, extended ? RightAltHeld : LeftAltHeld, make);
            setFlag(0x0017, AltDown,
                    (bda8(0x0018) & LeftAltHeld) != 0 || (bda8(0x0096) & RightAltHeld) != 0);
            return;
        case 0x3A:
            toggleKey(CapsHeld, CapsLock, make);
            return;
        case 0x45:
            if (!extended) toggleKey(NumHeld, NumLock, make);
            return;
        case 0x46:
            if (make && (bda8(0x0017) & CtrlDown)) {
                ctrlBreak();
                return;
            }
            if (!extended) toggleKey(ScrollHeld, ScrollLock, make);
            return;
        default:
            break;
    }
    // In the pause the next key pressed ends it and is not kept; the shift keys and the
    // locks above go on as ever.
    if (make && (bda8(0x0018) & Paused)) {
        setFlag(0x0018, Paused, false);
        return;
    }
    if (!make) {
        if (sc == 0x52) setFlag(0x0018, InsertHeld, false);
        return;
    }
    uint16_t word = translate(sc, extended);
    if (word == 0) return;
    // Ins toggles the insert state, keypad Ins only when it is not a digit.
    if (sc == 0x52 && (word & 0xFF) != '0') {
        if (!(bda8(0x0018) & InsertHeld)) setBda8(0x0017, uint8_t(bda8(0x0017) ^ InsertOn));
        setFlag(0x0018, InsertHeld, true);
    }
    storeKey(word);
}

}  // namespace

void clearBiosKeyBuffer() {
    setBda16(HeadOffset, BufferStart);
    setBda16(TailOffset, BufferStart);
}

bool biosKeyBufferEmpty() {
    return bda16(HeadOffset) == bda16(TailOffset);
}

bool takeBreakFlag() {
    bool f = kb().breakFlag;
    kb().breakFlag = false;
    return f;
}

namespace {

// The pause: the handler waits in the keyboard interrupt, which it has acknowledged, with
// interrupts enabled, until the next key ends it; the program does not run meanwhile.
void pauseLoop() {
    KeyboardState& k = kb();
    setFlag(0x0018, Paused, true);
    bool& flag = machine().core.interruptsEnabled;
    const bool savedFlag = flag;
    const bool savedInHandler = k.inHandler;
    flag = true;
    k.inHandler = false;  // the next key's interrupt comes in here
    while (bda8(0x0018) & Paused) {
        if (!keyboardBytesPending()) noteIdle();
        waitFrameOrInterrupt();
    }
    k.inHandler = savedInHandler;
    flag = savedFlag;
}

}  // namespace

void biosKeyboardIrq(Regs&) {
    processScanCode(inPort(0x60));
    outPort(0x20, 0x20);
    if (kb().pausePressed) {
        kb().pausePressed = false;
        pauseLoop();
    }
}

void biosBreakHandler(Regs&) {
    kb().breakFlag = true;
}

void biosKeyboardService(Regs& r) {
    KeyboardState& k = kb();
    ClockState& c = machine().core.clock;
    uint8_t fn = r.ah();
    switch (fn) {
        case 0x00:
        case 0x10: {
            bool standard = fn == 0x00;
            k.emptyTestSince = -1;
            uint16_t word = 0;
            // The BIOS waits with interrupts enabled.
            bool& flag = machine().core.interruptsEnabled;
            bool saved = flag;
            flag = true;
            deliverInterrupts();
            while (!firstKey(word, standard)) {
                // Bytes still on their way from the keyboard may bring the key.
                if (!keyboardBytesPending()) noteIdle();
                waitFrameOrInterrupt();
            }
            flag = saved;
            dropKey();
            r.ax = word;
            return;
        }
        case 0x01:
        case 0x11: {
            uint16_t word = 0;
            // A loop that does nothing but test the keyboard, here or through DOS, waits for
            // something to happen.
            if (k.emptyTestSerial + 1 == c.serviceSerial && !firstKey(word, fn == 0x01))
                waitFrameOrInterrupt();
            if (firstKey(word, fn == 0x01)) {
                k.emptyTestSince = -1;
                r.ax = word;
                r.setZero(false);
                return;
            }
            r.setZero(true);
            k.emptyTestSerial = c.callSerial;
            if (k.emptyTestSince < 0) {
                k.emptyTestSince = c.now;
            } else if (c.now - k.emptyTestSince >= framePeriod()) {
                k.emptyTestSince = c.now;
                if (!keyboardBytesPending()) noteIdle();
            }
            return;
        }
        case 0x02:
            r.setAl(bda8(0x0017));
            return;
        case 0x12: {
            r.setAl(bda8(0x0017));
            uint8_t held = bda8(0x0018), status = bda8(0x0096);
            uint8_t ah = uint8_t((held & (LeftCtrlHeld | LeftAltHeld)) |
                                 (status & (RightCtrlHeld | RightAltHeld)) |
                                 (held & (ScrollHeld | NumHeld | CapsHeld)) | ((held & 0x04) << 5));
            r.setAh(ah);
            return;
        }
        case 0x05:
            r.setAl(storeKey(r.cx) ? 0 : 1);
            return;
        default:
            return;
    }
}

}  // namespace pc::detail
