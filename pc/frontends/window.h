// The window front end's parts that can be looked at without a window: how the frame is
// placed in the window, and which PC key each SDL key is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/frontend.h"
#include "pc/host/keys.h"
#include "pc/host/screen.h"

namespace pc::window {

// --scale=aspect (the default): the 4:3 shape of a VGA monitor, whatever the mode's pixels;
// --scale=square: square pixels; --scale=integer: square pixels in whole multiples.
enum class ScaleMode { Aspect, Square, Integer };

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a frame of imageWidth x imageHeight goes in a window's drawable area: the largest
// rectangle of the mode's shape that fits, centred.
Rect frameRect(ScaleMode mode, int imageWidth, int imageHeight, int windowWidth, int windowHeight);

// Reads --scale and --fullscreen from the front-end options ("scale=square", "fullscreen").
struct WindowSettings {
    ScaleMode scale = ScaleMode::Aspect;
    bool fullscreen = false;
};
bool parseWindowSettings(const std::vector<std::string>& frontEndOptions, WindowSettings& settings,
                         std::string& error);

// The PC key of an SDL scancode (an SDL_Scancode value); NoKey for keys a PC keyboard lacks.
keys::PcKey pcKeyOfScancode(int scancode);

// For tests: sets the size of the window's drawable area.
void resizeWindow(FrontEnd& window, int width, int height);

// For tests: keep a copy of every frame as drawn in the window (read back from the renderer
// before it is shown), and give the last one.
void captureFrames(FrontEnd& window, bool on);
bool lastCapturedFrame(FrontEnd& window, Image& out);

}  // namespace pc::window
