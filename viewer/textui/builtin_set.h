// The three data blocks of the built-in menu set, generated at build time by tools/menuset
// from the readable sources beside it.
#pragma once

#include <cstdint>

extern const uint8_t BuiltinTitleScreen[4000];
extern const uint8_t BuiltinBrowserScreen[4000];
extern const uint8_t BuiltinFont[4096];
