// The window front end: how the frame is placed and scaled in the window, which PC key each
// SDL key is, and the window itself. It is built into a module of its own (the only code that
// links SDL), which the programs open at run time through frontends.h; the tests link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/frontend.h"
#include "pc/host/keys.h"
#include "pc/host/options.h"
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

// How a row (or column) of `source` pixels is scaled to `shown` pixels with sharp edges: the
// source is enlarged by the smallest whole multiple that reaches `shown`, without filtering,
// then filtered to `shown`. Shown pixel i takes source pixel first[i], blended with the next
// by weight[i]/256 (0 where it falls within one source pixel).
struct ScaleTable {
    std::vector<int> first;
    std::vector<uint16_t> weight;
};
ScaleTable scaleTable(int source, int shown);

// a and b (0x00RRGGBB) mixed: `weight` / 256 of b.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t rb =
        (((a & 0xFF00FF) * (256 - weight) + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
    const uint32_t g = (((a & 0xFF00) * (256 - weight) + (b & 0xFF00) * weight) >> 8) & 0xFF00;
    return rb | g;
}

// Writes rows [firstRow, endRow) and columns [firstColumn, endColumn) of `frame` scaled by the
// tables to `target` (rows of `pitchPixels`, at the frame's place). `scratch` keeps two scaled
// source rows.
void scaleRows(const Image& frame, const ScaleTable& columns, const ScaleTable& rows, int firstRow,
               int endRow, int firstColumn, int endColumn, uint32_t* target, size_t pitchPixels,
               std::vector<uint32_t>& scratch);

// Reads --scale and --fullscreen from the front-end options ("scale=square", "fullscreen").
struct WindowSettings {
    ScaleMode scale = ScaleMode::Aspect;
    bool fullscreen = false;
};
bool parseWindowSettings(const std::vector<std::string>& frontEndOptions, WindowSettings& settings,
                         std::string& error);

// The PC key of an SDL scancode (an SDL_Scancode value); NoKey for keys a PC keyboard lacks.
keys::PcKey pcKeyOfScancode(int scancode);

// Opens the window, titled with the program's name (and, once it shows one, the file it
// shows); nullptr with the reason in `error` when no display answers.
std::unique_ptr<FrontEnd> openWindow(const Options& options, const std::string& program,
                                     std::string& error);
// Whether the display the environment names answers, for --display=auto.
bool displayReachable();

// For tests: toggles full screen as Alt+Enter does.
void toggleFullScreen(FrontEnd& window);

// For tests: sets the size of the window's drawable area.
void resizeWindow(FrontEnd& window, int width, int height);

// For tests: keep a copy of every frame as drawn in the window (read back from the renderer
// before it is shown), and give the last one.
void captureFrames(FrontEnd& window, bool on);
bool lastCapturedFrame(FrontEnd& window, Image& out);

}  // namespace pc::window
