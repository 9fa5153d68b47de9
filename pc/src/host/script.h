// The key script's runner over the compiled steps (pc/host/key_script.h): its entry points
// beyond those in machine.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host_state.h"
#include "pc/host/key_script.h"

namespace pc::detail {

// Appends to the script of the running machine.
void appendScript(std::vector<ScriptStep> steps);

}  // namespace pc::detail
