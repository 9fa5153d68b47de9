// The window front end on SDL's offscreen video driver: a program of the suite runs in a
// window, gets keys as SDL events, and the frame read back from the renderer is compared with
// the scanout of the same frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontends.h"
#include "pc/host/clock.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/pc.h"
#include "quarters.h"
#include "run_program.h"
#include "window.h"
#include "x_server.h"
// After the machine's headers: Xlib's macros (None, Status) would clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

void pushKey(SDL_Scancode sc, bool down, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void pushWindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = Uint8(id);
    SDL_PushEvent(&e);
}

uint16_t readKey() {
    pc::Regs r;
    r.ax = 0x1000;
    pc::int86(0x16, r);
    return r.ax;
}

bool keyWaiting() {
    pc::Regs r;
    r.ax = 0x1100;
    pc::int86(0x16, r);
    return !r.zero();
}

void setMode(uint16_t ax) {
    pc::Regs r;
    r.ax = ax;
    pc::int86(0x10, r);
}

// The first top-level window the X server shows: the one window of the test's own server.
::Window viewableWindow(::Display* x) {
    ::Window root = 0, parent = 0, *children = nullptr, target = 0;
    unsigned int count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && target == 0; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, children[i], &a) != 0 && a.map_state == IsViewable)
            target = children[i];
    }
    if (children != nullptr) XFree(children);
    return target;
}

class WindowRun : public ::testing::Test {
  protected:
    void open(const char* scale, int width, int height, const char* driver = "offscreen") {
        ::setenv("SDL_VIDEODRIVER", driver, 1);
        // Plain software drawing: no GL stack needed.
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        // A machine with a person in front: waiting for a key does not end the run.
        pc::testing::boot({"--speed=max", "--display=window"});
        pc::Options options;
        options.frontEndOptions = {std::string("scale=") + scale};
        std::string error;
        window_ = pc::window::openWindow(options, "frontprobe", error);
        if (!window_) GTEST_SKIP() << "no " << driver << " window: " << error;
        if (width > 0) pc::window::resizeWindow(*window_, width, height);
        pc::window::captureFrames(*window_, true);
        pc::setFrontEnd(window_.get());
    }
    // A window on an X server of the test's own, which outlives it; the test is skipped when
    // there is none.
    void openOnX() {
        server_ = std::make_unique<testsupport::XServer>("1024x768x24");
        if (server_->display().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        open("aspect", 0, 0, "x11");
    }
    const std::string& display() const { return server_->display(); }
    void TearDown() override {
        pc::setFrontEnd(nullptr);
        window_.reset();
        if (server_) ::unsetenv("DISPLAY");
    }
    pc::Image shown() const {
        pc::Image img;
        EXPECT_TRUE(pc::window::lastCapturedFrame(*window_, img));
        return img;
    }

    std::unique_ptr<testsupport::XServer> server_;
    std::unique_ptr<pc::FrontEnd> window_;
};

TEST_F(WindowRun, KeysReachTheProgramAndTheWindowShowsTheScanout) {
    open("square", 720, 400);
    if (!window_) return;
    pc::con::start();
    pc::con::setAttribute(0x1E);
    pc::con::write("WINDOW PROBE \xDB\xB1\xC4\xC5");
    pc::con::setAttribute(0x8C);  // blinking, to catch a frame shown out of phase
    pc::con::write(" blink");

    pushKey(SDL_SCANCODE_A, true);
    pushKey(SDL_SCANCODE_A, false);
    pushKey(SDL_SCANCODE_DOWN, true);
    pushKey(SDL_SCANCODE_DOWN, false);
    pushKey(SDL_SCANCODE_KP_8, true);
    pushKey(SDL_SCANCODE_KP_8, false);
    EXPECT_EQ(readKey(), 0x1E61);
    EXPECT_EQ(readKey(), 0x50E0) << "grey Down with its E0h prefix";
    EXPECT_EQ(readKey(), 0x4800) << "keypad 8 without Num Lock";

    for (int frames : {1, 20}) {  // both phases of the blink
        pc::delayMilliseconds(uint32_t(frames * 15));
        pc::Image expected;
        pc::screen::render(expected);
        pc::Image got = shown();
        ASSERT_EQ(got.width, expected.width);
        ASSERT_EQ(got.height, expected.height);
        size_t differ = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i)
            differ += got.pixels[i] != expected.pixels[i];
        EXPECT_EQ(differ, 0u) << "pixels that differ from the scanout after " << frames;
    }
}

