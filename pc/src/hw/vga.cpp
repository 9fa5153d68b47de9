// The VGA's registers as ports, and the VESA window over the linear frame.
//
//   3C0h/3C1h  attribute controller: index and data on one flip-flop (reset by reading 3DAh)
//   3C4h/3C5h  sequencer index / data
//   3C7h/3C8h  DAC read / write index; 3C9h DAC data, three 6-bit components per entry
//   3CCh       miscellaneous output (read)
//   3D4h/3D5h  CRT controller index / data
//   3DAh       input status 1: bit 3 vertical retrace, bit 0 blanking
#include <algorithm>
#include <cstring>

#include "machine.h"
#include "pc/memory.h"

namespace pc::detail {

namespace {

VgaState& vga() {
    return machine().core.vga;
}

constexpr uint32_t WindowStart = 0xA0000;
constexpr uint32_t WindowBytes = 0x10000;
// Window positions a change check compares one by one; past this many it compares the frame.
constexpr size_t MaxWindowTrail = 32;

}  // namespace

uint8_t vgaRead(uint16_t port) {
    VgaState& v = vga();
    switch (port) {
        case 0x3C0:
            return v.attributeIndex;
        case 0x3C1:
            if (v.attributeIndex < 16) return v.attributePalette[v.attributeIndex];
            if (v.attributeIndex == 0x10) return v.attributeModeControl;
            return 0;
        case 0x3C4:
            return v.sequencerIndex;
        case 0x3C5:
            return v.sequencer[v.sequencerIndex & 7];
        case 0x3C7:
            return v.dacReading ? 0x00 : 0x03;
        case 0x3C8:
            return v.dacWriteIndex;
        case 0x3C9: {
            uint8_t value = v.dac[v.dacReadIndex][v.dacReadComponent];
            if (++v.dacReadComponent == 3) {
                v.dacReadComponent = 0;
                ++v.dacReadIndex;
            }
            return value;
        }
        case 0x3CC:
            return 0x67;  // miscellaneous output: colour, 28 MHz clock
        case 0x3D4:
            return v.crtcIndex;
        case 0x3D5:
            return v.crtcIndex < sizeof v.crtc ? v.crtc[v.crtcIndex] : 0x00;
        case 0x3DA: {
            v.attributeFlipFlop = false;
            uint8_t s = 0;
            if (inVerticalRetrace()) s |= 0x08;
            if (inVerticalBlank()) s |= 0x01;
            return s;
        }
        default:
            return 0xFF;
    }
}

void vgaWrite(uint16_t port, uint8_t value) {
    VgaState& v = vga();
    switch (port) {
        case 0x3C0:
            if (!v.attributeFlipFlop) {
                v.attributeIndex = uint8_t(value & 0x3F);
            } else {
                uint8_t index = uint8_t(v.attributeIndex & 0x1F);
                if (index < 16) {
                    v.attributePalette[index] = uint8_t(value & 0x3F);
                } else if (index == 0x10) {
                    v.attributeModeControl = value;
                    v.lineGraphics = (value & 0x04) != 0;
                    v.blinkEnabled = (value & 0x08) != 0;
                }
            }
            v.attributeFlipFlop = !v.attributeFlipFlop;
            return;
        case 0x3C4:
            v.sequencerIndex = value;
            return;
        case 0x3C5:
            v.sequencer[v.sequencerIndex & 7] = value;
            if ((v.sequencerIndex & 7) == 1) v.nineDotCells = (value & 0x01) == 0;
            return;
        case 0x3C7:
            v.dacReadIndex = value;
            v.dacReadComponent = 0;
            v.dacReading = true;
            return;
        case 0x3C8:
            v.dacWriteIndex = value;
            v.dacWriteComponent = 0;
            v.dacReading = false;
            return;
        case 0x3C9:
            v.dac[v.dacWriteIndex][v.dacWriteComponent] = uint8_t(value & 0x3F);
            if (++v.dacWriteComponent == 3) {
                v.dacWriteComponent = 0;
                ++v.dacWriteIndex;
            }
            return;
        case 0x3D4:
            v.crtcIndex = value;
            return;
        case 0x3D5:
            if (v.crtcIndex < sizeof v.crtc) v.crtc[v.crtcIndex] = value;
            return;
        default:
            return;
    }
}

bool windowIsView(const VgaState& v) {
    return v.vesaMode != 0 && !v.windowPointerTaken;
}

namespace {

// Loads window A's bytes from the frame into A000:0000 (nothing past the frame's end).
void loadWindow(VgaState& v) {
    uint8_t* window = machine().memory.data() + WindowStart;
    const size_t n = v.windowOffset < v.vesaFrame.size()
                         ? std::min<size_t>(WindowBytes, v.vesaFrame.size() - v.windowOffset)
                         : 0;
    if (n > 0) std::memcpy(window, v.vesaFrame.data() + v.windowOffset, n);
    if (n < WindowBytes) std::memset(window + n, 0, WindowBytes - n);
}

}  // namespace

void keepWindowBytes(Machine& m) {
    VgaState& v = m.core.vga;
    if (v.windowPointerTaken) return;
    v.windowPointerTaken = true;
    // The window's bytes at A000:0000 go back into the frame at every move: both are written
    // behind the ranges' backs from now on.
    v.graphicsWritten.pointerOut = true;
    v.frameWritten.pointerOut = true;
    if (v.vesaMode != 0) loadWindow(v);
}

namespace {

constexpr uint32_t TextStart = 0xB8000;
constexpr uint32_t TextBytes = 0x8000;

void extend(WrittenRange& w, uint32_t from, uint32_t to) {
    if (w.start >= w.end) {
        w.start = from;
        w.end = to;
        return;
    }
    w.start = std::min(w.start, from);
    w.end = std::max(w.end, to);
}

// The part [partStart, partStart + partBytes) of the bytes [at, at + n) into w.
void notePart(WrittenRange& w, uint32_t partStart, uint32_t partBytes, uint64_t at, uint64_t n) {
    const uint64_t from = std::max<uint64_t>(at, partStart);
    const uint64_t to = std::min<uint64_t>(at + n, partStart + partBytes);
    if (from < to) extend(w, uint32_t(from - partStart), uint32_t(to - partStart));
}

// Clears what w says was written of a part of `bytes` bytes with fill(from, to), and starts
// it afresh.
template <typename Fill>
void clearWritten(WrittenRange& w, uint32_t bytes, Fill fill) {
    const uint32_t from = w.pointerOut ? 0 : std::min(w.start, bytes);
    const uint32_t to = w.pointerOut ? bytes : std::min(w.end, bytes);
    if (from < to) fill(from, to);
    w.start = w.end = 0;
}

}  // namespace

void noteVideoWrite(uint32_t linear, uint32_t n) {
    if (linear >= TextStart + TextBytes || uint64_t(linear) + n <= WindowStart) return;
    VgaState& v = vga();
    notePart(v.graphicsWritten, WindowStart, WindowBytes, linear, n);
    notePart(v.textWritten, TextStart, TextBytes, linear, n);
}

void noteFrameWrite(size_t at, size_t n) {
    if (n != 0) extend(vga().frameWritten, uint32_t(at), uint32_t(at + n));
}

void notePointerInto(uint32_t linear) {
    if (linear >= TextStart + TextBytes || linear + 0x10000 <= WindowStart) return;
    VgaState& v = vga();
    if (linear < WindowStart + WindowBytes) v.graphicsWritten.pointerOut = true;
    if (linear + 0x10000 > TextStart) v.textWritten.pointerOut = true;
}

void clearTextMemory() {
    uint8_t* text = machine().memory.data() + TextStart;
    clearWritten(vga().textWritten, TextBytes, [text](uint32_t from, uint32_t to) {
        for (uint32_t i = from & ~1u; i < to; i += 2) {
            text[i] = ' ';
            text[i + 1] = 0x07;
        }
    });
}

void clearGraphicsFrame() {
    uint8_t* frame = machine().memory.data() + WindowStart;
    clearWritten(vga().graphicsWritten, WindowBytes,
                 [frame](uint32_t from, uint32_t to) { std::memset(frame + from, 0, to - from); });
}

void clearVesaFrame() {
    VgaState& v = vga();
    uint8_t* frame = v.vesaFrame.data();
    clearWritten(v.frameWritten, uint32_t(v.vesaFrame.size()),
                 [frame](uint32_t from, uint32_t to) { std::memset(frame + from, 0, to - from); });
}

void syncVesaWindow(Machine& m) {
    VgaState& v = m.core.vga;
    if (v.vesaMode == 0 || !v.windowPointerTaken || v.windowOffset >= v.vesaFrame.size()) return;
    const size_t n = std::min<size_t>(WindowBytes, v.vesaFrame.size() - v.windowOffset);
    std::memcpy(v.vesaFrame.data() + v.windowOffset, m.memory.data() + WindowStart, n);
}

// Moves window A. As a view it only changes its position; with its bytes kept at A000:0000
// they go back to the frame and the new position's come in.
void moveVesaWindow(uint32_t offset) {
    Machine& m = machine();
    VgaState& v = m.core.vga;
    syncVesaWindow(m);
    if (v.windowTrail.size() < MaxWindowTrail) {
        v.windowTrail.push_back(v.windowOffset);
    } else {
        v.frameRewritten = true;
    }
    v.windowOffset = offset;
    if (v.windowPointerTaken) loadWindow(v);
}

}  // namespace pc::detail
