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

void syncVesaWindow(Machine& m) {
    VgaState& v = m.core.vga;
    if (v.vesaMode == 0 || v.windowOffset >= v.vesaFrame.size()) return;
    size_t n = std::min<size_t>(0x10000, v.vesaFrame.size() - v.windowOffset);
    std::memcpy(v.vesaFrame.data() + v.windowOffset, farPtr(GraphicsSegment, 0), n);
}

// Moves window A: the window's bytes go back to the frame, the new position's come in.
void moveVesaWindow(uint32_t offset) {
    Machine& m = machine();
    VgaState& v = m.core.vga;
    syncVesaWindow(m);
    v.windowOffset = offset;
    uint8_t* window = farPtr(GraphicsSegment, 0);
    size_t n =
        offset < v.vesaFrame.size() ? std::min<size_t>(0x10000, v.vesaFrame.size() - offset) : 0;
    if (n > 0) std::memcpy(window, v.vesaFrame.data() + offset, n);
    if (n < 0x10000) std::memset(window + n, 0, 0x10000 - n);
}

}  // namespace pc::detail
