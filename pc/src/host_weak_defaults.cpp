// Stand-ins for core and DOS calls the host side uses, until those units are in. Every
// definition here is weak: the real one replaces it at link time.
#include "pc/clock.h"

#include "machine.h"

namespace pc {

__attribute__((weak)) int64_t virtualNanos() {
    return 0;
}
__attribute__((weak)) uint64_t frameNumber() {
    return 0;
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
