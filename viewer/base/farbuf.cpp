#include "base/farbuf.h"

#include "pc/interrupts.h"
#include "pc/memory.h"

uint16_t allocateDosBlock(uint16_t paragraphs) {
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = paragraphs;
    pc::int86(0x21, r);
    return r.carry() ? 0 : r.ax;
}

void freeDosBlock(uint16_t segment) {
    if (segment == 0) return;
    pc::Regs r;
    r.ax = 0x4900;
    r.es = segment;
    pc::int86(0x21, r);
}

FarBuffer::FarBuffer(uint32_t bytes) {
    if (bytes == 0 || bytes > 0xFFFF0) return;
    segment_ = allocateDosBlock(uint16_t((bytes + 15) / 16));
    if (segment_ != 0) bytes_ = bytes;
}

uint8_t* FarBuffer::data() const {
    return pc::farPtr(segment_, 0);
}
