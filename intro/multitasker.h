// The multitasker detection of the intro and its one-line report.
#pragma once

#include <cstdint>

#include "pc/types.h"

enum class MultitaskerKind : uint8_t {
    None = 0,
    DesqView = 1,         // DESQview 2.26 or later
    TopView = 2,          // TopView, or TaskView, DESQview 2.00-2.25, OmniView
    Os2 = 3,              // OS/2 running DOS programs
    WindowsEnhanced = 4,  // Windows 3 in enhanced mode
    DoubleDos = 5,
    WindowsStandard = 6,  // Windows 2.xx or 3.x in standard mode
    DosTaskSwitcher = 7,  // the DOS 5.0 task switcher or a compatible one
    MultiDosPlus = 8,
    Vmix = 9,
    WindowsNt = 10,
};

extern MultitaskerKind multitaskerKind;

// The interrupt call every request of the detection goes through: pc::int86, unless a test
// stands in for the environments.
using InterruptCall = void (*)(uint8_t vector, pc::Regs& r);
extern InterruptCall multitaskerInterrupt;

// Asks the ten environments in order and keeps the first that answers.
void detectMultitasker();
// The detected environment's version, major in the high byte and minor in the low byte; 0
// when there is none to show. Asks the environment again on every call.
uint16_t multitaskerVersion();
// One line naming the environment, or nothing when none was found.
void reportMultitasker();
