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

}  // namespace

uint8_t* farPtr(FarPtr p) {
    return machine().memory.data() + p.linear();
}

uint8_t peekByte(FarPtr p) {
    return *farPtr(p);
}

uint16_t peekWord(FarPtr p) {
    const uint8_t* q = farPtr(p);
    return uint16_t(q[0] | q[1] << 8);
}

void pokeByte(FarPtr p, uint8_t v) {
    *farPtr(p) = v;
}

void pokeWord(FarPtr p, uint16_t v) {
    uint8_t* q = farPtr(p);
    q[0] = uint8_t(v);
    q[1] = uint8_t(v >> 8);
}

void farCopy(FarPtr dst, const void* src, uint32_t n) {
    uint32_t at = dst.linear();
    uint32_t count = fit(at, n);
    if (count > 0) std::memcpy(farPtr(dst), src, count);
    detail::callPoint(busCost(at, n));
}

void farRead(void* dst, FarPtr src, uint32_t n) {
    uint32_t at = src.linear();
    uint32_t count = fit(at, n);
    if (count > 0) std::memcpy(dst, farPtr(src), count);
    if (count < n) std::memset(static_cast<uint8_t*>(dst) + count, 0xFF, n - count);
    detail::callPoint(busCost(at, n));
}

void farMove(FarPtr dst, FarPtr src, uint32_t n) {
    uint32_t to = dst.linear();
    uint32_t from = src.linear();
    uint32_t count = std::min(fit(to, n), fit(from, n));
    if (count > 0) std::memmove(farPtr(dst), farPtr(src), count);
    detail::callPoint(busCost(to, n) + busCost(from, n));
}

void farFill(FarPtr dst, uint8_t value, uint32_t n) {
    uint32_t at = dst.linear();
    uint32_t count = fit(at, n);
    if (count > 0) std::memset(farPtr(dst), value, count);
    detail::callPoint(busCost(at, n));
}

void farFillWords(FarPtr dst, uint16_t value, uint32_t count) {
    uint32_t at = dst.linear();
    uint32_t bytes = fit(at, count * 2) & ~1u;
    uint8_t* q = farPtr(dst);
    for (uint32_t i = 0; i < bytes; i += 2) {
        q[i] = uint8_t(value);
        q[i + 1] = uint8_t(value >> 8);
    }
    detail::callPoint(busCost(at, count * 2));
}

}  // namespace pc
