// State of the core units: CPU interrupt flag, clock, interrupt controller, keyboard
// controller and BIOS keyboard, VGA. Owned by the core unit; add fields as the units need.
// The scanout and snapshots (host side) read VgaState only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/host/colours.h"
#include "pc/interrupts.h"
#include "pc/types.h"

namespace pc::detail {

// What screen::changeCount saw when it last looked (scanout.cpp): the count, when it looked,
// and copies of the registers and the memory it compared.
struct ScreenWatch {
    uint64_t count = 0;
    bool valid = false;
    uint64_t callSerial = 0;
    uint64_t frames = 0;
    bool phaseVisible = true;
    std::vector<uint8_t> registers;
    std::vector<uint8_t> font;
    std::vector<uint8_t> memory;
};

// What of a part of video memory was written since a mode set last cleared it, so that the
// next clear goes over that range alone: offsets [start, end) from the part's start, nothing
// when start >= end. A pointer into the part handed to the program may write anywhere at any
// time: from then on the whole part is cleared, for good.
struct WrittenRange {
    uint32_t start = 0;
    uint32_t end = UINT32_MAX;  // a fresh machine: everything
    bool pointerOut = false;
};

// The ROM fonts a block of the character generator can hold whole.
enum class RomFontId : uint8_t { None, Font8x8, Font8x14, Font8x16 };

struct VgaState {
    // BIOS mode number of the mode in force (03h, 13h), or FFh while a VESA mode is set.
    uint8_t biosMode = 0x03;
    uint16_t vesaMode = 0;  // 0 unless a VESA mode is set
    uint16_t width = 720;   // graphics modes: pixels; text modes: 720 or 640
    uint16_t height = 400;

    uint8_t crtcIndex = 0;
    uint8_t crtc[0x20] =
        {};  // 09h cell height - 1, 0Ah/0Bh cursor shape, 0Ch/0Dh start, 0Eh/0Fh cursor

    uint8_t dac[256][3] = {};  // 6-bit values
    uint8_t dacWriteIndex = 0;
    uint8_t dacWriteComponent = 0;
    uint8_t dacReadIndex = 0;
    uint8_t dacReadComponent = 0;
    bool dacReading = false;  // 3C7h was written last (DAC state register)

    std::array<uint8_t, 16> attributePalette = TextAttributePalette;
    bool blinkEnabled = true;  // attribute mode control bit 3 (INT 10h 1003h)
    bool nineDotCells = true;  // sequencer clocking mode bit 0 clear
    bool lineGraphics = true;  // attribute mode control bit 2: C0h-DFh repeat column 8

    // The character generator in plane 2: eight blocks of 256 glyphs of 32 bytes, block n
    // from n * FontBlockBytes here (the order in plane 2 does not matter to anything shown).
    uint8_t font[8 * 256 * 32] = {};
    // The ROM font each block holds all 256 glyphs of, as the BIOS last loaded it whole (the
    // BIOS is the only writer of the character generator): loading it again changes nothing.
    RomFontId fontBlockHolds[8] = {};

    // VESA: the linear frame, and window A's position in bytes. Window A is a view of the
    // frame: the memory calls of memory.h and DOS reach the frame at the window's position, so
    // a move costs nothing. Once the program has taken a pointer into A000:0000 (farPtr), the
    // window's bytes are kept there instead: written back to the frame and loaded anew at
    // every move, and written back before the scanout reads the frame (syncVesaWindow).
    std::vector<uint8_t> vesaFrame;
    uint32_t windowOffset = 0;
    bool windowPointerTaken = false;  // for good: the program may keep the pointer
    // Window positions left since the last screen::changeCount, which compares what they
    // showed, and whether the whole frame may have changed since (a mode set, a long trail).
    std::vector<uint32_t> windowTrail;
    bool frameRewritten = false;

    // Written since the last clear: the text memory at B800:0000 (32 KB, cleared to 0720h
    // words), mode 13h's frame at A000:0000 (64 KB) and the VESA frame (cleared to 0).
    WrittenRange textWritten;
    WrittenRange graphicsWritten;
    WrittenRange frameWritten;

