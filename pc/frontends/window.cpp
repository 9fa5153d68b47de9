// The window front end (SDL2).
//
// Every frame the machine presents is uploaded to a streaming texture and drawn at once, with
// vsync off: the virtual clock paces the frames at the mode's refresh rate. Scaling keeps the
// pixels sharp: the frame is first enlarged by whole multiples without filtering, and only
// that is filtered down to the window, so text stays crisp at any window size.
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
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>

#include "frontends.h"
#include "pc/program.h"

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

class WindowFrontEnd final : public FrontEnd {
  public:
    explicit WindowFrontEnd(const WindowSettings& settings) : settings_(settings) {}
    ~WindowFrontEnd() override { shutdown(); }

    bool start(const std::string& title, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        videoStarted_ = true;
        int w = 960, h = 720;                                         // a 4:3 monitor
        if (settings_.scale != ScaleMode::Aspect) w = 1440, h = 800;  // the text frame twice
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            Rect fit = frameRect(ScaleMode::Square, w, h, usable.w * 9 / 10, usable.h * 9 / 10);
            if (fit.w < w) w = fit.w, h = fit.h;
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                   h, flags);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            shutdown();
            return false;
        }
        SDL_SetWindowMinimumSize(window_, 320, 240);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            error = std::string("cannot draw in the window: ") + SDL_GetError();
            shutdown();
            return false;
        }
        SDL_RendererInfo info;
        targets_ = SDL_GetRendererInfo(renderer_, &info) == 0 &&
                   (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
        SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
        return true;
    }

    void present() override {
        if (!renderer_) return;
        handleEvents();
        if (!renderer_) return;
        screen::render(image_);
        if (image_.width <= 0 || image_.height <= 0) return;
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        // A frame like the one shown, in a window of the same size, is not drawn again: an
        // idle program costs the scanout alone.
        if (!exposed_ && outW == shownW_ && outH == shownH_ && image_.width == shown_.width &&
            image_.height == shown_.height && image_.pixels == shown_.pixels) {
            return;
        }
        exposed_ = false;
        shownW_ = outW;
        shownH_ = outH;
        std::swap(shown_, image_);
        if (!frame_ || frameW_ != shown_.width || frameH_ != shown_.height) {
            if (frame_) SDL_DestroyTexture(frame_);
            frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, shown_.width, shown_.height);
            if (!frame_) return;
            SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
            frameW_ = shown_.width;
            frameH_ = shown_.height;
        }
        SDL_UpdateTexture(frame_, nullptr, shown_.pixels.data(), shown_.width * 4);

        Rect dst = frameRect(settings_.scale, shown_.width, shown_.height, outW, outH);
        SDL_Texture* source = enlarged(dst);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_Rect d{dst.x, dst.y, dst.w, dst.h};
        SDL_RenderCopy(renderer_, source, nullptr, &d);
        if (capture_) readBack(outW, outH);
        SDL_RenderPresent(renderer_);
    }

    void pollInput(std::vector<uint8_t>& scanCodes) override {
        handleEvents();
        scanCodes.insert(scanCodes.end(), codes_.begin(), codes_.end());
        codes_.clear();
    }

    void waitInput(int64_t nanos) override {
        int64_t end = wallNanos() + nanos;
        while (renderer_ && codes_.empty()) {
            int64_t left = end - wallNanos();
            if (left <= 0) return;
            if (left < 1'000'000) {  // below SDL's millisecond timeout
                timespec ts{0, long(left)};
                nanosleep(&ts, nullptr);
                return;
            }
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, int(left / 1'000'000)) == 0) continue;
            handleEvent(e);
            handleEvents();
        }
    }

    bool closed() const override { return closed_; }

    void shutdown() override {
        if (sharp_) SDL_DestroyTexture(sharp_);
        if (frame_) SDL_DestroyTexture(frame_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        sharp_ = frame_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }

    void setCapture(bool on) { capture_ = on; }
    void resize(int w, int h) {
        if (!window_) return;
        SDL_SetWindowSize(window_, w, h);
        handleEvents();
    }
    const Image& captured() const { return captured_; }

  private:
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

    void handleEvents() {
        SDL_Event e;
        while (renderer_ && SDL_PollEvent(&e)) handleEvent(e);
    }

    void handleEvent(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                switchOff();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) switchOff();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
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
            bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    SDL_Texture* sharp_ = nullptr;
    int frameW_ = 0, frameH_ = 0, sharpW_ = 0, sharpH_ = 0;
    bool targets_ = false;
    Image image_;  // the scanout of this frame
    Image shown_;  // the frame in the window
    int shownW_ = 0, shownH_ = 0;
    bool exposed_ = true;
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

}  // namespace window

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const Options& options, const std::string& title,
                                             std::string& error) {
    WindowSettings settings;
    if (!parseWindowSettings(options.frontEndOptions, settings, error)) return nullptr;
    auto frontEnd = std::make_unique<WindowFrontEnd>(settings);
    if (!frontEnd->start(title, error)) return nullptr;
    return frontEnd;
}

bool windowAvailable() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) return false;
    // A display is named: see whether it answers.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

}  // namespace pc
