// The window front end (SDL2), built as a module of its own that the programs open only when
// a window is asked for.
//
// A frame is drawn only when the screen's change count has moved (or the window was exposed
// or resized), at once and without vsync: the virtual clock paces the frames. Scaling keeps
// the pixels sharp: the frame is enlarged by whole multiples without filtering and that is
// filtered down to the window, so text stays crisp at any window size. With a graphics card
// behind OpenGL the card does both steps; with GL drawn in software (Mesa's llvmpipe, as under
// Xvfb), which costs more than a core at 70 frames a second, the frame is scaled on the CPU
// straight into the window's surface: only the window's pixels that read a changed pixel of
// the frame are scaled, and only the rows they lie in are sent.
//
// Keys: each SDL press and release becomes the PC key's make and break codes. SDL's own key
// repeats are dropped, since the virtual keyboard makes typematic repeats from the held key
// itself; every held key is released when the window loses focus (Alt+Tab), so none stays
// down. Alt+Enter toggles full screen and does not reach the program.
//
// Closing the window switches the PC off: the program ends at once through exitProgram with
// exit status 0, without the program's own exit path (no settings written, no closing words).
#include "window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pc/host/screen.h"
#include "pc/program.h"
#include "screen_words.h"

namespace pc {

namespace window {

Rect frameRect(ScaleMode mode, int imageWidth, int imageHeight, int windowWidth, int windowHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
    int64_t shapeW = imageWidth, shapeH = imageHeight;
    if (mode == ScaleMode::Aspect) shapeW = 4, shapeH = 3;
    if (mode == ScaleMode::Integer) {
        int k = std::min(windowWidth / imageWidth, windowHeight / imageHeight);
        if (k >= 1) {
            int w = imageWidth * k, h = imageHeight * k;
            return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
        }
        // A window smaller than the frame: shrink it as square pixels.
    }
    int w = windowWidth;
    int h = int((int64_t(w) * shapeH + shapeW / 2) / shapeW);
    if (h > windowHeight) {
        h = windowHeight;
        w = std::min(windowWidth, int((int64_t(h) * shapeW + shapeH / 2) / shapeH));
    }
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

ScaleTable scaleTable(int source, int shown) {
    ScaleTable t;
    if (source <= 0 || shown <= 0) return t;
    // The source enlarged k times without filtering, then filtered down (or up) to `shown`:
    // each shown pixel samples the enlarged row at its centre, which blends two source pixels
    // only where it falls between two enlarged pixels of different sources.
    const int64_t k = std::max<int64_t>(1, (shown + source - 1) / source);
    const int64_t big = k * source;
    t.first.resize(size_t(shown));
    t.weight.resize(size_t(shown));
    for (int x = 0; x < shown; ++x) {
        // Position in the enlarged row, in 1/256 of its pixels, less half a pixel.
        const int64_t v = ((2 * x + 1) * big * 256 / shown - 256) / 2;
        int64_t j = v >> 8;
        int64_t f = v & 255;
        if (v < 0) j = 0, f = 0;
        if (j + 1 >= big) j = big - 1, f = 0;
        const int64_t from = j / k, to = (j + 1) / k;
        t.first[size_t(x)] = int(std::min<int64_t>(from, source - 1));
        t.weight[size_t(x)] = uint16_t(to != from && to < source ? f : 0);
    }
    return t;
}

void scaleRows(const Image& frame, const ScaleTable& columns, const ScaleTable& rows, int firstRow,
               int endRow, int firstColumn, int endColumn, uint32_t* target, size_t pitchPixels,
               std::vector<uint32_t>& scratch) {
    const int w = int(columns.first.size());
    scratch.resize(size_t(2 * w));
    uint32_t* lines[2] = {scratch.data(), scratch.data() + w};
    int held[2] = {-1, -1};  // the source rows the two lines hold, scaled across
    // Neighbouring source rows go to different lines, so a blended row has both at hand.
    auto line = [&](int source) -> const uint32_t* {
        const int i = source & 1;
        if (held[i] == source) return lines[i];
        held[i] = source;
        const uint32_t* in = &frame.pixels[size_t(source) * size_t(frame.width)];
        uint32_t* out = lines[i];
        for (int x = firstColumn; x < endColumn; ++x) {
            const uint32_t a = in[columns.first[size_t(x)]];
            const uint32_t wx = columns.weight[size_t(x)];
            out[x] = wx == 0 ? a : blend(a, in[columns.first[size_t(x)] + 1], wx);
        }
        return out;
    };
    for (int y = firstRow; y < endRow; ++y) {
        const int source = rows.first[size_t(y)];
        const uint32_t wy = rows.weight[size_t(y)];
        uint32_t* out = target + size_t(y) * pitchPixels;
        const uint32_t* upper = line(source);
        if (wy == 0) {
            std::memcpy(out + firstColumn, upper + firstColumn,
                        size_t(endColumn - firstColumn) * 4);
            continue;
        }
        const uint32_t* lower = line(source + 1);
        for (int x = firstColumn; x < endColumn; ++x) out[x] = blend(upper[x], lower[x], wy);
    }
}

bool parseWindowSettings(const std::vector<std::string>& frontEndOptions, WindowSettings& settings,
                         std::string& error) {
    for (const std::string& option : frontEndOptions) {
        if (option == "fullscreen") {
            settings.fullscreen = true;
        } else if (option == "scale=aspect") {
            settings.scale = ScaleMode::Aspect;
        } else if (option == "scale=square") {
            settings.scale = ScaleMode::Square;
        } else if (option == "scale=integer") {
            settings.scale = ScaleMode::Integer;
        } else if (option.rfind("scale=", 0) == 0) {
            error = "--" + option + ": the scale is aspect, square or integer";
            return false;
        }
    }
    return true;
}

keys::PcKey pcKeyOfScancode(int scancode) {
    using namespace keys;
    static const std::array<PcKey, SDL_NUM_SCANCODES> table = [] {
        std::array<PcKey, SDL_NUM_SCANCODES> t{};
        static constexpr uint8_t letters[26] = {
            0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = letters[i];
        for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_1 + i] = PcKey(0x02 + i);  // 1..9, 0
        for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = functionKey(i + 1);
        for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_KP_1 + i] = keypadDigitKey((i + 1) % 10);
        const std::pair<SDL_Scancode, PcKey> others[] = {
            {SDL_SCANCODE_RETURN, EnterKey},
            {SDL_SCANCODE_ESCAPE, EscKey},
            {SDL_SCANCODE_BACKSPACE, BackspaceKey},
            {SDL_SCANCODE_TAB, TabKey},
            {SDL_SCANCODE_SPACE, SpaceKey},
            {SDL_SCANCODE_MINUS, 0x0C},
            {SDL_SCANCODE_EQUALS, 0x0D},
            {SDL_SCANCODE_LEFTBRACKET, 0x1A},
            {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
            {SDL_SCANCODE_BACKSLASH, 0x2B},
            {SDL_SCANCODE_NONUSHASH, 0x2B},
            {SDL_SCANCODE_SEMICOLON, 0x27},
            {SDL_SCANCODE_APOSTROPHE, 0x28},
            {SDL_SCANCODE_GRAVE, 0x29},
            {SDL_SCANCODE_COMMA, 0x33},
            {SDL_SCANCODE_PERIOD, 0x34},
            {SDL_SCANCODE_SLASH, 0x35},
            {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
            {SDL_SCANCODE_CAPSLOCK, 0x3A},
            {SDL_SCANCODE_PRINTSCREEN, grey(0x37)},
            {SDL_SCANCODE_SCROLLLOCK, 0x46},
            {SDL_SCANCODE_PAUSE, PauseKey},
            {SDL_SCANCODE_INSERT, InsertKey},
            {SDL_SCANCODE_HOME, HomeKey},
            {SDL_SCANCODE_PAGEUP, PageUpKey},
            {SDL_SCANCODE_DELETE, DeleteKey},
            {SDL_SCANCODE_END, EndKey},
            {SDL_SCANCODE_PAGEDOWN, PageDownKey},
            {SDL_SCANCODE_RIGHT, RightKey},
            {SDL_SCANCODE_LEFT, LeftKey},
            {SDL_SCANCODE_DOWN, DownKey},
            {SDL_SCANCODE_UP, UpKey},
            {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
            {SDL_SCANCODE_KP_DIVIDE, grey(0x35)},
            {SDL_SCANCODE_KP_MULTIPLY, 0x37},
            {SDL_SCANCODE_KP_MINUS, 0x4A},
            {SDL_SCANCODE_KP_PLUS, 0x4E},
            {SDL_SCANCODE_KP_ENTER, grey(0x1C)},
            {SDL_SCANCODE_KP_PERIOD, 0x53},
            {SDL_SCANCODE_APPLICATION, grey(0x5D)},
            {SDL_SCANCODE_LCTRL, LeftCtrlKey},
            {SDL_SCANCODE_LSHIFT, LeftShiftKey},
            {SDL_SCANCODE_LALT, LeftAltKey},
            {SDL_SCANCODE_LGUI, grey(0x5B)},
            {SDL_SCANCODE_RCTRL, RightCtrlKey},
            {SDL_SCANCODE_RSHIFT, RightShiftKey},
            {SDL_SCANCODE_RALT, RightAltKey},
            {SDL_SCANCODE_RGUI, grey(0x5C)},
        };
        for (auto [sdl, pc] : others) t[sdl] = pc;
        return t;
    }();
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return NoKey;
    return table[size_t(scancode)];
}

}  // namespace window

namespace {

using namespace window;
using keys::PcKey;

int64_t wallNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

bool named(const char* variable) {
    const char* v = std::getenv(variable);
    return v != nullptr && *v != 0;
}

// Starts SDL's video on a display that shows something. Left to itself, SDL falls back to its
// offscreen driver when no display answers, and the program would run unseen for ever: unless
// SDL_VIDEODRIVER names a driver, only the displays the environment names are tried (the
// console's own screen when it names none).
bool startVideo(std::string& error) {
    std::string drivers;
    if (!named("SDL_VIDEODRIVER")) {
        if (named("WAYLAND_DISPLAY")) drivers = "wayland";
        if (named("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
        if (drivers.empty()) drivers = "KMSDRM";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    std::string where;
    if (named("DISPLAY")) where = std::string("DISPLAY=") + std::getenv("DISPLAY");
    if (named("WAYLAND_DISPLAY"))
        where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") +
                 std::getenv("WAYLAND_DISPLAY");
    if (named("SDL_VIDEODRIVER"))
        where += (where.empty() ? "" : ", ") + std::string("SDL_VIDEODRIVER=") +
                 std::getenv("SDL_VIDEODRIVER");
    if (where.empty()) where = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    error = "no display can be reached to open a window (" + where + ": " + SDL_GetError() +
            "); use --display=terminal, or --display=none for a run without a screen";
    return false;
}

// Whether the window's display has a window manager, which does what full screen asks. On X
// without one, SDL takes the window for full screen while it keeps its size, and draws as if
// it were the whole screen: the front end then makes it full screen itself.
bool hasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    ::Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &after, &data);
    if (data != nullptr) XFree(data);
    return status == Success && items == 1;
}

// Whether the kernel has a graphics card to offer (a DRM device).
bool graphicsCardPresent() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
}

// Whether a renderer draws with a graphics card: OpenGL drawn by Mesa in software is not one.
bool drawsOnACard(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED))
        return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return true;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (name == nullptr) return false;
    const std::string gl(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"})
        if (gl.find(soft) != std::string::npos) return false;
    return true;
}

// Columns [low, high) of a row; empty when low >= high.
struct Span {
    int low = 0, high = 0;
    bool empty() const { return low >= high; }
    Span with(Span o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(low, o.low), std::max(high, o.high)};
    }
};

// Appends the runs of columns of a row that changed, runs less than JoinGap apart taken as
// one: a few dots in a row redraw a few narrow runs, not all the row between the first and
// the last. Most rows are the same; the others are compared 32 bytes at a time.
template <typename Pixel>
void appendChangedRuns(const Pixel* now, const Pixel* was, int w, std::vector<Span>& out) {
    constexpr int Step = 32 / int(sizeof(Pixel)), JoinGap = 4;
    if (std::memcmp(now, was, size_t(w) * sizeof(Pixel)) == 0) return;
    const size_t first = out.size();
    auto changed = [&](int x) {
        if (out.size() > first && x - out.back().high < JoinGap) {
            out.back().high = x + 1;
        } else {
            out.push_back({x, x + 1});
        }
    };
    int x = 0;
    for (; x + Step <= w; x += Step) {
        if (std::memcmp(now + x, was + x, Step * sizeof(Pixel)) == 0) continue;
        for (int i = x; i < x + Step; ++i)
            if (now[i] != was[i]) changed(i);
    }
    for (; x < w; ++x)
        if (now[x] != was[x]) changed(x);
}

class WindowFrontEnd final : public FrontEnd {
  public:
    WindowFrontEnd(const WindowSettings& settings, const std::string& program)
        : settings_(settings), titles_(program) {}
    ~WindowFrontEnd() override { shutdown(); }

    bool start(const std::string& title, std::string& error) {
        if (!startVideo(error)) return false;
        videoStarted_ = true;
        int w = 960, h = 720;                                         // a 4:3 monitor
        if (settings_.scale != ScaleMode::Aspect) w = 1440, h = 800;  // the text frame twice
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            Rect fit = frameRect(ScaleMode::Square, w, h, usable.w * 9 / 10, usable.h * 9 / 10);
            if (fit.w < w) w = fit.w, h = fit.h;
        }
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                   h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            shutdown();
            return false;
        }
        SDL_SetWindowMinimumSize(window_, 320, 240);
        managed_ = hasWindowManager(window_);
        SDL_SysWMinfo system;
        SDL_VERSION(&system.version);
        if (SDL_GetWindowWMInfo(window_, &system) && system.subsystem == SDL_SYSWM_X11)
            xDisplay_ = system.info.x11.display;
        // No card behind SDL's offscreen and dummy windows, nor on a machine without one: no
        // renderer is tried there (Mesa would set up its software GL only to be dropped).
        const std::string driver = SDL_GetCurrentVideoDriver();
        if (driver != "offscreen" && driver != "dummy" && graphicsCardPresent())
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ && !drawsOnACard(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (renderer_) {
            SDL_RendererInfo info;
            targets_ = SDL_GetRendererInfo(renderer_, &info) == 0 &&
                       (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        } else {
            // The native surface of the window (shared memory on X), not a texture behind it.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (SDL_GetWindowSurface(window_) == nullptr) {
                error = std::string("cannot draw in the window: ") + SDL_GetError();
                shutdown();
                return false;
            }
        }
        SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
        SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
        if (settings_.fullscreen) setFullScreen(true);
        open_ = true;
        return true;
    }

    // Events are taken in pollInput, which follows every frame, and while waiting: asking the
    // display for them costs system calls, so it is not done again here.
    void present() override {
        if (!open_) return;
        std::string title;
        if (titles_.update(title)) SDL_SetWindowTitle(window_, title.c_str());
        int outW = 0, outH = 0;
        outputSize(outW, outH);
        // Nothing new on the screen, in a window as it was: nothing to draw.
        const uint64_t count = screen::changeCount();
        if (!exposed_ && count == shownCount_ && outW == shownW_ && outH == shownH_) return;
        const int shownWidth = image_.width, shownHeight = image_.height;
        const bool windowChanged = exposed_ || outW != shownW_ || outH != shownH_;
        // Only a window drawn a part at a time needs to know what changed.
        const bool partly = !renderer_ && !windowChanged;
        const bool changesKnown = nextFrame(partly) && partly;
        if (image_.width <= 0 || image_.height <= 0 || outW <= 0 || outH <= 0) return;
        const bool whole =
            windowChanged || image_.width != shownWidth || image_.height != shownHeight;
        exposed_ = false;
        shownCount_ = count;
        shownW_ = outW;
        shownH_ = outH;
        if (renderer_) {
            drawWithCard(outW, outH);
        } else {
            drawOnSurface(whole || !changesKnown);
        }
    }

    void pollInput(std::vector<uint8_t>& scanCodes) override {
        // Right after a wait the events are in already.
        if (!waited_) handleEvents();
        waited_ = false;
        scanCodes.insert(scanCodes.end(), codes_.begin(), codes_.end());
        codes_.clear();
    }

    void waitInput(int64_t nanos) override {
        int64_t end = wallNanos() + nanos;
        while (open_ && codes_.empty()) {
            int64_t left = end - wallNanos();
            if (left <= 0) return;
            if (xDisplay_ != nullptr) {
                if (!sleepOnDisplay(left)) return;
                continue;
            }
            if (left < 1'000'000) {  // below SDL's millisecond timeout
                timespec ts{0, long(left)};
                nanosleep(&ts, nullptr);
                return;
            }
            // The timeout rounded up, not down: one wake-up for the whole wait, not a second
            // for the rest below a millisecond.
            SDL_Event e;
            const bool got = SDL_WaitEventTimeout(&e, int((left + 999'999) / 1'000'000)) != 0;
            waited_ = true;
            if (!got) return;
            handleEvent(e);
            handleEvents();
        }
    }

    bool closed() const override { return closed_; }

    void shutdown() override {
        // A program that ends by itself leaves its last text on the terminal it was started
        // from, as under DOS; the window takes its screen with it.
        std::string lastWords = open_ && !closed_ && ::isatty(STDOUT_FILENO) ? lastTextLines() : "";
        open_ = false;
        if (sharp_) SDL_DestroyTexture(sharp_);
        if (frame_) SDL_DestroyTexture(frame_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        sharp_ = frame_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        xDisplay_ = nullptr;
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
        if (!lastWords.empty()) {
            std::fputs(lastWords.c_str(), stdout);
            std::fflush(stdout);
        }
    }

    void setCapture(bool on) { capture_ = on; }
    void resize(int w, int h) {
        if (!window_) return;
        SDL_SetWindowSize(window_, w, h);
        handleEvents();
    }
    const Image& captured() const { return captured_; }
    bool fullScreen() const { return fullScreen_; }
    void toggleFullScreen() { setFullScreen(!fullScreen_); }

  private:
    void outputSize(int& w, int& h) {
        if (renderer_) {
            SDL_GetRendererOutputSize(renderer_, &w, &h);
        } else {
            SDL_Surface* surface = SDL_GetWindowSurface(window_);
            w = surface ? surface->w : 0;
            h = surface ? surface->h : 0;
        }
    }

    // Full screen as the window manager gives it, or, without one, the window itself moved
    // over the whole display and back.
    void setFullScreen(bool on) {
        if (on == fullScreen_ || !window_) return;
        fullScreen_ = on;
        exposed_ = true;
        if (managed_) {
            SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            return;
        }
        if (on) {
            SDL_GetWindowPosition(window_, &restore_.x, &restore_.y);
            SDL_GetWindowSize(window_, &restore_.w, &restore_.h);
            SDL_Rect display{0, 0, restore_.w, restore_.h};
            SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        } else {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, restore_.w, restore_.h);
            SDL_SetWindowPosition(window_, restore_.x, restore_.y);
        }
    }

    // The CPU's way: the frame scaled into the window's surface, only the rows that changed
    // unless the whole window must be drawn.
    void drawOnSurface(bool whole) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        const Rect dst =
            frameRect(settings_.scale, image_.width, image_.height, surface->w, surface->h);
        if (whole || dst.w != int(columns_.first.size()) || dst.h != int(rows_.first.size())) {
            columns_ = scaleTable(image_.width, dst.w);
            rows_ = scaleTable(image_.height, dst.h);
            readersOfColumns();
            whole = true;
        }
        const bool direct = surface->format->BytesPerPixel == 4 &&
                            surface->format->Rmask == 0xFF0000 &&
                            surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
        if (!direct) canvas_.resize(size_t(surface->w) * size_t(surface->h));
        uint32_t* pixels = direct ? static_cast<uint32_t*>(surface->pixels) : canvas_.data();
        const size_t pitch = direct ? size_t(surface->pitch) / 4 : size_t(surface->w);
        if (direct && SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        updates_.clear();
        if (whole) {
            for (int y = 0; y < surface->h; ++y)
                std::fill_n(pixels + size_t(y) * pitch, surface->w, 0u);
            scaleRows(image_, columns_, rows_, 0, dst.h, 0, dst.w,
                      pixels + size_t(dst.y) * pitch + size_t(dst.x), pitch, scratch_);
            updates_.push_back({0, 0, surface->w, surface->h});
        } else {
            // Each window row redraws only the columns that read the changed pixels of its
            // source rows, so that a few moving dots redraw little; the rows that changed go
            // to the screen in bands.
            uint32_t* const origin = pixels + size_t(dst.y) * pitch + size_t(dst.x);
            int bandStart = -1, spansSource = -1;
            bool spansBlended = false;
            Span band;
            for (int y = 0; y <= dst.h; ++y) {
                Span hull;
                if (y < dst.h) {
                    // Neighbouring window rows mostly scale the same source rows.
                    const int source = rows_.first[size_t(y)];
                    const uint32_t wy = rows_.weight[size_t(y)];
                    if (source != spansSource || (wy != 0) != spansBlended) {
                        rowSpans(source, wy != 0);
                        spansSource = source;
                        spansBlended = wy != 0;
                    }
                    if (!spans_.empty()) {
                        scaleSpans(source, wy, origin + size_t(y) * pitch);
                        hull = {spans_.front().low, spans_.back().high};
                    }
                }
                if (hull.empty()) {
                    if (bandStart >= 0)
                        updates_.push_back({dst.x + band.low, dst.y + bandStart,
                                            band.high - band.low, y - bandStart});
                    bandStart = -1;
                } else {
                    band = bandStart < 0 ? hull : band.with(hull);
                    if (bandStart < 0) bandStart = y;
                }
            }
        }
        if (direct && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (!direct) {
            SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
                canvas_.data(), surface->w, surface->h, 32, surface->w * 4, SDL_PIXELFORMAT_RGB888);
            if (from != nullptr) {
                for (SDL_Rect r : updates_) SDL_BlitSurface(from, &r, surface, &r);
                SDL_FreeSurface(from);
            }
        }
        if (capture_) {
            captured_.width = surface->w;
            captured_.height = surface->h;
            captured_.pixels.resize(size_t(surface->w) * size_t(surface->h));
            for (int row = 0; row < surface->h; ++row)
                std::copy_n(pixels + size_t(row) * pitch, surface->w,
                            captured_.pixels.begin() + ptrdiff_t(size_t(row) * size_t(surface->w)));
            for (uint32_t& p : captured_.pixels) p &= 0xFFFFFF;
        }
        if (!updates_.empty())
            SDL_UpdateWindowSurfaceRects(window_, updates_.data(), int(updates_.size()));
    }

    // The frame of the screen into image_, and (when `changes` asks, or in mode 13h) into runs_
    // the changed runs of each of its rows since the frame shown before; false when they are
    // not known. In mode 13h the frame's bytes are compared (a quarter of its pixels'), and
    // while the palette stays only the pixels that changed are looked up in it.
    bool nextFrame(bool changes) {
        const bool compare = !image_.pixels.empty();
        if (screen::mode() == 0x13) {
            screen::renderIndexed(indexes_);
            uint32_t palette[256] = {};
            for (size_t i = 0; i < indexes_.palette.size() && i < 256; ++i) {
                const Rgb c = indexes_.palette[i];
                palette[i] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
            }
            const bool sameShape = indexes_.width == image_.width &&
                                   indexes_.height == image_.height &&
                                   shownIndexes_.size() == indexes_.indexes.size();
            if (compare && sameShape && std::equal(palette, palette + 256, palette_)) {
                findChanges(indexes_.indexes.data(), shownIndexes_.data());
                const size_t w = size_t(image_.width);
                for (int row = 0; row < image_.height; ++row) {
                    for (uint32_t i = rowRuns_[size_t(row)]; i < rowRuns_[size_t(row) + 1]; ++i) {
                        const size_t at = size_t(row) * w;
                        for (int x = runs_[i].low; x < runs_[i].high; ++x)
                            image_.pixels[at + size_t(x)] =
                                palette[indexes_.indexes[at + size_t(x)]];
                    }
                }
                std::swap(shownIndexes_, indexes_.indexes);
                return true;
            }
            next_.width = indexes_.width;
            next_.height = indexes_.height;
            next_.pixels.resize(indexes_.indexes.size());
            for (size_t i = 0; i < next_.pixels.size(); ++i)
                next_.pixels[i] = palette[indexes_.indexes[i]];
            std::copy(palette, palette + 256, palette_);
            std::swap(shownIndexes_, indexes_.indexes);
        } else {
            screen::render(next_);
            shownIndexes_.clear();
        }
        const bool known =
            changes && compare && next_.width == image_.width && next_.height == image_.height;
        if (known) findChanges(next_.pixels.data(), image_.pixels.data());
        std::swap(image_, next_);
        return known;
    }

    // The changed runs of each source row of the frame: `now` against `was`, both of its size.
    template <typename Pixel>
    void findChanges(const Pixel* now, const Pixel* was) {
        const int w = image_.width;
        runs_.clear();
        rowRuns_.resize(size_t(image_.height) + 1);
        for (int source = 0; source < image_.height; ++source) {
            rowRuns_[size_t(source)] = uint32_t(runs_.size());
            const size_t at = size_t(source) * size_t(w);
            appendChangedRuns(now + at, was + at, w, runs_);
        }
        rowRuns_[size_t(image_.height)] = uint32_t(runs_.size());
    }

    // For each source column, the window columns that read it: from the first that takes it
    // as its own or blends it in as the next one, up to (not including) the first of the next
    // source column.
    void readersOfColumns() {
        const auto& from = columns_.first;
        const int w = image_.width;
        firstReader_.assign(size_t(w) + 1, 0);
        endReader_.assign(size_t(w) + 1, 0);
        for (int c = 0; c <= w; ++c) {
            const int end = int(std::lower_bound(from.begin(), from.end(), c) - from.begin());
            int first = end;
            if (c > 0)
                for (int x = endReader_[size_t(c - 1)]; x < end; ++x)
                    if (columns_.weight[size_t(x)] != 0) {
                        first = x;
                        break;
                    }
            firstReader_[size_t(c)] = first;
            endReader_[size_t(c)] = end;
        }
    }

    // Into spans_: the window's columns a row scaled from `source` (blended with the next
    // row when `blended`) must redraw, in order, joined where they meet.
    void rowSpans(int source, bool blended) {
        spans_.clear();
        auto add = [&](int row) {
            for (uint32_t i = rowRuns_[size_t(row)]; i < rowRuns_[size_t(row) + 1]; ++i) {
                const Span r = runs_[i];
                const Span c{firstReader_[size_t(r.low)], endReader_[size_t(r.high)]};
                if (!c.empty()) spans_.push_back(c);
            }
        };
        add(source);
        if (blended) {
            const auto middle = spans_.end() - spans_.begin();
            add(source + 1);
            merged_.resize(spans_.size());
            std::merge(spans_.begin(), spans_.begin() + middle, spans_.begin() + middle,
                       spans_.end(), merged_.begin(),
                       [](const Span& a, const Span& b) { return a.low < b.low; });
            std::swap(spans_, merged_);
        }
        size_t n = 0;
        for (const Span& c : spans_) {
            if (n > 0 && c.low <= spans_[n - 1].high) {
                spans_[n - 1].high = std::max(spans_[n - 1].high, c.high);
            } else {
                spans_[n++] = c;
            }
        }
        spans_.resize(n);
    }

    // The spans_ of one window row, scaled as scaleRows scales them, straight from the source
    // rows: the spans are a few pixels wide, too narrow for scaled lines to pay.
    void scaleSpans(int source, uint32_t wy, uint32_t* out) const {
        const size_t w = size_t(image_.width);
        const uint32_t* upper = image_.pixels.data() + size_t(source) * w;
        const uint32_t* lower = wy != 0 ? upper + w : upper;
        const int* first = columns_.first.data();
        const uint16_t* weight = columns_.weight.data();
        for (const Span& span : spans_) {
            for (int x = span.low; x < span.high; ++x) {
                const int c = first[x];
                const uint32_t wx = weight[x];
                uint32_t a = upper[c];
                if (wx != 0) a = blend(a, upper[c + 1], wx);
                if (wy != 0) {
                    uint32_t b = lower[c];
                    if (wx != 0) b = blend(b, lower[c + 1], wx);
                    a = blend(a, b, wy);
                }
                out[x] = a;
            }
        }
    }

    // The card's way: the frame uploaded, enlarged and filtered into the window.
    void drawWithCard(int outW, int outH) {
        if (!frame_ || frameW_ != image_.width || frameH_ != image_.height) {
            if (frame_) SDL_DestroyTexture(frame_);
            frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, image_.width, image_.height);
            if (!frame_) return;
            SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
            frameW_ = image_.width;
            frameH_ = image_.height;
        }
        SDL_UpdateTexture(frame_, nullptr, image_.pixels.data(), image_.width * 4);
        Rect dst = frameRect(settings_.scale, image_.width, image_.height, outW, outH);
        SDL_Texture* source = enlarged(dst);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_Rect d{dst.x, dst.y, dst.w, dst.h};
        SDL_RenderCopy(renderer_, source, nullptr, &d);
        if (capture_) readBack(outW, outH);
        SDL_RenderPresent(renderer_);
    }

    // The frame enlarged by whole multiples to at least the size it is shown at, unfiltered;
    // drawing that into `dst` with filtering gives sharp pixels with smooth edges.
    SDL_Texture* enlarged(const Rect& dst) {
        int kx = (dst.w + frameW_ - 1) / std::max(frameW_, 1);
        int ky = (dst.h + frameH_ - 1) / std::max(frameH_, 1);
        bool exact = dst.w == kx * frameW_ && dst.h == ky * frameH_;
        if (!targets_ || exact || settings_.scale == ScaleMode::Integer || kx < 1 || ky < 1) {
            SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
            return frame_;
        }
        int w = kx * frameW_, h = ky * frameH_;
        if (!sharp_ || sharpW_ != w || sharpH_ != h) {
            if (sharp_) SDL_DestroyTexture(sharp_);
            sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       w, h);
            if (!sharp_) return frame_;
            SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
            sharpW_ = w;
            sharpH_ = h;
        }
        SDL_SetRenderTarget(renderer_, sharp_);
        SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
        return sharp_;
    }

    void readBack(int w, int h) {
        captured_.width = w;
        captured_.height = h;
        captured_.pixels.assign(size_t(w) * size_t(h), 0);
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, captured_.pixels.data(),
                             w * 4);
        for (uint32_t& p : captured_.pixels) p &= 0xFFFFFF;
    }

    // On X the wait sleeps on the display's connection itself, to the nanosecond: SDL's own
    // wait reads the display three times before it sleeps, some twenty system calls a frame.
    // Events already read off the connection (while a frame was sent) are taken without
    // sleeping; SDL's queue is read whenever the connection has something or a signal came
    // (SDL makes Ctrl+C a quit). False when the time is up with nothing come.
    bool sleepOnDisplay(int64_t nanos) {
        waited_ = true;
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
            XEventsQueued(xDisplay_, QueuedAlready) > 0) {
            handleEvents();
            return true;
        }
        pollfd connection{ConnectionNumber(xDisplay_), POLLIN, 0};
        const timespec timeout{time_t(nanos / 1'000'000'000), long(nanos % 1'000'000'000)};
        const int ready = ::ppoll(&connection, 1, &timeout, nullptr);
        if (ready == 0) return false;
        if (ready < 0 && errno != EINTR) {
            ::nanosleep(&timeout, nullptr);
            return false;
        }
        handleEvents();
        return true;
    }

