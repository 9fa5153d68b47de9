// Stand-ins for calls of the core and host units that DOS needs, until those units are in.
// Every definition here is weak: the real one replaces it at link time.
#include "machine.h"
#include "pc/console.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace pc::detail {

__attribute__((weak)) bool takeBreakFlag() {
    return false;
}

}  // namespace pc::detail

namespace pc {

__attribute__((weak)) void int86(uint8_t vector, Regs& r) {
    if (vector == 0x21) detail::dosInterrupt(r);
}

__attribute__((weak)) uint8_t* farPtr(FarPtr p) {
    return detail::machine().memory.data() + p.linear();
}

namespace con {
__attribute__((weak)) void write(std::string_view) {}
__attribute__((weak)) void writeLine(std::string_view) {}
}  // namespace con

}  // namespace pc
