// Stand-ins for core and DOS calls the host side uses, until those units are in. Every
// definition here is weak: the real one replaces it at link time.
#include <cstring>

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

#include "machine.h"

namespace pc {

__attribute__((weak)) int64_t virtualNanos() {
    return 0;
}
__attribute__((weak)) uint64_t frameNumber() {
    return 0;
}

// Input status toggles its retrace bit, so that retrace waits end.
__attribute__((weak)) uint8_t inPort(uint16_t port) {
    static uint8_t status = 0;
    if (port != 0x3DA) return 0;
    status ^= 0x09;
    return status;
}
__attribute__((weak)) void outPort(uint16_t, uint8_t) {}
__attribute__((weak)) void outPortWord(uint16_t, uint16_t) {}
__attribute__((weak)) void disableInterrupts() {}
__attribute__((weak)) void enableInterrupts() {}
__attribute__((weak)) void halt() {}
__attribute__((weak)) void delayMilliseconds(uint32_t) {}
__attribute__((weak)) void farCopy(FarPtr dst, const void* src, uint32_t n) {
    if (n != 0) std::memcpy(farPtr(dst), src, n);
}
__attribute__((weak)) void farRead(void* dst, FarPtr src, uint32_t n) {
    if (n != 0) std::memcpy(dst, farPtr(src), n);
}
__attribute__((weak)) void farFillWords(FarPtr dst, uint16_t value, uint32_t count) {
    uint8_t* p = farPtr(dst);
    for (uint32_t i = 0; i < count; ++i) {
        p[2 * i] = uint8_t(value);
        p[2 * i + 1] = uint8_t(value >> 8);
    }
}

namespace detail {

__attribute__((weak)) Machine& machine() {
    static Machine m;
    return m;
}

__attribute__((weak)) void resetMachine(const Options& options, const std::string& programName,
                                        const std::string& dosName, const std::string& startDir,
                                        const std::string& homeDir) {
    Machine& m = machine();
    m.options = options;
    m.programName = programName;
    m.dosName = dosName;
    m.startDir = startDir;
    m.homeDir = homeDir;
    m.memory.assign(0x110000, 0);
    m.core = CoreState{};
    m.core.vga.crtc[0x09] = 0x0F;
    resetHost(m);
}

__attribute__((weak)) void keyboardReceive(uint8_t) {}
__attribute__((weak)) void syncVesaWindow(Machine&) {}
__attribute__((weak)) void dosCloseAll() {}

}  // namespace detail
}  // namespace pc