    void handleEvents() {
        SDL_Event e;
        while (open_ && SDL_PollEvent(&e)) handleEvent(e);
    }

    void handleEvent(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                switchOff();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) switchOff();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    exposed_ = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                handleKey(e.key);
                break;
            default:
                break;
        }
    }

    void handleKey(const SDL_KeyboardEvent& k) {
        int sc = k.keysym.scancode;
        if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
        bool down = k.type == SDL_KEYDOWN;
        if (down && k.repeat) return;
        if (sc == SDL_SCANCODE_RETURN && down && (k.keysym.mod & KMOD_ALT)) {
            toggleFullScreen();
            swallowed_[size_t(sc)] = true;
            return;
        }
        if (!down && swallowed_[size_t(sc)]) {
            swallowed_[size_t(sc)] = false;
            return;
        }
        PcKey key = pcKeyOfScancode(sc);
        if (key == keys::NoKey) return;
        if (down) {
            if (held_[size_t(sc)]) return;
            if (key == keys::PauseKey && (k.keysym.mod & KMOD_CTRL)) {
                keys::appendMake(keys::CtrlBreakKey, codes_);  // Ctrl+Pause is Break
                return;
            }
            held_[size_t(sc)] = key != keys::PauseKey;
            keys::appendMake(key, codes_);
        } else if (held_[size_t(sc)]) {
            held_[size_t(sc)] = false;
            keys::appendBreak(key, codes_);
        }
    }

    void releaseAll() {
        for (size_t sc = 0; sc < held_.size(); ++sc) {
            if (!held_[sc]) continue;
            held_[sc] = false;
            keys::appendBreak(pcKeyOfScancode(int(sc)), codes_);
        }
        swallowed_.fill(false);
    }

    // The window's close button: the PC is switched off.
    void switchOff() {
        closed_ = true;
        exitProgram(0);
    }

    WindowSettings settings_;
    TitleWatch titles_;
    bool videoStarted_ = false;
    bool open_ = false;
    SDL_Window* window_ = nullptr;
    bool managed_ = true;
    ::Display* xDisplay_ = nullptr;  // the window's X display, when it is on X
    bool fullScreen_ = false;
    SDL_Rect restore_{};  // the window's place before full screen without a window manager
    // Drawing with a card.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    SDL_Texture* sharp_ = nullptr;
    int frameW_ = 0, frameH_ = 0, sharpW_ = 0, sharpH_ = 0;
    bool targets_ = false;
    // Drawing on the CPU.
    ScaleTable columns_, rows_;
    std::vector<uint32_t> canvas_;   // the window's pixels, when its surface has another format
    std::vector<uint32_t> scratch_;  // two source rows scaled across
    std::vector<SDL_Rect> updates_;
    std::vector<Span> runs_;         // the changed runs of all source rows since the last drawing
    std::vector<uint32_t> rowRuns_;  // where each source row's runs start in runs_
    std::vector<int> firstReader_, endReader_;  // the window columns reading each source column
    std::vector<Span> spans_, merged_;          // a window row's columns to redraw
    Image image_;                               // the frame in the window
    Image next_;                                // the scanout of the next frame
    IndexedImage indexes_;                      // mode 13h: the next frame's bytes
    std::vector<uint8_t> shownIndexes_;         // ... and the bytes of the frame in the window
    uint32_t palette_[256] = {};                // ... and its palette
    uint64_t shownCount_ = ~uint64_t(0);
    int shownW_ = 0, shownH_ = 0;
    bool exposed_ = true;
    bool waited_ = false;  // the display's events were taken while waiting, since the last poll
    std::vector<uint8_t> codes_;
    std::array<bool, SDL_NUM_SCANCODES> held_{};
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};
    bool closed_ = false;
    bool capture_ = false;
    Image captured_;
};

}  // namespace

