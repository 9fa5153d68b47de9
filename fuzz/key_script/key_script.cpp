// Key scripts from anywhere: a script either compiles into sound steps or is refused with a
// message that names its position; nothing crashes.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host/key_script.h"

using pc::ScriptStep;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptStep> steps;
    std::string error;
    if (!pc::parseKeyScript(text, steps, error)) {
        if (!steps.empty() || error.find("line ") == std::string::npos) std::abort();
        return 0;
    }
    for (const ScriptStep& s : steps) {
        switch (s.kind) {
            case ScriptStep::Kind::Send:
                // An E0h prefix is always followed by the key's code.
                if (s.codes.empty() || s.codes.back() == 0xE0) std::abort();
                break;
            case ScriptStep::Kind::WaitFrames:
            case ScriptStep::Kind::WaitNanos:
                if (s.amount < 0) std::abort();
                break;
            case ScriptStep::Kind::Snap:
                if (s.name.empty() || s.name.find('/') != std::string::npos) std::abort();
                break;
            case ScriptStep::Kind::Idle:
                break;
        }
    }
    return 0;
}