    // Attribute controller (3C0h): the index/data flip-flop, reset by a read of 3DAh.
    bool attributeFlipFlop = false;
    uint8_t attributeIndex = 0;
    uint8_t attributeModeControl = 0x0C;
    // Sequencer (3C4h/3C5h).
    uint8_t sequencerIndex = 0;
    // 01h bit 0: 8-dot cells; 03h the character map select, the block of the glyphs of cells
    // whose attribute has bit 3 set (map A: bits 5, 3, 2) and clear (map B: bits 4, 1, 0).
    uint8_t sequencer[8] = {0x03, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00};

    ScreenWatch watch;
};

constexpr size_t FontBlockBytes = 256 * 32;

// The glyphs of cells whose attribute has bit 3 set (map A) or clear (map B).
inline const uint8_t* characterMap(const VgaState& v, bool attributeBit3) {
    const uint8_t s = v.sequencer[3];
    const int block = attributeBit3 ? ((s >> 3) & 4) | ((s >> 2) & 3) : ((s >> 2) & 4) | (s & 3);
    return v.font + size_t(block) * FontBlockBytes;
}

// The clock: virtual time, the frame being shown and the tie to the wall clock at real speed.
struct ClockState {
    int64_t now = 0;             // ns since the machine started
    uint64_t frames = 0;         // retrace starts so far
    int64_t frameStart = 0;      // when the current frame's retrace began
    int64_t nextFrameStart = 0;  // the next retrace start
    int64_t framePeriod = 0;     // ns per frame of the mode in force
    bool realSpeed = false;      // decided at the first call point
    bool speedDecided = false;
    int64_t wallBase = 0;       // wall ns at virtual time 0 (real speed)
    int64_t lastInputPoll = 0;  // wall ns of the last front-end poll
    int64_t lastWallLook = 0;   // virtual ns when a call point last read the wall clock
    uint64_t callSerial = 0;    // counts call points, to tell a polling loop from other work
    // The call point of the outermost service call in progress (INT 21h 0Bh calls INT 16h
    // within), so that a loop of tests is seen through the services it goes through.
    uint64_t serviceSerial = 0;
    int serviceDepth = 0;
    uint64_t wakeSerial = 0;  // counts deliveries and keyboard latch loads
    // The last port read, to see a polling loop that found nothing new.
    uint16_t lastPolledPort = 0;
    uint8_t lastPolledValue = 0;
    uint64_t lastPolledSerial = 0;
    int depth = 0;  // nesting of clock advances (a handler within a call point)
};

// The 8042 keyboard controller, the keyboard's own typematic repeat, and the PIC's IRQ 1 bits.
struct KeyboardState {
    std::deque<uint8_t> queue;  // bytes sent by the keyboard, not yet in the output buffer
    uint8_t latch = 0;          // port 60h
    bool outputFull = false;    // a byte is in the output buffer, not yet read from 60h
    int64_t nextByteTime = 0;   // the serial line carries one byte about every millisecond
    bool irqRequested = false;  // IRR bit 1
    bool irqInService = false;  // ISR bit 1, cleared by the end-of-interrupt command
    uint8_t irqMask = 0;        // port 21h
    bool inHandler = false;     // a hardware interrupt handler runs: no nested delivery
    int64_t lastDelivery = 0;
    uint8_t port61 = 0;  // bits 0-1 speaker gate and data, kept as written
    // Typematic: the key last pressed and still held.
    uint8_t receivePrefix = 0;  // E0h while the byte after an E0h is awaited
    int receiveSkip = 0;        // bytes of a Pause sequence still to pass over
    uint8_t heldCode = 0;       // make code of the repeating key, 0 for none
    bool heldExtended = false;
    int64_t nextRepeat = 0;
    // The BIOS handler's memory of an E0h or E1h prefix.
    uint8_t biosPrefix = 0;
    int biosPauseSkip = 0;
    bool pausePressed = false;         // E1 1D 45 came: the handler goes into its pause loop
    bool breakFlag = false;            // set by INT 1Bh, taken by takeBreakFlag
    int64_t emptyTestSince = -1;       // INT 16h 01h has found nothing since this time
    uint64_t emptyTestSerial = ~0ull;  // the last call point of a key test that found nothing
};

// The text part of the console of the small programs.
struct ConsoleState {
    uint8_t attr = 0x07;
    uint8_t pendingScan = 0;  // the scan code of an extended key whose 0 was read
    bool hasPendingScan = false;
    uint32_t bells = 0;  // times character 7 was written
};

// A built-in handler of the ROM: it takes and gives the registers of the interrupt call.
using BuiltinHandler = void (*)(Regs& r);

struct CoreState {
    bool interruptsEnabled = true;
    VgaState vga;
    ClockState clock;
    KeyboardState keyboard;
    ConsoleState console;
    // Program handlers with entry points in the program code area, in order of first use.
    std::vector<InterruptHandler> programHandlers;
};

// Writes window A's bytes back into the linear frame when they are kept at A000:0000, so that
// vesaFrame is complete (the scanout calls this before it reads a VESA frame).
struct Machine;
void syncVesaWindow(Machine& m);

// ---- Calls among the core units ----

// Where the ROM entry point of built-in vector v lies (F000:xxxx), and the program code area.
constexpr uint16_t RomSegment = 0xF000;
constexpr uint16_t RomEntryBase = 0x1000;
constexpr uint16_t RomEntryStride = 16;
constexpr uint16_t ProgramCodeSegment = 0xE000;
constexpr uint16_t VideoRomSegment = 0xC000;
FarPtr builtinEntry(uint8_t vector);
void installBuiltinVectors(Machine& m);
// The vector table at 0000:0000, read and written without a call point.
FarPtr readVector(uint8_t vector);
void writeVector(uint8_t vector, FarPtr entry);

// Costs of call points in ns.
constexpr int64_t PortCost = 1000;
constexpr int64_t ServiceCost = 2000;

// Clock: the frame rate follows the video mode.
void setFrameRate(bool sixtyHertz);
bool inVerticalRetrace();
bool inVerticalBlank();
// The next time at which the input status bits change.
int64_t nextStatusChange();
// Waits until the next retrace start or an interrupt, whichever comes first.
void waitFrameOrInterrupt();
int64_t framePeriod();
// Timer ticks since midnight (18.2 a second; the machine starts at midnight).
uint32_t timerTicks();

// Keyboard controller and PIC, used by the ports.
// Moves the next received byte into the output buffer when it is free and IRQ 1 is not in
// service, and requests the interrupt.
void keyboardLoadLatch();
uint8_t keyboardReadData();
uint8_t keyboardStatus();
void endOfInterrupt();
void deliverInterrupts();
// Bytes sent by the keyboard that have not been through the IRQ 1 handler yet.
bool keyboardBytesPending();
// No bytes pending and no key held (nothing will come from the keyboard by itself).
bool keyboardIdle();
// The keyboard's own timing: typematic repeats and the serial line. keyboardTime runs what is
// due at the current time; keyboardNextEvent gives the time of the next such step.
void keyboardTime();
int64_t keyboardNextEvent();
// The BIOS keyboard: INT 09h, 16h, 1Bh.
void biosKeyboardIrq(Regs& r);
void biosKeyboardService(Regs& r);
void biosBreakHandler(Regs& r);
void resetKeyboard(Machine& m);
void clearBiosKeyBuffer();

// VGA ports and the video BIOS.
uint8_t vgaRead(uint16_t port);
void vgaWrite(uint16_t port, uint8_t value);
void videoService(Regs& r);
void resetVideo(Machine& m);
// Mode 03h or 13h as INT 10h 00h sets it; false when the card cannot set it.
bool setBiosMode(uint8_t mode, bool clear);
void moveVesaWindow(uint32_t offset);
// Window A's bytes are the frame's own (a VESA mode, and no pointer into the window taken).
bool windowIsView(const VgaState& v);
// A pointer into A000:0000 is handed out: from now on the window's bytes are kept there.
void keepWindowBytes(Machine& m);
// Video memory the program or the BIOS writes: n bytes at linear address `linear` (the
// address space's own bytes, not the VESA frame's), or n bytes of the VESA frame at `at`.
void noteVideoWrite(uint32_t linear, uint32_t n);
void noteFrameWrite(size_t at, size_t n);
// A pointer to linear address `linear` is handed to the program, which may index a whole
// segment from it.
void notePointerInto(uint32_t linear);
// Mode sets' clears of the written ranges: text memory to 0720h words, mode 13h's frame and
// the VESA frame (in force or kept for the next VESA mode) to 0.
void clearTextMemory();
void clearGraphicsFrame();
void clearVesaFrame();

// INT 15h and INT 2Fh.
void systemService(Regs& r);
void multiplexService(Regs& r);
void timeService(Regs& r);

}  // namespace pc::detail
