// What the menus ask of the browser. The menus set these flags; the browser's key loop acts on
// them after each key and clears them.
#pragma once

#include <cstdint>

extern uint16_t masksChanged;      // 1: the file masks changed; read the SAUCE columns again
extern uint16_t quitRequested;     // 1: Quit to DOS was chosen
extern uint16_t restartRequested;  // 1: scan the directory again, the bar on the first line
