// State of the core units: CPU interrupt flag, clock, interrupt controller, keyboard
// controller and BIOS keyboard, VGA. Owned by the core unit; add fields as the units need.
#pragma once

#include <cstdint>

namespace pc::detail {

struct CoreState {
    bool interruptsEnabled = true;
};

}  // namespace pc::detail
