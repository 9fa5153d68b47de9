// State of the host side: front end, key script, snapshots, exit. Owned by the host unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {
class FrontEnd;
}

namespace pc::detail {

// One step of a compiled key script. `key`, `hold` and `type` become presses, frame waits and
// releases; a modified key (Ctrl+X) sends the modifier around the key.
struct ScriptStep {
    enum class Kind : uint8_t {
        Send,        // scan codes to the keyboard controller
        WaitFrames,  // `amount` frames
        WaitNanos,   // `amount` ns of virtual time
        Idle,        // until the program waits for a key with nothing to read
        Snap,        // snapshot `name`
    };
    Kind kind = Kind::Send;
    std::vector<uint8_t> codes;
    int64_t amount = 0;
    std::string name;
};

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
    // The video state of the last frame, while a program with its own keyboard handler is
    // watched for standing still (see onRetrace).
    uint64_t stillHash = 0;
    bool stillHashValid = false;
    bool exiting = false;      // exitProgram is under way (a snapshot or close must not re-enter)
    bool testMachine = false;  // built by pc::testing: a program's end throws instead of exiting
};

}  // namespace pc::detail
