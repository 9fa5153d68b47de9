// The window's frame placement, settings and key table.
#include "window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace pc::window {
namespace {

TEST(FrameRect, ShapesOfTheScaleModes) {
    struct Case {
        const char* name;
        ScaleMode mode;
        int imageW, imageH, windowW, windowH;
        Rect expected;
    };
    const Case cases[] = {
        {"text frame as a 4:3 monitor", ScaleMode::Aspect, 720, 400, 1000, 600, {100, 0, 800, 600}},
        {"mode 13h as a 4:3 monitor", ScaleMode::Aspect, 320, 200, 800, 1000, {0, 200, 800, 600}},
        {"square text pixels", ScaleMode::Square, 720, 400, 1000, 1000, {0, 222, 1000, 556}},
        {"integer fits three times", ScaleMode::Integer, 320, 200, 1000, 700, {20, 50, 960, 600}},
        {"integer in a small window", ScaleMode::Integer, 720, 400, 360, 400, {0, 100, 360, 200}},
        {"no window", ScaleMode::Aspect, 720, 400, 0, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameRect(c.mode, c.imageW, c.imageH, c.windowW, c.windowH), c.expected)
            << c.name;
    }
}

TEST(WindowSettings, ScaleAndFullScreenOptions) {
    WindowSettings s;
    std::string error;
    ASSERT_TRUE(parseWindowSettings({"scale=integer", "fullscreen"}, s, error));
    EXPECT_EQ(s.scale, ScaleMode::Integer);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_FALSE(parseWindowSettings({"scale=huge"}, s, error));
    EXPECT_NE(error.find("aspect, square or integer"), std::string::npos);
}

TEST(KeyTable, ScancodesToSetOne) {
    using namespace keys;
    struct Case {
        SDL_Scancode sdl;
        PcKey pc;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_M, 0x32},
        {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_UP, grey(0x48)},
        {SDL_SCANCODE_KP_1, 0x4F},
        {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_9, 0x49},
        {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_ENTER, grey(0x1C)},
        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_RCTRL, grey(0x1D)},
        {SDL_SCANCODE_RALT, grey(0x38)},
        {SDL_SCANCODE_KP_DIVIDE, grey(0x35)},
        {SDL_SCANCODE_DELETE, grey(0x53)},
        {SDL_SCANCODE_PAUSE, PauseKey},
        {SDL_SCANCODE_F13, NoKey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pcKeyOfScancode(c.sdl), c.pc) << SDL_GetScancodeName(c.sdl);
    }
    EXPECT_EQ(pcKeyOfScancode(-1), NoKey);
    EXPECT_EQ(pcKeyOfScancode(SDL_NUM_SCANCODES), NoKey);
}

}  // namespace
}  // namespace pc::window
