// Basic types of the virtual PC: real-mode far pointers and the register set of an interrupt call.
#pragma once

#include <cstdint>

namespace pc {

// A real-mode address. The linear address is seg * 16 + off; addresses above 1 MB wrap as on
// an 8086 (the A20 line is off).
struct FarPtr {
    uint16_t seg = 0;
    uint16_t off = 0;
    constexpr uint32_t linear() const { return ((uint32_t(seg) << 4) + off) & 0xFFFFFu; }
    constexpr FarPtr operator+(uint16_t n) const { return FarPtr{seg, uint16_t(off + n)}; }
    constexpr bool isNull() const { return seg == 0 && off == 0; }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

constexpr uint16_t CarryFlag = 0x0001;
constexpr uint16_t ZeroFlag = 0x0040;
constexpr uint16_t InterruptFlag = 0x0200;

// The registers an interrupt service takes and gives. Byte halves are read with al() and
// written with setAl(), so that a call reads like a register table:
//   Regs r; r.ax = 0x4F01; r.cx = mode; r.es = buf.seg; r.di = buf.off; int86(0x10, r);
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;

    constexpr uint8_t al() const { return uint8_t(ax); }
    constexpr uint8_t ah() const { return uint8_t(ax >> 8); }
    constexpr uint8_t bl() const { return uint8_t(bx); }
    constexpr uint8_t bh() const { return uint8_t(bx >> 8); }
    constexpr uint8_t cl() const { return uint8_t(cx); }
    constexpr uint8_t ch() const { return uint8_t(cx >> 8); }
    constexpr uint8_t dl() const { return uint8_t(dx); }
    constexpr uint8_t dh() const { return uint8_t(dx >> 8); }
    constexpr void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    constexpr void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    constexpr void setBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    constexpr void setBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    constexpr void setCl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    constexpr void setCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    constexpr void setDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
    constexpr void setDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }

    constexpr bool carry() const { return (flags & CarryFlag) != 0; }
    constexpr bool zero() const { return (flags & ZeroFlag) != 0; }
    constexpr void setCarry(bool on) { flags = uint16_t(on ? flags | CarryFlag : flags & ~CarryFlag); }
    constexpr void setZero(bool on) { flags = uint16_t(on ? flags | ZeroFlag : flags & ~ZeroFlag); }
};

}  // namespace pc
