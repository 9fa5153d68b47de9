// Pixels in real terminals: kitty (the kitty graphics protocol) and xterm as a VT340 (sixel)
// under Xvfb, each running a program that takes a snapshot of its screen; the terminal's
// window, read back from the X server, must show the snapshot's pixels at a whole scale; and
// the images go when a signal ends the program. Skipped, with the reason, where Xvfb or the
// terminal is not installed or does not start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "png_reader.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "";
    size_t at = 0;
    while (at <= p.size()) {
        size_t colon = p.find(':', at);
        if (colon == std::string::npos) colon = p.size();
        if (::access((p.substr(at, colon - at) + "/" + name).c_str(), X_OK) == 0) return true;
        at = colon + 1;
    }
    return false;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Starts argv with `env` added; gives its pid. Its output goes to `log`.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& log, int keepFd = -1) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    FILE* out = std::fopen(log.c_str(), "a");
    if (out) {
        ::dup2(fileno(out), 1);
        ::dup2(fileno(out), 2);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) ::close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

class RealTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        dir_ = fs::path(::testing::TempDir()) /
               ("frontends_real_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1200x24",
                       "-nolisten", "tcp"},
                      {}, dir_ / "xvfb.log", fds[1]);
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) GTEST_SKIP() << "Xvfb did not start";
        display_ = ":" + number;
        x_ = XOpenDisplay(display_.c_str());
        if (!x_) GTEST_SKIP() << "cannot reach Xvfb on " << display_;
    }

    void TearDown() override {
        stop(terminal_);
        if (x_) XCloseDisplay(x_);
        stop(xvfb_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Runs `command` (a shell command line) in the terminal, in the test's folder; the terminal
    // stays open a minute after it, showing what the command left. False, with the reason in
    // `notStarted_`, when the terminal ended or never ran the command.
    bool startTerminal(const std::string& which, const std::string& command) {
        const std::string script =
            "cd " + quote(dir_.string()) + " && : > started && " + command + "; sleep 60";
        std::vector<std::string> argv;
        if (which == "kitty") {
            argv = {"kitty",
                    "--config",
                    "NONE",
                    "-o",
                    "font_size=10",
                    "-o",
                    "initial_window_width=1500",
                    "-o",
                    "initial_window_height=1150",
                    "-o",
                    "remember_window_size=no",
                    "sh",
                    "-c",
                    script};
        } else {
            argv = {"xterm",
                    "-ti",
                    "vt340",
                    "-xrm",
                    "XTerm*numColorRegisters: 256",
                    "-xrm",
                    "XTerm*maxGraphicSize: 2000x2000",
                    "-geometry",
                    "240x85+0+0",
                    "-e",
                    "sh",
                    "-c",
                    script};
        }
        terminal_ = spawn(argv,
                          {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + (dir_ / "home").string(),
                           "XDG_CACHE_HOME=" + (dir_ / "home").string()},
                          dir_ / "terminal.log");
        const auto until = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < until && !fs::exists(dir_ / "started")) {
            if (::waitpid(terminal_, nullptr, WNOHANG) == terminal_) {
                terminal_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (fs::exists(dir_ / "started")) return true;
        std::ifstream log(dir_ / "terminal.log");
        std::string line, last;
        while (std::getline(log, line)) last = line;
        notStarted_ = which + " did not start here: " + last;
        return false;
    }

    Shot screenshot() const {
        Shot s;
        Window root = DefaultRootWindow(x_);
        XWindowAttributes a;
        XGetWindowAttributes(x_, root, &a);
        XImage* image =
            XGetImage(x_, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return s;
        s.width = a.width;
        s.height = a.height;
        s.pixels.resize(size_t(a.width) * size_t(a.height));
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                s.pixels[size_t(y) * size_t(a.width) + size_t(x)] =
                    uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return s;
    }

    // Whether the screenshot shows `picture` widened `scale` times in the 4:3 shape (each row
    // the source row it falls in), anywhere; colours within `tolerance` on each channel.
    static bool shows(const Shot& shot, const testsupport::Png& picture, int scale, int tolerance) {
        const int w = picture.width * scale, h = (w * 3 + 2) / 4;
        if (w > shot.width || h > shot.height) return false;
        auto near = [tolerance](uint32_t a, uint32_t b) {
            for (int s = 0; s < 24; s += 8) {
                if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
            }
            return true;
        };
        auto source = [&](int x, int y) {
            return picture.pixels[size_t(int64_t(y) * picture.height / h) * size_t(picture.width) +
                                  size_t(x / scale)];
        };
        for (int oy = 0; oy + h <= shot.height; ++oy) {
            for (int ox = 0; ox + w <= shot.width; ++ox) {
                bool match = true;
                for (int y = 0; y < h && match; y += (y == 0 ? 1 : 1)) {
                    const uint32_t* row = &shot.pixels[size_t(oy + y) * size_t(shot.width)];
                    for (int x = 0; x < w && match; ++x) match = near(row[ox + x], source(x, y));
                }
                if (match) return true;
            }
        }
        return false;
    }

    // Pixels of the screen in other colours than the two most of it has: the X server's
    // background and the terminal's.
    static int pixelsApart(const Shot& shot) {
        std::map<uint32_t, int> counts;
        for (uint32_t p : shot.pixels) ++counts[p];
        std::vector<int> n;
        for (const auto& [colour, count] : counts) n.push_back(count);
        std::sort(n.rbegin(), n.rend());
        n.resize(std::max<size_t>(n.size(), 2));
        return int(shot.pixels.size()) - n[0] - n[1];
    }

    // Waits until `pixelsApart` of the screen passes `test`.
    template <class Test>
    bool waitForPixelsApart(Test test) {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            if (test(pixelsApart(screenshot()))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    testsupport::Png snapshot(const std::string& name) const {
        const fs::path png = dir_ / (name + ".png");
        return fs::exists(png) ? testsupport::readPng(png.string()) : testsupport::Png{};
    }

    // The whole scale at which the terminal shows `picture` now, or 0.
    int shownScale(const testsupport::Png& picture, int tolerance) const {
        if (picture.width == 0) return 0;
        const Shot shot = screenshot();
        for (int scale = 8; scale >= 1; --scale) {
            if (shows(shot, picture, scale, tolerance)) return scale;
        }
        return 0;
    }

    // Waits until the terminal shows the snapshot NAME at some whole scale; gives the scale,
    // or 0 when it never did.
    int waitForPicture(const std::string& name, int tolerance) {
        const auto until = Clock::now() + std::chrono::seconds(20);
        testsupport::Png picture;
        while (Clock::now() < until) {
            if (picture.width == 0) picture = snapshot(name);
            if (int scale = shownScale(picture, tolerance)) return scale;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return 0;
    }

    // Waits until the terminal no longer shows the snapshot NAME.
    bool waitForPictureGone(const std::string& name, int tolerance) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        const testsupport::Png picture = snapshot(name);
        while (Clock::now() < until) {
            if (shownScale(picture, tolerance) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return false;
    }

    pid_t programPid() const {
        std::ifstream f(dir_ / "pid");
        pid_t pid = 0;
        f >> pid;
        return pid;
    }

    void requireTerminal(const std::string& which) {
        if (!onPath(which)) GTEST_SKIP() << which << " is not installed";
    }

    std::string program(const std::string& path, const std::string& options) const {
        return quote(path) + " --display=terminal --home=" + quote((dir_ / "home").string()) +
               " --snap-dir=" + quote(dir_.string()) + " " + options;
    }

    fs::path dir_;
    std::string display_;
    Display* x_ = nullptr;
    pid_t xvfb_ = -1, terminal_ = -1;
    std::string notStarted_;
};

struct TerminalCase {
    const char* terminal;
    const char* graphics;
    int tolerance;  // sixel colours are percentages
};

class RealTerminalPictures : public RealTerminal,
                             public ::testing::WithParamInterface<TerminalCase> {};

// A GIF picture, then the browser drawn as pixels, as the snapshots of the same run show them.
TEST_P(RealTerminalPictures, GifPictureAndBrowserAsPixels) {
    const TerminalCase& c = GetParam();
    requireTerminal(c.terminal);
    // DUSK.GIF is the seventh file of the pack's browser.
    const std::string keys =
        "idle; key Enter; idle; snap browser; wait 3000ms; key Down; key Down; key Down; "
        "key Down; key Down; key Down; key Enter; idle; snap picture";
    if (!startTerminal(c.terminal, "cd " + quote(PACK_DIR) + " && " +
                                       program(OMBREL_PROGRAM,
                                               std::string("--terminal-graphics=") + c.graphics +
                                                   " --text-as-pixels --keys=" + quote(keys))))
        GTEST_SKIP() << notStarted_;
    EXPECT_GE(waitForPicture("browser", c.tolerance), 1) << "the browser never showed";
    EXPECT_GE(waitForPicture("picture", c.tolerance), 1) << "the picture never showed";
}

// The overviews of the first file in 320x200 and in VESA's 640x480, as graphics modes are drawn
// without being asked: as pixels.
TEST_P(RealTerminalPictures, OverviewsAsPixels) {
    const TerminalCase& c = GetParam();
    requireTerminal(c.terminal);
    // The Mode menu is the fourth; its checked item is the one it opens at.
    const std::string keys =
        "idle; key Enter; idle; key Esc; key Right; key Right; key Right; wait 2; key Down; "
        "key Down; key Enter; idle; key Enter; wait 60; snap overview; wait 3000ms; key Esc; "
        "idle; key Esc; wait 2; key Down; key Enter; idle; key Enter; wait 60; snap vesa";
    if (!startTerminal(c.terminal,
                       "cd " + quote(PACK_DIR) + " && " +
                           program(OMBREL_PROGRAM, std::string("--terminal-graphics=") +
                                                       c.graphics + " --keys=" + quote(keys))))
        GTEST_SKIP() << notStarted_;
    EXPECT_GE(waitForPicture("overview", c.tolerance), 1) << "the 320x200 overview never showed";
    EXPECT_GE(waitForPicture("vesa", c.tolerance), 1) << "the 640x480 overview never showed";
}

// The images go with the program when a signal ends it.
TEST_P(RealTerminalPictures, ImagesGoWhenASignalEndsTheProgram) {
    const TerminalCase& c = GetParam();
    requireTerminal(c.terminal);
    if (!startTerminal(
            c.terminal,
            "sh -c " + quote("echo $$ > pid && exec " +
                             program(FRONT_PROBE, "--keys='idle; snap quarters' graphics"))))
        GTEST_SKIP() << notStarted_;
    ASSERT_GE(waitForPicture("quarters", c.tolerance), 1);
    ASSERT_GT(programPid(), 0);
    ::kill(programPid(), SIGTERM);
    EXPECT_TRUE(waitForPictureGone("quarters", c.tolerance));
}

// Also in the middle of a frame: pellux's dots stream without pause, and a signal among them
// still leaves the terminal as it was, a cursor on an empty screen.
TEST_P(RealTerminalPictures, ImagesGoWhenASignalCutsAFrame) {
    const TerminalCase& c = GetParam();
    requireTerminal(c.terminal);
    if (!startTerminal(c.terminal, "sh -c " + quote("echo $$ > pid && cd " + quote(PACK_DIR) +
                                                    " && exec " + program(PELLUX_PROGRAM, ""))))
        GTEST_SKIP() << notStarted_;
    // The dots are thousands of pixels; a cursor a few hundred.
    ASSERT_TRUE(waitForPixelsApart([](int n) { return n > 3000; })) << "pellux never showed";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_GT(programPid(), 0);
    ::kill(programPid(), SIGTERM);
    int left = 0;
    EXPECT_TRUE(waitForPixelsApart([&left](int n) { return (left = n) < 1000; }))
        << left << " pixels still apart from the background";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalPictures,
                         ::testing::Values(TerminalCase{"kitty", "kitty", 0},
                                           TerminalCase{"xterm", "sixel", 3}),
                         [](const auto& param) { return std::string(param.param.terminal); });

}  // namespace
