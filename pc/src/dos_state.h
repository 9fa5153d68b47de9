// State of DOS: drives, current directories, handles, find state, the memory arena.
// Owned by the DOS unit; add fields as it needs.
#pragma once

namespace pc::detail {

struct DosState {};

}  // namespace pc::detail
