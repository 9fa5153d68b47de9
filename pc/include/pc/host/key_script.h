// The key script of --keys, compiled into steps: the keys pressed and released, the waits, the
// idle points and the snapshots that a headless or test run goes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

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

// Compiles a script. On an error gives false with a message that names the line and column.
// Commands are separated by ';' or line ends; blank commands are skipped.
bool parseKeyScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);

}  // namespace pc
