// Interrupt calls and vectors: the ROM's built-in handlers, program handlers with entry points
// of their own, the interrupt flag and the delivery of IRQ 1.
//
// Built-in vectors: 09h keyboard IRQ, 10h video, 15h system, 16h keyboard, 1Ah time of day,
// 1Bh Ctrl-Break, 21h DOS, 23h Ctrl-C exit, 2Fh multiplex; the others (08h and 1Ch among
// them) return at once. Each built-in entry point
// lies at F000:1000h + 16 * vector; program handlers get entry points in segment E000h.
#include "pc/interrupts.h"

#include <array>

#include "machine.h"
#include "pc/memory.h"
#include "pc/program.h"

namespace pc {

namespace detail {

namespace {

void noService(Regs&) {}

void dosEntry(Regs& r) {
    dosInterrupt(r);
}

// DOS's Ctrl-C handler ends the program.
void ctrlCExit(Regs&) {
    exitProgram(255);
}

constexpr std::array<BuiltinHandler, 256> makeBuiltins() {
    std::array<BuiltinHandler, 256> t{};
    t[0x08] = noService;  // timer tick
    t[0x09] = biosKeyboardIrq;
    t[0x10] = videoService;
    t[0x15] = systemService;
    t[0x16] = biosKeyboardService;
    t[0x1A] = timeService;
    t[0x1B] = biosBreakHandler;
    t[0x1C] = noService;  // user timer hook
    t[0x21] = dosEntry;
    t[0x23] = ctrlCExit;
    t[0x2F] = multiplexService;
    return t;
}

constexpr std::array<BuiltinHandler, 256> Builtins = makeBuiltins();

constexpr uint32_t RomEntriesStart = FarPtr{RomSegment, RomEntryBase}.linear();
constexpr uint32_t ProgramAreaStart = FarPtr{ProgramCodeSegment, 0}.linear();
constexpr uint16_t ProgramEntryStride = 16;

FarPtr programEntry(size_t index) {
    return FarPtr{ProgramCodeSegment, uint16_t((index + 1) * ProgramEntryStride)};
}

// Runs the code at a far address. Addresses that hold neither a built-in handler nor a
// program handler act as a bare IRET.
void dispatch(FarPtr entry, Regs& r, bool clearInterruptFlag) {
    uint32_t at = entry.linear();
    if (at >= RomEntriesStart && at < RomEntriesStart + 256 * RomEntryStride &&
        (at - RomEntriesStart) % RomEntryStride == 0) {
        BuiltinHandler h = Builtins[(at - RomEntriesStart) / RomEntryStride];
        if (h != nullptr) h(r);
        return;
    }
    if (at > ProgramAreaStart && at < ProgramAreaStart + 0x10000 &&
        (at - ProgramAreaStart) % ProgramEntryStride == 0) {
        size_t index = (at - ProgramAreaStart) / ProgramEntryStride - 1;
        const auto& handlers = machine().core.programHandlers;
        if (index >= handlers.size()) return;
        bool& flag = machine().core.interruptsEnabled;
        bool saved = flag;
        if (clearInterruptFlag) flag = false;
        handlers[index]();
        flag = saved;
    }
}

}  // namespace

// The table is conventional memory: read directly, without the checks of the memory calls.
FarPtr readVector(uint8_t vector) {
    const uint8_t* p = machine().memory.data() + vector * 4;
    return FarPtr{uint16_t(p[2] | p[3] << 8), uint16_t(p[0] | p[1] << 8)};
}

void writeVector(uint8_t vector, FarPtr entry) {
    pokeWord(FarPtr{0, uint16_t(vector * 4)}, entry.off);
    pokeWord(FarPtr{0, uint16_t(vector * 4 + 2)}, entry.seg);
}

void installBuiltinVectors(Machine&) {
    for (int v = 0; v < 256; ++v) writeVector(uint8_t(v), builtinEntry(uint8_t(v)));
}

void deliverInterrupts() {
    Machine& m = machine();
    KeyboardState& k = m.core.keyboard;
    if (k.inHandler) return;
    keyboardLoadLatch();
    if (!m.core.interruptsEnabled || !k.irqRequested || k.irqInService || (k.irqMask & 0x02))
        return;
    k.irqRequested = false;
    k.irqInService = true;
    k.lastDelivery = m.core.clock.now;
    ++m.core.clock.wakeSerial;
    struct InHandler {
        KeyboardState& k;
        bool& flag;
        explicit InHandler(KeyboardState& ks, bool& f) : k(ks), flag(f) {
            k.inHandler = true;
            flag = false;
        }
        ~InHandler() {
            k.inHandler = false;
            flag = true;
        }
    } guard(k, m.core.interruptsEnabled);
    Regs r;
    dispatch(readVector(0x09), r, true);
}

void endOfInterrupt() {
    machine().core.keyboard.irqInService = false;
    deliverInterrupts();
}

}  // namespace detail

void int86(uint8_t vector, Regs& r) {
    detail::callPoint(detail::ServiceCost);
    detail::ClockState& c = detail::machine().core.clock;
    if (c.serviceDepth == 0) c.serviceSerial = c.callSerial;
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(c.serviceDepth);
    detail::dispatch(detail::readVector(vector), r, true);
}

FarPtr handlerEntry(InterruptHandler handler) {
    auto& handlers = detail::machine().core.programHandlers;
    size_t i = 0;
    while (i < handlers.size() && handlers[i] != handler) ++i;
    if (i == handlers.size()) {
        if (i + 1 >= 0x10000 / detail::ProgramEntryStride) return FarPtr{};
        handlers.push_back(handler);
        pokeByte(detail::programEntry(i), 0xCF);
    }
    return detail::programEntry(i);
}

FarPtr getVector(uint8_t vector) {
    detail::callPoint(detail::ServiceCost);
    return detail::readVector(vector);
}

void setVector(uint8_t vector, FarPtr entry) {
    detail::callPoint(detail::ServiceCost);
    detail::writeVector(vector, entry);
}

void disableInterrupts() {
    detail::machine().core.interruptsEnabled = false;
}

void enableInterrupts() {
    detail::machine().core.interruptsEnabled = true;
    detail::deliverInterrupts();
}

void halt() {
    using namespace detail;
    Machine& m = machine();
    // An interrupt delivered at this call itself ends the halt, as one taken just before HLT.
    uint64_t wake = m.core.clock.wakeSerial;
    callPoint(ServiceCost);
    if (m.core.clock.wakeSerial != wake) return;
    waitFrameOrInterrupt();
    // Nothing but time could have ended this wait, for a whole frame: the program idles.
    if (m.core.clock.wakeSerial == wake && keyboardIdle() &&
        m.core.clock.now - m.core.keyboard.lastDelivery >= framePeriod())
        noteIdle();
}

}  // namespace pc
