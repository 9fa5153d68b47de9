// State of the host side: front end, key script, snapshots, exit. Owned by the host unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/frontend.h"
#include "pc/host/key_script.h"

namespace pc::detail {

struct ScriptState {
    std::vector<ScriptStep> steps;
    size_t next = 0;       // the step being run
    bool started = false;  // the wait of steps[next] has begun
    int64_t framesLeft = 0;
    int64_t deadline = 0;   // WaitNanos: virtual time the wait ends
    bool idleSeen = false;  // Idle: the program has waited since the step began
    bool running = false;   // guards against re-entry from a handler the keys trigger
    bool usedUp = true;     // every step has run
    int64_t usedUpAt = 0;   // virtual time the last step ran
};

struct HostState {
    FrontEnd* frontEnd = nullptr;
    ScriptState script;
    // The screen's change count at the last frame, while a program with its own keyboard
    // handler is watched for standing still (see onRetrace).
    uint64_t stillCount = 0;
    bool stillCountValid = false;
    bool exiting = false;  // exitProgram is under way (a snapshot or close must not re-enter)
    ExitHook exitHook = nullptr;  // how exitProgram leaves; nullptr: the process exits
};

}  // namespace pc::detail
