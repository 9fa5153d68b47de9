// Stand-ins for calls into DOS and the host side until their own definitions are linked in;
// the real ones replace these.
#include <cstdio>

#include "machine.h"
#include "pc/files.h"
#include "pc/interrupts.h"
#include "pc/program.h"
#include "pc/testing.h"
#include "rom_fonts.h"

namespace pc::detail {

__attribute__((weak)) extern const uint8_t romFont8x16[256 * 16] = {};
__attribute__((weak)) extern const uint8_t romFont8x8[256 * 8] = {};

__attribute__((weak)) void onRetrace() {}
__attribute__((weak)) void runScript() {}
__attribute__((weak)) void noteIdle() {}
__attribute__((weak)) void resetDos(Machine&) {}
__attribute__((weak)) void resetHost(Machine&) {}
__attribute__((weak)) void dosCloseAll() {}

__attribute__((weak)) void dosInterrupt(Regs& r) {
    switch (r.ah()) {
        case 0x25:
            setVector(r.al(), FarPtr{r.ds, r.dx});
            return;
        case 0x35: {
            FarPtr v = getVector(r.al());
            r.es = v.seg;
            r.bx = v.off;
            return;
        }
        default:
            r.setCarry(true);
            return;
    }
}

}  // namespace pc::detail

namespace pc {

__attribute__((weak)) void exitProgram(int code) {
    throw testing::ProgramExit{code};
}

__attribute__((weak)) int run(int, char**, const ProgramInfo& info, ProgramMain) {
    std::fprintf(stderr, "%s: the program entry is not built yet\n", info.name);
    return 1;
}

__attribute__((weak)) FileStream::~FileStream() {}
__attribute__((weak)) bool FileStream::open(const char*, const char*) {
    return false;
}
__attribute__((weak)) int FileStream::getByte() {
    return -1;
}
__attribute__((weak)) uint32_t FileStream::read(void*, uint32_t) {
    return 0;
}
__attribute__((weak)) uint32_t FileStream::write(const void*, uint32_t) {
    return 0;
}
__attribute__((weak)) void FileStream::close() {}

}  // namespace pc
