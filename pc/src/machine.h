// The one machine: its memory, the state of each hardware unit and service, and the internal
// calls between the units. Each unit keeps its state in a record of its own header:
//   hw/core_state.h     CPU flags, clock, interrupt controller, keyboard controller and BIOS,
//                       VGA, console
//   dos/dos_state.h     drives, directories, file handles, find state, memory arena
//   host/host_state.h   front end, key script, snapshots, exit
// The units: hw/ (clock, interrupts, memory, ports, keyboard controller, VGA), bios/ (INT 09h,
// 10h, 15h, 16h, 1Ah, 1Bh, 2Fh and the VESA BIOS), dos/ (INT 21h), runtime/ (the console and
// the streams of the programs' run-time library), host/ (options, key script, scanout,
// snapshots, the test machine).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/frontend.h"
#include "pc/host/options.h"
#include "pc/types.h"

#include "dos/dos_state.h"
#include "host/host_state.h"
#include "hw/core_state.h"

namespace pc::detail {

struct Machine {
    Options options;
    std::string programName;  // "ombrel"
    std::string dosName;      // "OMBREL.EXE"
    std::string startDir;     // host folder of drive C:, current at start
    std::string homeDir;      // host folder of drive D:, the program's own directory
    std::shared_ptr<ArchiveDrive> startArchive;  // drive C:'s archive, when it stands on one
    // The 1 MB address space and a 64 KB guard past it, so that a pointer to any segment can
    // be indexed for a whole segment.
    std::vector<uint8_t> memory;
    CoreState core;
    DosState dos;
    HostState host;
};

// Inline, since nearly every call point asks for it several times.
inline Machine& machine() {
    static Machine m;
    return m;
}

// Each unit's part of pc::boot (boot.cpp).
void resetCore(Machine& m);
void resetDos(Machine& m);
void resetHost(Machine& m, std::vector<ScriptStep> steps);

// The answer --multitasker gives for an environment, or nullptr when it is not emulated
// (used by the BIOS services and DOS).
const MultitaskerAnswer* multitaskerAnswer(Multitasker kind);

// ---- Calls into the core (hw/clock.cpp, hw/keyboard_controller.cpp, bios/) ----

// A call point: advances the clock by `cost` nanoseconds, presents the frames whose retrace
// begins on the way, runs due key script steps and delivers pending interrupts.
void callPoint(int64_t costNanos);
// Waits until virtual time `t` (sleeping at real speed), with everything a call point does on
// the way; returns early when `wakeOnInterrupt` and an interrupt was delivered.
void waitUntil(int64_t t, bool wakeOnInterrupt);
// Host memory for `n` bytes at linear address `linear` (below 1 MB + 64 KB) for the services
// that take buffers: the VESA frame's bytes while window A is a view of it (nullptr when some
// are past the frame's end), else the address space's.
uint8_t* hostBytes(uint32_t linear, uint32_t n);
// A key make or break code arrives at the keyboard controller (from a front end or the script).
void keyboardReceive(uint8_t scanCode);
// The BIOS keyboard buffer is empty.
bool biosKeyBufferEmpty();
// The Ctrl-Break flag that the BIOS sets; taking it clears it.
bool takeBreakFlag();
// Sets video mode 03h the way INT 10h 00h does (used at start and by the console).
void setTextMode();

// ---- Calls into DOS (dos/) ----

// INT 21h.
void dosInterrupt(Regs& r);
// Closes every open file as DOS does when a program ends (files being written are committed).
void dosCloseAll();

// ---- Calls into the host side (host/host_machine.cpp, host/script.cpp) ----

// A snapshot that cannot be written ends the run with this status and the reason.
constexpr int SnapshotFailedStatus = 125;
[[noreturn]] void endForSnapshot(Machine& m, const std::string& error);

// Character 7 reached the screen: counted, and passed to the front end to sound.
void ringBell();

// The start of a vertical retrace: present the frame, advance the key script's frame count.
void onRetrace();
// Runs key script steps that are due now (called at every call point).
void runScript();
// When the script's wait of milliseconds in progress ends (INT64_MAX for none): waits of the
// clock end there, so that the next step runs on time.
int64_t scriptDeadline();
// The program waits for a key with nothing to read, or has tested the keyboard and found
// nothing for a whole frame, or halts with nothing to wake it: the script's "idle" is met,
// and a headless run whose script is used up ends with 124.
void noteIdle();

}  // namespace pc::detail
