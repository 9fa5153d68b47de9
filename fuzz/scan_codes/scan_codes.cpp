// Any stream of bytes from the keyboard, mixed with time passing, interrupts turned off and on
// and BIOS reads: the keyboard buffer's pointers stay inside it, it never holds more than 15
// words, and every key that came in can be read until the buffer is empty. Every eighth input
// byte is an action instead of a scan code.
#include <cstdlib>

#include "pc/host/clock.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

uint16_t bda16(uint16_t off) {
    return pc::peekWord(pc::FarPtr{0x40, off});
}

void checkBuffer() {
    uint16_t head = bda16(0x1A), tail = bda16(0x1C);
    check(head >= 0x1E && head < 0x3E && head % 2 == 0);
    check(tail >= 0x1E && tail < 0x3E && tail % 2 == 0);
}

bool keyWaiting(uint8_t fn) {
    pc::Regs r;
    r.ax = uint16_t(fn << 8);
    pc::int86(0x16, r);
    return !r.zero();
}

void readKey(uint8_t fn) {
    pc::Regs r;
    r.ax = uint16_t(fn << 8);
    pc::int86(0x16, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The pending script keeps the headless machine from ending when it finds no key.
    pc::testing::boot({"--speed=max", "--keys=wait 10000000"});
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (i % 8 != 7) {
            pc::testing::sendScanCode(b);
            // The Pause key's press (E1 1D 45) holds the BIOS in its pause loop until the next
            // key, which no later byte could bring: one follows every 45h.
            if (b == 0x45) {
                pc::testing::sendScanCode(0x39);
                pc::testing::sendScanCode(0xB9);
            }
            continue;
        }
        switch (b & 7) {
            case 0:
                pc::delayMilliseconds(b >> 3);
                break;
            case 1:
                if (keyWaiting(0x01)) readKey(0x00);
                break;
            case 2:
                if (keyWaiting(0x11)) readKey(0x10);
                break;
            case 3:
                pc::disableInterrupts();
                break;
            case 4:
                pc::enableInterrupts();
                break;
            case 5:
                pc::halt();
                break;
            default:
                readKey(0x12);  // the shift flags
                break;
        }
        checkBuffer();
    }
    pc::enableInterrupts();
    pc::delayMilliseconds(uint32_t(size) * 2 + 10);
    checkBuffer();
    // Keys stop repeating once the last one pressed is let go.
    pc::testing::sendScanCode(0x9E);
    pc::testing::sendScanCode(0x1E);
    pc::testing::sendScanCode(0x9E);
    pc::delayMilliseconds(20);
    int words = 0;
    while (keyWaiting(0x11)) {
        readKey(0x10);
        checkBuffer();
        check(++words <= 15);
    }
    check(bda16(0x1A) == bda16(0x1C));
    return 0;
}
