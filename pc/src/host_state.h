// State of the host side: front end, key script, snapshots, exit. Owned by the host unit.
#pragma once

namespace pc {
class FrontEnd;
}

namespace pc::detail {

struct HostState {
    FrontEnd* frontEnd = nullptr;
};

}  // namespace pc::detail