TEST_F(WindowRun, RepeatsAreDroppedAndFocusLossReleasesHeldKeys) {
    open("square", 720, 400);
    if (!window_) return;
    pushKey(SDL_SCANCODE_A, true);
    for (int i = 0; i < 5; ++i) pushKey(SDL_SCANCODE_A, true, true);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // the key goes up out of the window's sight
    pc::delayMilliseconds(2000);                  // a held key would repeat by now
    EXPECT_EQ(readKey(), 0x1E61);
    EXPECT_FALSE(keyWaiting()) << "a key stayed held, or SDL's repeats came through";

    pushKey(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);  // Alt+Enter: full screen, not a key
    pushKey(SDL_SCANCODE_RETURN, false, false, KMOD_LALT);
    pc::delayMilliseconds(100);
    EXPECT_FALSE(keyWaiting());
}

TEST_F(WindowRun, FourThirdsScalingFillsTheShapeWithSharpPixels) {
    open("aspect", 800, 480);
    if (!window_) return;
    setMode(0x0013);
    drawQuarters();
    pc::delayMilliseconds(30);
    pc::Image img = shown();
    ASSERT_EQ(img.width, 800);
    ASSERT_EQ(img.height, 480);
    auto at = [&img](int x, int y) { return img.pixels[size_t(y) * 800 + size_t(x)]; };
    // 640x480 in the middle, black bars beside it.
    EXPECT_EQ(at(40, 240), 0x000000u);
    EXPECT_EQ(at(760, 240), 0x000000u);
    EXPECT_EQ(at(80, 0), 0x0000AAu);
    EXPECT_EQ(at(240, 120), 0x0000AAu);
    EXPECT_EQ(at(560, 120), 0x00AA00u);
    EXPECT_EQ(at(240, 360), 0xAA0000u);
    EXPECT_EQ(at(719, 479), 0xFFFF55u);
}

// A few pixels that change between frames redraw only the window's columns they reach; the
// window then matches the whole frame scaled afresh, blended edges included. So does the frame
// after a change of the palette, which changes pixels the frame's bytes do not show.
TEST_F(WindowRun, ChangedPixelsRedrawAsTheWholeFrameWould) {
    // 320x200 shown 667 pixels wide and 500 high: columns and rows blend at the edges of
    // enlarged pixels.
    open("aspect", 800, 500);
    if (!window_) return;
    setMode(0x0013);
    drawQuarters();
    pc::delayMilliseconds(30);
    auto differing = [this]() {
        pc::Image scanout;
        pc::screen::render(scanout);
        const pc::window::Rect r = pc::window::frameRect(pc::window::ScaleMode::Aspect,
                                                         scanout.width, scanout.height, 800, 500);
        const pc::window::ScaleTable columns = pc::window::scaleTable(scanout.width, r.w);
        const pc::window::ScaleTable rows = pc::window::scaleTable(scanout.height, r.h);
        std::vector<uint32_t> expected(800 * 500, 0), scratch;
        pc::window::scaleRows(scanout, columns, rows, 0, r.h, 0, r.w,
                              expected.data() + size_t(r.y) * 800 + size_t(r.x), 800, scratch);
        const pc::Image img = shown();
        EXPECT_EQ(img.pixels.size(), expected.size());
        size_t differ = 0;
        for (size_t i = 0; i < expected.size() && i < img.pixels.size(); ++i)
            differ += img.pixels[i] != expected[i];
        return differ;
    };
    uint8_t* frame = pc::farPtr(pc::GraphicsSegment, 0);
    // Dots at the edges, beside the quarters' borders and alone in a row; a short run.
    for (int at : {0, 319, 200 * 320 - 1, 99 * 320 + 159, 100 * 320 + 160, 37 * 320 + 77})
        frame[at] = 15;
    for (int x = 250; x < 262; ++x) frame[150 * 320 + x] = 5;
    pc::delayMilliseconds(30);
    EXPECT_EQ(differing(), 0u) << "after the dots";

    pc::outPort(0x3C8, 15);  // the dots' colour, then another dot in it
    for (uint8_t v : {10, 40, 20}) pc::outPort(0x3C9, v);
    frame[60 * 320 + 60] = 15;
    pc::delayMilliseconds(30);
    EXPECT_EQ(differing(), 0u) << "after the palette";
}

TEST_F(WindowRun, ClosingTheWindowSwitchesThePcOff) {
    open("square", 720, 400);
    if (!window_) return;
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    try {
        pc::delayMilliseconds(100);
        FAIL() << "the program went on after the window was closed";
    } catch (const pc::testing::ProgramExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_TRUE(window_->closed());
}

// The size of the one window on the X server, as the server has it.
bool realWindowSize(const std::string& display, int& w, int& h) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return false;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x, children[i], &a) != 0 && a.map_state == IsViewable) {
                w = a.width;
                h = a.height;
                found = true;
            }
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(x);
    return found;
}

