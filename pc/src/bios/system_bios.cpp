// INT 15h (system services), INT 2Fh (multiplex) and INT 1Ah (time of day). By default the
// machine answers as an AT BIOS under plain DOS; --multitasker makes it answer as the
// environments that have an interface here. Each answers every call the real one answers:
//
//   DESQview         INT 21h 2B01h "DESQ" (dos_int21.cpp), INT 15h 1022h (as 0A01h)
//   TopView          INT 15h 1022h
//   OS/2, NT         INT 21h 30h, the DOS version (dos_int21.cpp)
//   Windows          INT 2Fh 1600h (enhanced mode), 4680h (standard mode)
//   DoubleDOS        INT 21h F4h (dos_int21.cpp)
//   task switcher    INT 2Fh 4B02h
//   MultiDos Plus    "MDOS+" before the INT 21h entry (dos_int21.cpp)
//   VMiX             INT 15h 0000h
//
// Where two share a call, the one the intro's detection asks first answers.
//
//   INT 15h 1022h  TopView version (TopView and the programs that share its interface)
//   INT 15h 0000h  VMiX version
//   INT 2Fh 1600h  Windows enhanced mode version
//   INT 2Fh 4680h  Windows standard mode
//   INT 2Fh 4B02h  DOS task switcher
//   INT 1Ah 00h    timer ticks since midnight
// Anything else: AH=86h with CF set (INT 15h), the registers as they were (INT 2Fh, 1Ah).
#include "machine.h"

namespace pc::detail {

const MultitaskerAnswer* multitaskerAnswer(Multitasker kind) {
    for (const MultitaskerAnswer& a : machine().options.multitaskers)
        if (a.kind == kind) return &a;
    return nullptr;
}

namespace {

// The version an environment reports: the one given with the option, or a typical one.
uint8_t majorOf(const MultitaskerAnswer& a, uint8_t fallback) {
    return a.hasVersion ? a.major : fallback;
}
uint8_t minorOf(const MultitaskerAnswer& a, uint8_t fallback) {
    return a.hasVersion ? a.minor : fallback;
}

// Where the task switcher's entry point is said to be (INT 2Fh 4B02h).
constexpr FarPtr SwitcherEntry{RomSegment, 0x0E00};

}  // namespace

void systemService(Regs& r) {
    if (r.ax == 0x1022) {
        // DESQview 2.00 and later answer TopView's call too, always with 0A01h.
        if (multitaskerAnswer(Multitasker::DesqView) != nullptr) {
            r.bx = 0x0A01;
            r.setCarry(false);
            return;
        }
        if (const MultitaskerAnswer* a = multitaskerAnswer(Multitasker::TopView)) {
            // BL major, BH minor; 0001h is what the programs that only share the interface give.
            r.bx = a->hasVersion ? uint16_t(a->minor << 8 | a->major) : 0x0001;
            r.setCarry(false);
            return;
        }
    } else if (r.ax == 0x0000) {
        if (const MultitaskerAnswer* a = multitaskerAnswer(Multitasker::Vmix)) {
            r.ax = uint16_t(majorOf(*a, 2) << 8 | minorOf(*a, 0));
            r.dx = 0x0798;
            r.setCarry(false);
            return;
        }
    }
    // The AT BIOS: function not supported.
    r.setAh(0x86);
    r.setCarry(true);
}

void multiplexService(Regs& r) {
    switch (r.ax) {
        case 0x1600:
            if (const MultitaskerAnswer* a = multitaskerAnswer(Multitasker::WindowsEnhanced)) {
                r.setAl(majorOf(*a, 3));
                r.setAh(minorOf(*a, 10));
            } else {
                r.setAl(0x00);
            }
            return;
        case 0x4680:
            if (multitaskerAnswer(Multitasker::WindowsStandard) != nullptr) r.ax = 0x0000;
            return;
        case 0x4B02:
            if (multitaskerAnswer(Multitasker::DosTaskSwitcher) != nullptr) {
                r.ax = 0x0000;
                r.bx = 0x0000;
                r.es = SwitcherEntry.seg;
                r.di = SwitcherEntry.off;
            }
            return;
        default:
            return;
    }
}

void timeService(Regs& r) {
    if (r.ah() != 0x00) return;
    uint32_t ticks = timerTicks();
    r.cx = uint16_t(ticks >> 16);
    r.dx = uint16_t(ticks);
    r.setAl(0);
}

}  // namespace pc::detail