namespace window {

void resizeWindow(FrontEnd& window, int width, int height) {
    if (auto* w = dynamic_cast<WindowFrontEnd*>(&window)) w->resize(width, height);
}

void captureFrames(FrontEnd& window, bool on) {
    if (auto* w = dynamic_cast<WindowFrontEnd*>(&window)) w->setCapture(on);
}

bool lastCapturedFrame(FrontEnd& window, Image& out) {
    auto* w = dynamic_cast<WindowFrontEnd*>(&window);
    if (!w || w->captured().width == 0) return false;
    out = w->captured();
    return true;
}

void toggleFullScreen(FrontEnd& window) {
    if (auto* w = dynamic_cast<WindowFrontEnd*>(&window)) w->toggleFullScreen();
}

std::unique_ptr<FrontEnd> openWindow(const Options& options, const std::string& program,
                                     std::string& error) {
    WindowSettings settings;
    if (!parseWindowSettings(options.frontEndOptions, settings, error)) return nullptr;
    auto frontEnd = std::make_unique<WindowFrontEnd>(settings, program);
    if (!frontEnd->start(program, error)) return nullptr;
    return frontEnd;
}

bool displayReachable() {
    std::string error;
    if (!startVideo(error)) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

}  // namespace window
}  // namespace pc

// The module's entry points, looked up by name when the programs open it.
extern "C" {

pc::FrontEnd* ombrelOpenWindow(const pc::Options* options, const char* program,
                               std::string* error) {
    return pc::window::openWindow(*options, program, *error).release();
}

int ombrelDisplayReachable() {
    return pc::window::displayReachable() ? 1 : 0;
}
}
