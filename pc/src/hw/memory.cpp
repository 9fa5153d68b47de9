// The real-mode address space and the block moves that are call points.
#include "pc/memory.h"

#include <algorithm>
#include <cstring>

#include "machine.h"

namespace pc {

namespace {

using detail::machine;

// Bus time per byte: a VGA card on the ISA bus moves about 16 MB/s, plain memory far more.
constexpr int64_t VideoByteNanos = 62;
constexpr int64_t MemoryByteNanos = 8;
constexpr uint32_t VideoStart = 0xA0000;
constexpr uint32_t VideoEnd = 0xC0000;

constexpr uint32_t WindowStart = 0xA0000;
constexpr uint32_t WindowEnd = 0xB0000;

// Bytes addressable from linear address `at`, at most n (the array ends 64 KB past 1 MB).
uint32_t fit(uint32_t at, uint32_t n) {
    size_t size = machine().memory.size();
    if (at >= size) return 0;
    return uint32_t(std::min<size_t>(n, size - at));
}

int64_t busCost(uint32_t at, uint32_t n) {
    uint32_t end = at + n;
    uint32_t video = 0;
    if (end > VideoStart && at < VideoEnd)
        video = std::min(end, VideoEnd) - std::max(at, VideoStart);
    return int64_t(video) * VideoByteNanos + int64_t(n - video) * MemoryByteNanos;
}

enum class Access { Read, Write };

// Where the n bytes at linear `at` are kept, with the count of them that exist (bytes past the
// end of the address space or of the VESA frame do not). While VESA window A is a view, its
// bytes are the frame's; a range across the window's edge has them kept at A000:0000 first.
// Video memory about to be written is noted for the next mode set's clear.
uint8_t* locate(uint32_t at, uint32_t n, uint32_t& count, Access access = Access::Read) {
    detail::Machine& m = machine();
    if (uint64_t(at) + n <= VideoStart) {  // conventional memory, the BIOS data among it
        count = n;
        return m.memory.data() + at;
    }
    detail::VgaState& v = m.core.vga;
    if (detail::windowIsView(v) && at < WindowEnd && at + n > WindowStart) {
        if (at >= WindowStart && at + n <= WindowEnd) {
            const size_t frameAt = size_t(v.windowOffset) + (at - WindowStart);
            const size_t frameSize = v.vesaFrame.size();
            count = frameAt < frameSize ? uint32_t(std::min<size_t>(n, frameSize - frameAt)) : 0;
            if (access == Access::Write) detail::noteFrameWrite(frameAt, count);
            return count > 0 ? v.vesaFrame.data() + frameAt : nullptr;
        }
        detail::keepWindowBytes(m);
    }
    count = fit(at, n);
    if (access == Access::Write) detail::noteVideoWrite(at, count);
    return count > 0 ? m.memory.data() + at : nullptr;
}

}  // namespace

namespace detail {

uint8_t* hostBytes(uint32_t linear, uint32_t n) {
    if (n == 0) return machine().memory.data() + linear;
    uint32_t count = 0;
    uint8_t* p = locate(linear, n, count, Access::Write);
    return count == n ? p : nullptr;
}

}  // namespace detail

uint8_t* farPtr(FarPtr p) {
    const uint32_t at = p.linear();
    if (at >= WindowStart && at < WindowEnd) detail::keepWindowBytes(machine());
    detail::notePointerInto(at);
    return machine().memory.data() + at;
}

uint8_t peekByte(FarPtr p) {
    uint32_t count = 0;
    const uint8_t* q = locate(p.linear(), 1, count);
    return count > 0 ? *q : 0;
}

uint16_t peekWord(FarPtr p) {
    uint32_t count = 0;
    const uint8_t* q = locate(p.linear(), 2, count);
    if (count < 2) return uint16_t(peekByte(p) | peekByte(p + 1) << 8);
    return uint16_t(q[0] | q[1] << 8);
}

void pokeByte(FarPtr p, uint8_t v) {
    uint32_t count = 0;
    uint8_t* q = locate(p.linear(), 1, count, Access::Write);
    if (count > 0) *q = v;
}

void pokeWord(FarPtr p, uint16_t v) {
    uint32_t count = 0;
    uint8_t* q = locate(p.linear(), 2, count, Access::Write);
    if (count < 2) {
        pokeByte(p, uint8_t(v));
        pokeByte(p + 1, uint8_t(v >> 8));
        return;
    }
    q[0] = uint8_t(v);
    q[1] = uint8_t(v >> 8);
}

void farCopy(FarPtr dst, const void* src, uint32_t n) {
    uint32_t at = dst.linear();
    uint32_t count = 0;
    uint8_t* q = locate(at, n, count, Access::Write);
    if (count > 0) std::memcpy(q, src, count);
    detail::callPoint(busCost(at, n));
}

void farRead(void* dst, FarPtr src, uint32_t n) {
    uint32_t at = src.linear();
    uint32_t count = 0;
    const uint8_t* q = locate(at, n, count);
    if (count > 0) std::memcpy(dst, q, count);
    if (count < n) std::memset(static_cast<uint8_t*>(dst) + count, 0xFF, n - count);
    detail::callPoint(busCost(at, n));
}

void farMove(FarPtr dst, FarPtr src, uint32_t n) {
    uint32_t to = dst.linear();
    uint32_t from = src.linear();
    uint32_t toCount = 0, fromCount = 0;
    // Located twice: a range across the window's edge may move the window's bytes.
    locate(to, n, toCount);
    const uint8_t* r = locate(from, n, fromCount);
    uint8_t* q = locate(to, n, toCount, Access::Write);
    uint32_t count = std::min(toCount, fromCount);
    if (count > 0) std::memmove(q, r, count);
    detail::callPoint(busCost(to, n) + busCost(from, n));
}

void farFill(FarPtr dst, uint8_t value, uint32_t n) {
    uint32_t at = dst.linear();
    uint32_t count = 0;
    uint8_t* q = locate(at, n, count, Access::Write);
    if (count > 0) std::memset(q, value, count);
    detail::callPoint(busCost(at, n));
}

void farFillWords(FarPtr dst, uint16_t value, uint32_t count) {
    uint32_t at = dst.linear();
    uint32_t bytes = 0;
    uint8_t* q = locate(at, count * 2, bytes, Access::Write);
    bytes &= ~1u;
    if (bytes > 0) {
        // The first word, then copies of what is filled so far, doubling: a few block copies
        // instead of a store a byte.
        q[0] = uint8_t(value);
        q[1] = uint8_t(value >> 8);
        for (uint32_t done = 2; done < bytes;) {
            const uint32_t n = std::min(done, bytes - done);
            std::memcpy(q + done, q, n);
            done += n;
        }
    }
    detail::callPoint(busCost(at, count * 2));
}

}  // namespace pc
