// VGA and VESA modes, banked access to the VESA frame, the palette, and the choice of the
// smallest mode that holds a picture.
#include "graphics/modes.h"

#include <cstring>

#include "base/farbuf.h"
#include "base/settings.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

uint16_t vgaPresent = 1;
uint16_t windowGranularity = 0;
uint16_t currentBank = 0;
uint16_t modeWidth = 320;
uint16_t modeHeight = 200;
uint8_t paletteBuffer[768];

namespace {

// The block starts zeroed, without the "VBE2" request, so the BIOS fills 256 bytes at most.
uint16_t vesaInfoCall(uint16_t function, uint16_t mode) {
    uint8_t* info = programData().vesaInfo;
    std::memset(info, 0, sizeof programData().vesaInfo);
    pc::FarPtr at = farPointerTo(info);
    pc::Regs r;
    r.ax = function;
    r.cx = mode;
    r.es = at.seg;
    r.di = at.off;
    pc::int86(0x10, r);
    return r.ax;
}

void setWindowA(uint16_t position) {
    pc::Regs r;
    r.ax = 0x4F05;
    r.bx = 0x0000;
    r.dx = position;
    pc::int86(0x10, r);
}

struct PictureMode {
    uint16_t width, height, mode;
};
constexpr PictureMode PictureModes[] = {
    {320, 200, 0x13}, {640, 480, 0x101}, {800, 600, 0x103}, {1024, 768, 0x105}, {1280, 1024, 0x107},
};

}  // namespace

// The display combination service (INT 10h AX=1A00h) is a VGA's: it answers AL = 1Ah there,
// and an EGA's BIOS leaves AL as it was.
uint16_t detectVga() {
    pc::Regs r;
    r.ax = 0x1A00;
    pc::int86(0x10, r);
    return r.al() == 0x1A ? 1 : 0;
}

uint16_t detectVesa() {
    if (vesaInfoCall(0x4F00, 0) != 0x004F) return 0;
    return std::memcmp(programData().vesaInfo, "VESA", 4) == 0 ? 1 : 0;
}

uint16_t queryVesaMode(uint16_t mode) {
    if (viewerSettings.vesaPresent == 0) return 1;
    if (vesaInfoCall(0x4F01, mode) != 0x004F) return 1;
    const uint8_t* info = programData().vesaInfo;
    if ((info[0] & 0x01) == 0) return 1;
    uint16_t granularity = uint16_t(info[4] | info[5] << 8);
    // A granularity of 0 could never move the window (and would divide by zero in bankOf).
    if (granularity == 0) return 1;
    windowGranularity = granularity;
    return 0;
}

void setVesaMode(uint16_t mode) {
    pc::Regs r;
    r.ax = 0x4F02;
    r.bx = mode;
    pc::int86(0x10, r);
    setWindowA(0);
    currentBank = 0;
}

void setVgaMode(uint8_t mode) {
    pc::Regs r;
    r.ax = mode;
    pc::int86(0x10, r);
}

uint16_t bankOf(uint32_t linearOffset) {
    if (windowGranularity == 0) return 0;
    return uint16_t(linearOffset / (uint32_t(windowGranularity) * 1024));
}

void setBank(uint16_t bank) {
    if (bank == currentBank) return;
    currentBank = bank;
    setWindowA(bank);
}

namespace {

// Runs op(at, done, count) on the pieces of the n bytes from linear offset `linear` of the
// VESA frame, each where window A shows it, moving the window wherever the run crosses its
// end; nothing without a granularity.
template <typename Op>
void throughWindow(uint32_t linear, uint32_t n, Op op) {
    const uint32_t granularity = uint32_t(windowGranularity) * 1024u;
    if (granularity == 0) return;
    uint32_t done = 0;
    while (done != n) {
        setBank(bankOf(linear));
        uint32_t offset = linear - uint32_t(currentBank) * granularity;
        if (offset >= 0x10000u) return;  // a granularity the window cannot reach
        uint32_t room = 0x10000u - offset;
        uint32_t count = n - done < room ? n - done : room;
        op(pc::FarPtr{pc::GraphicsSegment, uint16_t(offset)}, done, count);
        linear += count;
        done += count;
    }
}

}  // namespace

void copyToVesaFrame(uint32_t linear, const uint8_t* src, uint32_t n) {
    throughWindow(linear, n, [src](pc::FarPtr at, uint32_t done, uint32_t count) {
        pc::farCopy(at, src + done, count);
    });
}

void fillVesaFrame(uint32_t linear, uint8_t value, uint32_t n) {
    throughWindow(linear, n, [value](pc::FarPtr at, uint32_t, uint32_t count) {
        pc::farFill(at, value, count);
    });
}

void setPaletteEntries(const uint8_t* palette, uint16_t first, uint16_t count) {
    if (first >= 256 || count == 0) return;
    if (count > 256 - first) count = uint16_t(256 - first);
    // All of the palette, through a local array: a loop of a fixed count is vectorised.
    uint8_t sixBits[768];
    for (int i = 0; i < 768; ++i) sixBits[i] = uint8_t(palette[i] >> 2);
    uint8_t* block = programData().dacBlock;
    std::memcpy(block, sixBits + first * 3, size_t(count) * 3);
    const pc::FarPtr at = farPointerTo(block);
    pc::Regs r;
    r.ax = 0x1012;
    r.bx = first;
    r.cx = count;
    r.es = at.seg;
    r.dx = at.off;
    pc::int86(0x10, r);
}

void setPalette256(const uint8_t* palette) {
    setPaletteEntries(palette, 0, 256);
}

uint16_t textRowsShown() {
    pc::Regs r;
    r.ax = 0x1130;
    r.bx = 0x0000;
    pc::int86(0x10, r);
    return uint16_t(r.dl() + 1);
}

uint16_t pictureModeFor(uint16_t width, uint16_t height) {
    for (const PictureMode& m : PictureModes) {
        if (width > m.width || height > m.height) continue;
        if (m.mode == 0x13 && vgaPresent == 0) continue;
        if (m.mode != 0x13 && queryVesaMode(m.mode) != 0) continue;
        return m.mode;
    }
    return 0;
}

void setPictureMode(uint16_t mode) {
    for (const PictureMode& m : PictureModes) {
        if (m.mode != mode) continue;
        if (mode == 0x13) {
            setVgaMode(0x13);
        } else {
            setVesaMode(mode);
        }
        modeWidth = m.width;
        modeHeight = m.height;
    }
}

uint16_t choosePictureMode(uint16_t width, uint16_t height) {
    const uint16_t mode = pictureModeFor(width, height);
    if (mode == 0) return 1;
    setPictureMode(mode);
    return 0;
}