// Without a window manager SDL takes the window for full screen while the server keeps its
// size: the window is made full screen by the front end, and back again.
TEST_F(WindowRun, FullScreenWithoutAWindowManagerFillsTheDisplayAndComesBack) {
    openOnX();
    if (!window_) return;
    setMode(0x0013);
    drawQuarters();
    pc::delayMilliseconds(100);
    int w0 = 0, h0 = 0;
    ASSERT_TRUE(realWindowSize(display(), w0, h0));

    pc::window::toggleFullScreen(*window_);
    pc::delayMilliseconds(300);
    int w = 0, h = 0;
    ASSERT_TRUE(realWindowSize(display(), w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    pc::Image img = shown();
    ASSERT_EQ(img.width, 1024);
    ASSERT_EQ(img.height, 768);
    auto at = [&img](int x, int y) {
        return img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
    };
    EXPECT_EQ(at(256, 192), 0x0000AAu) << "the picture fills the display, not shifted";
    EXPECT_EQ(at(768, 576), 0xFFFF55u);

    pc::window::toggleFullScreen(*window_);
    pc::delayMilliseconds(300);
    ASSERT_TRUE(realWindowSize(display(), w, h));
    EXPECT_EQ(w, w0);
    EXPECT_EQ(h, h0);
    img = shown();
    EXPECT_EQ(img.width, w0);
    EXPECT_EQ(img.height, h0);
}

// On X what the server shows of the window is the frame drawn, after the whole frame and after
// a few changed pixels (only those are scaled and sent again).
TEST_F(WindowRun, TheServerShowsTheFramesDrawnOnX) {
    openOnX();
    if (!window_) return;
    setMode(0x0013);
    drawQuarters();
    auto differing = [&]() {
        pc::delayMilliseconds(100);
        const pc::Image drawn = shown();
        ::Display* x = XOpenDisplay(display().c_str());
        if (x == nullptr) return size_t(1);
        const ::Window target = viewableWindow(x);
        size_t differ = drawn.pixels.size();
        XImage* image = target == 0 ? nullptr
                                    : XGetImage(x, target, 0, 0, unsigned(drawn.width),
                                                unsigned(drawn.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            differ = 0;
            for (int y = 0; y < drawn.height; ++y)
                for (int px = 0; px < drawn.width; ++px)
                    differ += (XGetPixel(image, px, y) & 0xFFFFFF) !=
                              drawn.pixels[size_t(y) * size_t(drawn.width) + size_t(px)];
            XDestroyImage(image);
        }
        XCloseDisplay(x);
        return differ;
    };
    EXPECT_EQ(differing(), 0u) << "the whole frame";
    uint8_t* frame = pc::farPtr(pc::GraphicsSegment, 0);
    for (int at : {0, 99 * 320 + 159, 150 * 320 + 250, 199 * 320 + 319}) frame[at] = 15;
    EXPECT_EQ(differing(), 0u) << "after a few pixels";
}

// On X the window sleeps on the display's connection: a key pressed during a long wait ends
// the wait and reaches the PC then, not at the end of the wait.
TEST_F(WindowRun, AKeyPressedDuringAWaitEndsItOnX) {
    openOnX();
    if (!window_) return;
    pc::delayMilliseconds(50);
    std::thread presser([display = display()] {
        ::Display* x = XOpenDisplay(display.c_str());
        if (x == nullptr) return;
        const ::Window target = viewableWindow(x);
        ::usleep(200'000);
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = x;
        e.xkey.window = target;
        e.xkey.root = DefaultRootWindow(x);
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(x, XK_a);
        XSendEvent(x, target, True, KeyPressMask, &e);
        XCloseDisplay(x);
    });
    const auto start = std::chrono::steady_clock::now();
    window_->waitInput(20'000'000'000);
    const auto waited = std::chrono::steady_clock::now() - start;
    presser.join();
    std::vector<uint8_t> codes;
    window_->pollInput(codes);
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the wait went on after the key";
    EXPECT_EQ(codes, std::vector<uint8_t>{0x1E}) << "A's make code";
}

// The window module as the programs open it: with no display to reach, --display=window ends
// at once with the reason; with SDL's offscreen driver the program runs in its window.
TEST(WindowModule, NoDisplayEndsAtOnceAndOffscreenRuns) {
    const std::string probe = FRONT_PROBE;
    struct Case {
        const char* name;
        std::vector<std::string> env;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"a missing X display", {"DISPLAY=:219"}, 1, "no display can be reached"},
        {"x11 asked for, none there",
         {"DISPLAY=:219", "SDL_VIDEODRIVER=x11"},
         1,
         "no display can be reached"},
        {"no display named", {}, 1, "no display can be reached"},
        {"SDL's offscreen driver", {"SDL_VIDEODRIVER=offscreen"}, 3, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {
            "timeout",        "20", "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
            "SDL_VIDEODRIVER"};
        argv.insert(argv.end(), c.env.begin(), c.env.end());
        argv.insert(argv.end(), {probe, "--display=window", "--keys=idle; key Esc", "echo"});
        testsupport::RunResult r = testsupport::runProgram(argv);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
}

}  // namespace
