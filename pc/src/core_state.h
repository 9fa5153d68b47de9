// State of the core units: CPU interrupt flag, clock, interrupt controller, keyboard
// controller and BIOS keyboard, VGA. Owned by the core unit; add fields as the units need.
// The scanout and snapshots (host side) read VgaState only.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::detail {

struct VgaState {
    // BIOS mode number of the mode in force (03h, 13h), or FFh while a VESA mode is set.
    uint8_t biosMode = 0x03;
    uint16_t vesaMode = 0;  // 0 unless a VESA mode is set
    uint16_t width = 720;   // graphics modes: pixels; text modes: 720 or 640
    uint16_t height = 400;

    uint8_t crtcIndex = 0;
    uint8_t crtc[0x20] = {};  // 09h cell height - 1, 0Ah/0Bh cursor shape, 0Ch/0Dh start, 0Eh/0Fh cursor

    uint8_t dac[256][3] = {};  // 6-bit values
    uint8_t dacWriteIndex = 0;
    uint8_t dacWriteComponent = 0;
    uint8_t dacReadIndex = 0;
    uint8_t dacReadComponent = 0;

    uint8_t attributePalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    bool blinkEnabled = true;  // attribute mode control bit 3 (INT 10h 1003h)
    bool nineDotCells = true;  // sequencer clocking mode bit 0 clear
    bool lineGraphics = true;  // attribute mode control bit 2: C0h-DFh repeat column 8

    uint8_t font[256 * 32] = {};  // character generator, plane 2, block 0

    // VESA: the linear frame, and window A's position in bytes. The 64 KB at A000:0000 hold
    // the window's bytes while it is mapped; on a move they are written back to the frame and
    // the new position's bytes are loaded (see syncVesaWindow in the core).
    std::vector<uint8_t> vesaFrame;
    uint32_t windowOffset = 0;
};

struct CoreState {
    bool interruptsEnabled = true;
    VgaState vga;
};

// Writes window A's bytes back into the linear frame, so that vesaFrame is complete (the
// scanout calls this before it reads a VESA frame).
struct Machine;
void syncVesaWindow(Machine& m);

}  // namespace pc::detail
