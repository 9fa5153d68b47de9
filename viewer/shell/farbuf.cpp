#include "shell/farbuf.h"

#include "pc/interrupts.h"
#include "pc/memory.h"

FarBuffer::FarBuffer(uint32_t bytes) {
    if (bytes == 0 || bytes > 0xFFFF0) return;
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = uint16_t((bytes + 15) / 16);
    pc::int86(0x21, r);
    if (r.carry()) return;
    segment_ = r.ax;
    bytes_ = bytes;
}

FarBuffer::~FarBuffer() {
    if (segment_ == 0) return;
    pc::Regs r;
    r.ax = 0x4900;
    r.es = segment_;
    pc::int86(0x21, r);
}

uint8_t* FarBuffer::data() const {
    return pc::farPtr(segment_, 0);
}
