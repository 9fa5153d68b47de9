// Buffered byte streams over DOS handles. Every refill and flush is one INT 21h call through
// int86, so a program reading a file byte by byte still passes a call point per buffer.
#include <algorithm>
#include <cstring>

#include "dos/dos_state.h"
#include "pc/files.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "runtime/runtime.h"

namespace pc {

namespace detail {

void passDosName(Regs& r, const char* name) {
    uint8_t* buffer = farPtr(DosDataSegment, DosNameBufferOffset);
    const size_t n = std::min<size_t>(std::strlen(name), 127);
    std::memcpy(buffer, name, n);
    buffer[n] = 0;
    r.ds = DosDataSegment;
    r.dx = DosNameBufferOffset;
}

uint32_t readThroughDos(uint16_t handle, uint8_t* dst, uint32_t n) {
    n = std::min<uint32_t>(n, DosTransferSize);
    Regs r;
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = uint16_t(n);
    r.ds = DosDataSegment;
    r.dx = DosTransferOffset;
    int86(0x21, r);
    if (r.carry()) return 0;
    const uint32_t got = std::min<uint32_t>(r.ax, n);
    std::memcpy(dst, farPtr(DosDataSegment, DosTransferOffset), got);
    return got;
}

}  // namespace detail

namespace {

using detail::DosDataSegment;
using detail::DosTransferOffset;
using detail::DosTransferSize;

// Hands `n` buffered bytes to DOS; true when all of them were written.
bool flushBuffer(uint16_t handle, const uint8_t* bytes, uint32_t n) {
    if (n == 0) return true;
    std::memcpy(farPtr(DosDataSegment, DosTransferOffset), bytes, n);
    Regs r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = uint16_t(n);
    r.ds = DosDataSegment;
    r.dx = DosTransferOffset;
    int86(0x21, r);
    return !r.carry() && r.ax == n;
}

}  // namespace

FileStream::~FileStream() {
    close();
}

bool FileStream::open(const char* dosName, const char* mode) {
    close();
    const bool write = mode != nullptr && mode[0] == 'w';
    Regs r;
    r.ax = write ? 0x3C00 : 0x3D00;
    detail::passDosName(r, dosName);
    int86(0x21, r);
    if (r.carry()) return false;
    handle_ = r.ax;
    writing_ = write;
    failed_ = false;
    pos_ = len_ = 0;
    return true;
}

bool FileStream::fill() {
    pos_ = len_ = 0;
    if (handle_ == 0 || writing_) return false;
    static_assert(sizeof buffer_ <= DosTransferSize);
    len_ = detail::readThroughDos(handle_, buffer_, sizeof buffer_);
    return len_ > 0;
}

int FileStream::getByte() {
    if (pos_ == len_ && !fill()) return -1;
    return buffer_[pos_++];
}

uint32_t FileStream::read(void* dst, uint32_t n) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint32_t done = 0;
    while (done < n) {
        if (pos_ == len_ && !fill()) break;
        const uint32_t take = std::min(n - done, len_ - pos_);
        std::memcpy(out + done, buffer_ + pos_, take);
        pos_ += take;
        done += take;
    }
    return done;
}

// Writing: buffer_[0, len_) holds bytes not yet handed to DOS.
uint32_t FileStream::write(const void* src, uint32_t n) {
    if (handle_ == 0 || !writing_) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint32_t done = 0;
    while (done < n) {
        if (len_ == sizeof buffer_) {
            const bool ok = flushBuffer(handle_, buffer_, len_);
            len_ = 0;
            if (!ok) {
                failed_ = true;
                return done;
            }
        }
        const uint32_t take = std::min(n - done, uint32_t(sizeof buffer_) - len_);
        std::memcpy(buffer_ + len_, in + done, take);
        len_ += take;
        done += take;
    }
    return done;
}

bool FileStream::close() {
    if (handle_ == 0) return true;
    bool ok = !failed_;
    if (writing_ && !flushBuffer(handle_, buffer_, len_)) ok = false;
    Regs r;
    r.ax = 0x3E00;
    r.bx = handle_;
    int86(0x21, r);
    if (r.carry()) ok = false;
    handle_ = 0;
    writing_ = false;
    failed_ = false;
    pos_ = len_ = 0;
    return ok;
}

}  // namespace pc
