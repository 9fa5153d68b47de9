// The VESA BIOS Extensions (INT 10h AH=4Fh) of the emulated adapter, VBE 2.0 with window A
// at A000:0000 over a linear frame.
//
//   4F00h  controller information (a "VBE2" buffer gets the 2.0 fields)
//   4F01h  mode information
//   4F02h  set mode (bit 15 of BX: keep video memory; bit 14, the linear frame, is refused)
//   4F03h  current mode
//   4F05h  window control: BH=0 move window A to DX granules, BH=1 read its position
//
// The modes offered are those of --vesa-modes among 100h-107h, all 256 colours.
#include <algorithm>
#include <cstring>

#include "bios/bios_data.h"
#include "bios/video_bios.h"
#include "machine.h"
#include "pc/host/rom_fonts.h"
#include "pc/memory.h"

namespace pc::detail {

namespace {

VgaState& vga() {
    return machine().core.vga;
}

struct VesaModeInfo {
    uint16_t number, width, height;
};
constexpr VesaModeInfo VesaModeTable[] = {
    {0x100, 640, 400},  {0x101, 640, 480},   {0x103, 800, 600},
    {0x105, 1024, 768}, {0x107, 1280, 1024},
};

const VesaModeInfo* knownVesaMode(uint16_t number) {
    for (const VesaModeInfo& m : VesaModeTable)
        if (m.number == number) return &m;
    return nullptr;
}

bool vesaAvailable() {
    const Options& o = machine().options;
    return o.video == VideoCard::Vesa && !o.vesaModes.empty();
}

const VesaModeInfo* offeredVesaMode(uint16_t number) {
    if (!vesaAvailable()) return nullptr;
    const auto& list = machine().options.vesaModes;
    if (std::find(list.begin(), list.end(), number) == list.end()) return nullptr;
    return knownVesaMode(number);
}

// Video memory: a power of two that holds the largest offered mode, at least 256 KB.
uint32_t videoMemoryBytes() {
    uint32_t largest = 0;
    if (vesaAvailable())
        for (uint16_t n : machine().options.vesaModes)
            if (const VesaModeInfo* m = knownVesaMode(n))
                largest = std::max<uint32_t>(largest, uint32_t(m->width) * m->height);
    uint32_t bytes = 256 * 1024;
    while (bytes < largest) bytes *= 2;
    return bytes;
}

uint32_t granularityBytes() {
    uint32_t kb = machine().options.vesaGranularityKb;
    return (kb == 0 ? 64 : kb) * 1024u;
}

// Video ROM: signature, the strings and the mode list that 4F00h points to.
constexpr uint16_t OemStringOff = 0x0100;
constexpr uint16_t VendorOff = 0x0140;
constexpr uint16_t ProductOff = 0x0160;
constexpr uint16_t RevisionOff = 0x0180;
constexpr uint16_t ModeListOff = 0x0200;
constexpr uint16_t WindowFunctionOff = 0x0300;

void putRomString(uint16_t off, const char* s) {
    std::memcpy(farPtr(VideoRomSegment, off), s, std::strlen(s) + 1);
}

}  // namespace

void initVideoRom() {
    pokeByte(FarPtr{VideoRomSegment, 0}, 0x55);
    pokeByte(FarPtr{VideoRomSegment, 1}, 0xAA);
    pokeByte(FarPtr{VideoRomSegment, 2}, 0x40);  // 32 KB
    std::memcpy(farPtr(VideoRomSegment, Font8x16Off), RomFont8x16, sizeof RomFont8x16);
    std::memcpy(farPtr(VideoRomSegment, Font8x8Off), RomFont8x8, sizeof RomFont8x8);
    std::memcpy(farPtr(VideoRomSegment, Font8x14Off), RomFont8x14, sizeof RomFont8x14);
    putRomString(OemStringOff, "Stand-in VGA BIOS");
    putRomString(VendorOff, "Pack Machine");
    putRomString(ProductOff, "Stand-in SVGA");
    putRomString(RevisionOff, "1.0");
    uint16_t off = ModeListOff;
    if (vesaAvailable())
        for (uint16_t n : machine().options.vesaModes)
            if (knownVesaMode(n) != nullptr && off < WindowFunctionOff - 2) {
                pokeWord(FarPtr{VideoRomSegment, off}, n);
                off = uint16_t(off + 2);
            }
    pokeWord(FarPtr{VideoRomSegment, off}, 0xFFFF);
    pokeByte(FarPtr{VideoRomSegment, WindowFunctionOff}, 0xCB);  // RETF
}

namespace {

void vesaControllerInfo(Regs& r) {
    uint8_t* p = farPtr(r.es, r.di);
    bool vbe2 = std::memcmp(p, "VBE2", 4) == 0;
    std::memset(p, 0, vbe2 ? 512 : 256);
    std::memcpy(p, "VESA", 4);
    auto put16 = [p](int at, uint16_t v) {
        p[at] = uint8_t(v);
        p[at + 1] = uint8_t(v >> 8);
    };
    auto putFar = [&put16](int at, uint16_t off) {
        put16(at, off);
        put16(at + 2, VideoRomSegment);
    };
    put16(0x04, 0x0200);
    putFar(0x06, OemStringOff);
    putFar(0x0E, ModeListOff);
    put16(0x12, uint16_t(videoMemoryBytes() / 0x10000));
    if (vbe2) {
        put16(0x14, 0x0100);
        putFar(0x16, VendorOff);
        putFar(0x1A, ProductOff);
        putFar(0x1E, RevisionOff);
    }
    r.ax = 0x004F;
}

void vesaModeInfo(Regs& r) {
    const VesaModeInfo* m = offeredVesaMode(r.cx & 0x01FF);
    if (m == nullptr) {
        r.ax = 0x014F;
        return;
    }
    uint8_t* p = farPtr(r.es, r.di);
    std::memset(p, 0, 256);
    auto put16 = [p](int at, uint16_t v) {
        p[at] = uint8_t(v);
        p[at + 1] = uint8_t(v >> 8);
    };
    uint32_t frame = uint32_t(m->width) * m->height;
    put16(0x00, 0x001B);  // supported, information present, colour, graphics
    p[0x02] = 0x07;       // window A exists, readable, writable
    p[0x03] = 0x00;
    put16(0x04, uint16_t(granularityBytes() / 1024));
    put16(0x06, 64);
    put16(0x08, GraphicsSegment);
    put16(0x0A, 0);
    put16(0x0C, WindowFunctionOff);
    put16(0x0E, VideoRomSegment);
    put16(0x10, m->width);
    put16(0x12, m->width);
    put16(0x14, m->height);
    p[0x16] = 8;
    p[0x17] = 16;
    p[0x18] = 1;
    p[0x19] = 8;
    p[0x1A] = 1;
    p[0x1B] = 4;  // packed pixel
    p[0x1C] = 0;
    p[0x1D] = uint8_t(std::max<uint32_t>(1, videoMemoryBytes() / frame) - 1);
    p[0x1E] = 1;
    r.ax = 0x004F;
}

void setVesaMode(Regs& r) {
    uint16_t number = r.bx & 0x3FFF;
    bool clear = (r.bx & 0x8000) == 0;
    if (number < 0x100) {
        r.ax = setBiosMode(uint8_t(number), clear) ? 0x004F : 0x014F;
        return;
    }
    const VesaModeInfo* m = offeredVesaMode(number);
    if (m == nullptr || (r.bx & 0x4000)) {
        r.ax = 0x014F;
        return;
    }
    VgaState& v = vga();
    syncVesaWindow(machine());
    // The frame of a VESA mode set after another kind of mode starts cleared, whatever bit 15
    // says: what a text or 13h mode did in video memory is not modelled in it.
    if (clear || v.vesaMode == 0) {
        v.vesaFrame.resize(videoMemoryBytes());
        clearVesaFrame();
    }
    v.vesaMode = number;
    v.biosMode = 0xFF;
    v.width = m->width;
    v.height = m->height;
    set256ColourPalettes(v);
    v.windowOffset = 0;
    v.frameRewritten = true;
    if (v.windowPointerTaken)
        std::memcpy(machine().memory.data() + 0xA0000, v.vesaFrame.data(), 0x10000);
    setBda8(0x0049, 0xFF);
    setFrameRate(true);
    r.ax = 0x004F;
}

void vesaWindow(Regs& r) {
    VgaState& v = vga();
    if (v.vesaMode == 0) {
        r.ax = 0x034F;
        return;
    }
    if (r.bl() != 0) {
        r.ax = 0x014F;
        return;
    }
    uint32_t unit = granularityBytes();
    if (r.bh() == 1) {
        r.dx = uint16_t(v.windowOffset / unit);
        r.ax = 0x004F;
        return;
    }
    if (r.bh() != 0) {
        r.ax = 0x014F;
        return;
    }
    uint64_t offset = uint64_t(r.dx) * unit;
    if (offset >= v.vesaFrame.size()) {
        r.ax = 0x014F;
        return;
    }
    moveVesaWindow(uint32_t(offset));
    r.ax = 0x004F;
}

}  // namespace

void vesaService(Regs& r) {
    if (!vesaAvailable()) return;  // no VBE: AX stays as it was
    switch (r.al()) {
        case 0x00:
            vesaControllerInfo(r);
            return;
        case 0x01:
            vesaModeInfo(r);
            return;
        case 0x02:
            setVesaMode(r);
            return;
        case 0x03:
            r.bx = vga().vesaMode != 0 ? vga().vesaMode : vga().biosMode;
            r.ax = 0x004F;
            return;
        case 0x05:
            vesaWindow(r);
            return;
        default:
            r.ax = 0x014F;
            return;
    }
}

}  // namespace pc::detail
