// The keyboard and its 8042 controller.
//
//   60h  data: the byte in the output buffer; reading it empties the buffer
//   64h  status: bit 0 output buffer full (bits 2 and 4 always set: self test passed, not
//        inhibited)
//
// The keyboard sends its set-1 make and break codes one byte about every millisecond and
// repeats the key last pressed and still held (typematic: 500 ms, then 10.9 a second). The
// controller takes the next byte into its output buffer only when the buffer is free and IRQ 1
// is not in service, and then requests IRQ 1 (interrupts.cpp delivers it).
#include <algorithm>

#include "machine.h"

namespace pc::detail {

namespace {

// Typematic repeats start 500 ms after the press and come 10.9 times a second.
constexpr int64_t TypematicDelayNanos = 500000000;
constexpr int64_t TypematicPeriodNanos = 91743119;
// One byte on the keyboard's serial line: 11 bits at about 10 kHz.
constexpr int64_t ByteNanos = 1000000;
constexpr int64_t Never = INT64_MAX;

KeyboardState& kb() {
    return machine().core.keyboard;
}

}  // namespace

void resetKeyboard(Machine& m) {
    m.core.keyboard = KeyboardState{};
    clearBiosKeyBuffer();
}

void keyboardReceive(uint8_t b) {
    KeyboardState& k = kb();
    k.queue.push_back(b);
    // Follow the stream as the keyboard sends it, to know which key repeats.
    if (k.receiveSkip > 0) {
        --k.receiveSkip;
        return;
    }
    if (b == 0xE1) {
        k.receiveSkip = 2;
        return;
    }
    if (b == 0xE0) {
        k.receivePrefix = 0xE0;
        return;
    }
    bool extended = k.receivePrefix == 0xE0;
    k.receivePrefix = 0;
    uint8_t code = uint8_t(b & 0x7F);
    if (b & 0x80) {
        if (k.heldCode == code && k.heldExtended == extended) k.heldCode = 0;
        return;
    }
    if (extended && (code == 0x2A || code == 0x36)) return;
    if (k.heldCode == code && k.heldExtended == extended) return;
    k.heldCode = code;
    k.heldExtended = extended;
    k.nextRepeat = machine().core.clock.now + TypematicDelayNanos;
}

void keyboardTime() {
    KeyboardState& k = kb();
    int64_t now = machine().core.clock.now;
    if (k.heldCode == 0 || now < k.nextRepeat) return;
    // The keyboard holds its repeats back while the controller has bytes it has not taken.
    if (k.queue.empty()) {
        if (k.heldExtended) k.queue.push_back(0xE0);
        k.queue.push_back(k.heldCode);
    }
    k.nextRepeat = std::max(k.nextRepeat + TypematicPeriodNanos, now);
}

int64_t keyboardNextEvent() {
    const KeyboardState& k = kb();
    int64_t t = Never;
    if (k.heldCode != 0) t = k.nextRepeat;
    if (!k.queue.empty() && !k.outputFull && !k.irqInService && !k.inHandler)
        t = std::min(t, k.nextByteTime);
    return t;
}

void keyboardLoadLatch() {
    KeyboardState& k = kb();
    ClockState& c = machine().core.clock;
    if (k.outputFull || k.irqInService || k.queue.empty() || c.now < k.nextByteTime) return;
    k.latch = k.queue.front();
    k.queue.pop_front();
    k.outputFull = true;
    k.irqRequested = true;
    k.nextByteTime = c.now + ByteNanos;
    ++c.wakeSerial;
}

uint8_t keyboardReadData() {
    KeyboardState& k = kb();
    k.outputFull = false;
    return k.latch;
}

uint8_t keyboardStatus() {
    return uint8_t(0x14 | (kb().outputFull ? 0x01 : 0x00));
}

bool keyboardBytesPending() {
    const KeyboardState& k = kb();
    return !k.queue.empty() || k.outputFull || k.irqRequested;
}

bool keyboardIdle() {
    const KeyboardState& k = kb();
    return k.queue.empty() && k.heldCode == 0 && !k.outputFull && !k.irqRequested;
}

}  // namespace pc::detail
