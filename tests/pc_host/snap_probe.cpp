// A tiny program of the suite, run as a subprocess: sets mode 13h, writes a frame and the DAC,
// then waits for a key (exit 7 when one comes). With the argument "spin" it never waits for a
// key and only lets time pass.
#include <cstring>

#include "pc/host/clock.h"
#include "pc/pc.h"

namespace {

int probeMain(int argc, char** argv) {
    pc::Regs r;
    r.ax = 0x0013;
    pc::int86(0x10, r);
    uint8_t* frame = pc::farPtr(pc::GraphicsSegment, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) frame[y * 320 + x] = uint8_t(x / 20 + (y / 25) * 16);
    pc::outPort(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
        pc::outPort(0x3C9, uint8_t(i & 63));
        pc::outPort(0x3C9, uint8_t((i >> 2) & 63));
        pc::outPort(0x3C9, uint8_t(63 - (i & 63)));
    }
    if (argc > 1 && std::strcmp(argv[1], "spin") == 0) {
        for (;;) pc::delayMilliseconds(100);
    }
    pc::Regs k;
    k.ax = 0x0000;
    pc::int86(0x16, k);
    return 7;
}

}  // namespace

int main(int argc, char** argv) {
    const pc::ProgramInfo info{"snapprobe", "SNAPROBE.EXE", "usage: snapprobe [spin]\n"};
    return pc::run(argc, argv, info, probeMain);
}
