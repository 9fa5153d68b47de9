// I/O ports: the dispatch to the units behind them, and the polling loops seen through them.
//
//   20h, 21h        interrupt controller: command (20h ends the interrupt) and the IRQ mask
//   60h, 64h        keyboard controller (keyboard_controller.cpp)
//   61h             system control port B
//   3C0h-3DAh       VGA (vga.cpp)
#include "pc/ports.h"

#include "machine.h"

namespace pc {

namespace {

using namespace detail;

bool isVgaPort(uint16_t port) {
    return port >= 0x3C0 && port <= 0x3DF;
}

uint8_t readPort(uint16_t port) {
    KeyboardState& k = machine().core.keyboard;
    switch (port) {
        case 0x20:
            return k.irqInService ? 0x02 : 0x00;  // in-service register (the OCW3 default)
        case 0x21:
            return k.irqMask;
        case 0x60:
            return keyboardReadData();
        case 0x61:
            return k.port61;
        case 0x64:
            return keyboardStatus();
        default:
            break;
    }
    if (isVgaPort(port)) return vgaRead(port);
    return 0xFF;
}

// A read that finds what the previous read of the same port found, with no other call point
// between, belongs to a polling loop: time goes on to the next change of the port.
uint8_t pollingRead(uint16_t port) {
    ClockState& c = machine().core.clock;
    uint8_t v = readPort(port);
    bool again = c.lastPolledPort == port && c.lastPolledSerial + 1 == c.callSerial &&
                 c.lastPolledValue == v;
    if (again) {
        if (port == 0x3DA) {
            waitUntil(nextStatusChange(), true);
        } else {
            waitFrameOrInterrupt();
        }
        v = readPort(port);
    }
    c.lastPolledPort = port;
    c.lastPolledValue = v;
    c.lastPolledSerial = c.callSerial;
    return v;
}

}  // namespace

uint8_t inPort(uint16_t port) {
    callPoint(PortCost);
    if (port == 0x3DA || port == 0x60 || port == 0x64) return pollingRead(port);
    return readPort(port);
}

void outPort(uint16_t port, uint8_t value) {
    callPoint(PortCost);
    KeyboardState& k = machine().core.keyboard;
    switch (port) {
        case 0x20:
            // Only the non-specific end of interrupt matters here.
            if ((value & 0xE0) == 0x20) endOfInterrupt();
            return;
        case 0x21:
            k.irqMask = value;
            deliverInterrupts();
            return;
        case 0x61:
            // Bit 7 (keyboard acknowledge on the XT) is ignored on an AT; the speaker bits stay.
            k.port61 = uint8_t(value & 0x03);
            return;
        default:
            break;
    }
    if (isVgaPort(port)) vgaWrite(port, value);
}

void outPortWord(uint16_t port, uint16_t value) {
    // OUT DX, AX: the low byte goes to the port, the high byte to the next one.
    callPoint(PortCost);
    if (isVgaPort(port)) {
        vgaWrite(port, uint8_t(value));
        vgaWrite(uint16_t(port + 1), uint8_t(value >> 8));
        return;
    }
    // Other ports take the two bytes as two writes (each its own call point).
    outPort(port, uint8_t(value));
    outPort(uint16_t(port + 1), uint8_t(value >> 8));
}

}  // namespace pc
