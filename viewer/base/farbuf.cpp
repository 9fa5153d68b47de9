#include "base/farbuf.h"

#include "pc/interrupts.h"
#include "pc/memory.h"

static_assert(sizeof(ProgramData) <= pc::ProgramDataBytes);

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

ProgramData& programData() {
    return *reinterpret_cast<ProgramData*>(pc::farPtr(pc::ProgramDataSegment, 0));
}

pc::FarPtr farPointerTo(const void* field) {
    const uint8_t* base = pc::farPtr(pc::ProgramDataSegment, 0);
    return pc::FarPtr{pc::ProgramDataSegment, uint16_t(static_cast<const uint8_t*>(field) - base)};
}
