#include "io/dos_input.h"

#include <algorithm>
#include <cstring>

#include "base/farbuf.h"
#include "pc/interrupts.h"

namespace {

// Moves the handle's position (INT 21h 42h, AL = origin); gives the new position, or -1.
int64_t seek(uint16_t handle, uint8_t origin, uint32_t offset) {
    pc::Regs r;
    r.ax = uint16_t(0x4200 | origin);
    r.bx = handle;
    r.cx = uint16_t(offset >> 16);
    r.dx = uint16_t(offset);
    pc::int86(0x21, r);
    if (r.carry()) return -1;
    return int64_t(uint32_t(r.dx) << 16 | r.ax);
}

}  // namespace

bool DosInput::open(const char* name) {
    close();
    ProgramData& data = programData();
    const size_t length = std::strlen(name);
    if (length >= sizeof data.pathName) return false;
    std::memcpy(data.pathName, name, length + 1);
    const pc::FarPtr path = farPointerTo(data.pathName);
    pc::Regs r;
    r.ax = 0x3D00;
    r.ds = path.seg;
    r.dx = path.off;
    pc::int86(0x21, r);
    if (r.carry()) return false;
    handle_ = r.ax;
    const int64_t end = seek(handle_, 2, 0);
    size_ = end < 0 ? 0 : uint32_t(end);
    return true;
}

void DosInput::close() {
    if (handle_ == 0) return;
    pc::Regs r;
    r.ax = 0x3E00;
    r.bx = handle_;
    pc::int86(0x21, r);
    handle_ = 0;
    size_ = 0;
}

size_t DosInput::read(uint64_t at, uint8_t* dst, size_t n) {
    if (handle_ == 0 || at >= size_ || seek(handle_, 0, uint32_t(at)) < 0) return 0;
    ProgramData& data = programData();
    const pc::FarPtr chunk = farPointerTo(data.fileChunk);
    size_t done = 0;
    while (done < n) {
        pc::Regs r;
        r.ax = 0x3F00;
        r.bx = handle_;
        r.cx = uint16_t(std::min(n - done, sizeof data.fileChunk));
        r.ds = chunk.seg;
        r.dx = chunk.off;
        pc::int86(0x21, r);
        if (r.carry() || r.ax == 0) break;
        std::memcpy(dst + done, data.fileChunk, r.ax);
        done += r.ax;
    }
    return done;
}
