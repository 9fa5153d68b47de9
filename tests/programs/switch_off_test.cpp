// Switching the PC off, every way it can be done, from every state of every program: the real
// programs reach a state by their key script, then the script ends, a snapshot cannot be
// written, a signal comes, Ctrl-C is pressed three times or the terminal hangs up (under
// tmux), or the window is closed (on an X server of the test's own). Each gives its
// documented exit status and nothing else: whatever the program still holds when the machine
// goes must not call into the machine afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "format_recipes.h"
#include "gif_writer.h"
#include "run_program.h"
#include "sauce_writer.h"
#include "snapshot_reader.h"
#include "temp_dir.h"
// After the machine's headers: Xlib's macros (None, Status) would clash with their names.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

using testsupport::RunResult;

enum class Way {
    ScriptEnd,          // headless: the key script is used up while the program waits (124)
    ExitSnapshotFails,  // headless: the script ends and the exit snapshot cannot be written (125)
    SnapshotFails,      // headless: a snapshot of the script cannot be written (125)
    Signal,             // headless: SIGTERM ends the process as the signal does
    CtrlCThreeTimes,    // terminal: the PC is switched off and the terminal given back (130)
    Hangup,             // terminal: SIGHUP, as when the terminal is closed
    WindowClosed,       // window: the close button (0)
};

const char* wayName(Way w) {
    switch (w) {
        case Way::ScriptEnd:
            return "ScriptEnd";
        case Way::ExitSnapshotFails:
            return "ExitSnapshotFails";
        case Way::SnapshotFails:
            return "SnapshotFails";
        case Way::Signal:
            return "Signal";
        case Way::CtrlCThreeTimes:
            return "CtrlCThreeTimes";
        case Way::Hangup:
            return "Hangup";
        case Way::WindowClosed:
            return "WindowClosed";
    }
    return "";
}

void PrintTo(Way w, std::ostream* os) {
    *os << wayName(w);
}

struct State {
    const char* name;
    const char* program;
    std::string keys;  // from the start to the state
    int modeItem = 0;  // ombrel's settings file: the Mode menu's item, Scrollback
    int scrollback = 1;
    std::vector<std::string> options;
    uint16_t mode = 0x03;    // the video mode of the state
    const char* shows = "";  // text on its screen, for text modes
    bool breakEnds = false;  // Ctrl+Break (a single Ctrl-C in a terminal) ends the program here
};

void PrintTo(const State& s, std::ostream* os) {
    *os << s.name;
}

const std::string ToBrowser = "idle; key Enter; idle";

std::vector<State> allStates() {
    const std::string menus = ToBrowser + "; key Esc; idle";
    const std::string view = ToBrowser + "; key Enter; idle";
    return {
        {"Title", OMBREL_BINARY, "idle", 0, 1, {}, 0x03, "a r t   p a c k"},
        {"Browser", OMBREL_BINARY, ToBrowser, 0, 1, {}, 0x03, "A.ANS"},
        {"Menus", OMBREL_BINARY, menus, 0, 1, {}, 0x03, "About Ombrel", true},
        {"AboutBox", OMBREL_BINARY, menus + "; key Enter; idle", 0, 1, {}, 0x03, "Version 1.1"},
        {"MaskEditor",
         OMBREL_BINARY,
         menus + "; key Right; key Enter; idle",
         0,
         1,
         {},
         0x03,
         "Enter new filemasks"},
        {"MessageBox",
         OMBREL_BINARY,
         menus + "; key Left; key Left; key Down; key Down; key Down; key Enter; idle",
         0,
         1,
         {"--video=vga"},
         0x03,
         "cannot support this mode"},
        {"SauceScreen",
         OMBREL_BINARY,
         ToBrowser + "; key F1; idle",
         0,
         1,
         {},
         0x03,
         "Harbour at Dusk"},
        {"Text25View", OMBREL_BINARY, view, 0, 1, {}, 0x03, "hello"},
        {"Text50View", OMBREL_BINARY, view, 1, 1, {}, 0x03, "hello"},
        {"Overview320", OMBREL_BINARY, view, 2, 1, {}, 0x13},
        {"VesaOverview", OMBREL_BINARY, view, 3, 1, {}, 0x101},
        {"ScrollbackOffView", OMBREL_BINARY, view, 0, 0, {}, 0x03, "hello"},
        {"ScrollbackOffOverview", OMBREL_BINARY, view, 2, 0, {}, 0x13},
        {"XBinView",
         OMBREL_BINARY,
         ToBrowser + "; key Down; key Enter; idle",
         0,
         1,
         {},
         0x03,
         "XBIN"},
        {"GifPicture",
         OMBREL_BINARY,
         ToBrowser + "; key Down; key Down; key Enter; idle",
         0,
         1,
         {},
         0x13},
        {"Prelude", PRELUDE_BINARY, "wait 100", 0, 1, {}, 0x13, "", true},
        {"Pellux", PELLUX_BINARY, "wait 100", 0, 1, {}, 0x13, "", true},
    };
}

// The terminal and the window cost real time: the states where a program holds the most
// (the browser, the menus, each kind of view, the other two programs).
std::vector<State> frontStates() {
    std::vector<State> out;
    for (const State& s : allStates())
        for (const char* name : {"Browser", "Menus", "Text25View", "Overview320", "XBinView",
                                 "GifPicture", "Prelude", "Pellux"})
            if (std::string(s.name) == name) out.push_back(s);
    return out;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool waitFor(const std::function<bool()>& done, int seconds = 20) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A program started without waiting for it, its output and errors kept in files.
class Started {
  public:
    Started(const std::vector<std::string>& argv, const fs::path& dir,
            const std::vector<std::string>& env, const fs::path& errFile) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        const int in = ::open("/dev/null", O_RDONLY);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(err, 1);
        ::dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ~Started() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        wait();
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    void signal(int sig) const {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    // The exit status as a shell gives it (128 + N after signal N); -1 when it did not end.
    int wait(int seconds = 20) {
        int status = 0;
        const bool ended = waitFor(
            [&] { return pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        if (pid_ <= 0 || !ended) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
};

// An X server of the test's own, without a window manager; none when Xvfb is not installed.
// One serves every window case and goes when the test program ends.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }

    static XServer& shared() {
        static XServer server;
        return server;
    }

    // Asks every top-level window to close, as a window manager's close button does.
    bool closeWindows() const {
        ::Display* x = XOpenDisplay(display_.c_str());
        if (x == nullptr) return false;
        const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
        const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool sent = false;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(x, children[i], &a) == 0 || a.map_state != IsViewable)
                    continue;
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = children[i];
                e.xclient.message_type = protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = long(deleteWindow);
                e.xclient.data.l[1] = CurrentTime;
                sent = XSendEvent(x, children[i], False, NoEventMask, &e) != 0 || sent;
            }
            if (children != nullptr) XFree(children);
        }
        XCloseDisplay(x);
        return sent;
    }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

class SwitchOff : public ::testing::TestWithParam<std::tuple<State, Way>> {
  protected:
    void SetUp() override {
        fs::create_directories(art_);
        fs::create_directories(home_);
        fs::create_directories(snaps_);
        packart::SauceFields sauce;
        sauce.title = "Harbour at Dusk";
        sauce.author = "Ilse Varn";
        sauce.date = "19941001";
        std::vector<uint8_t> ans = {'h', 'e', 'l', 'l', 'o', '\r', '\n'};
        packart::appendSauce(ans, sauce);
        testsupport::writeBytes(art_ / "A.ANS", std::string(ans.begin(), ans.end()));
        recipes::XBin xbin;
        xbin.withFont = true;
        xbin.cells = recipes::pairs("XBINtest", "1E");
        testsupport::writeBytes(art_ / "B.XB", recipes::xbin(xbin));
        packart::GifImage picture{64, 40, std::vector<uint8_t>(64 * 40), {}, false};
        for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = uint8_t(i % 7);
        const std::vector<uint8_t> palette = {0,   0,   0,   255, 0, 0, 0, 255, 0, 0,  0,
                                              255, 255, 255, 0,   0, 0, 0, 9,   9, 99, 90};
        const std::vector<uint8_t> gif = packart::encodeGif(64, 40, palette, {picture});
        testsupport::writeBytes(art_ / "C.GIF", std::string(gif.begin(), gif.end()));
        for (const char* points : {"POINTS1.DAT", "points2.dat"})
            fs::copy_file(fs::path(PACK_DIR) / points, art_ / points);

        // Masks of the three kinds of fixture, and the state's mode and Scrollback.
        const State& s = state();
        std::string cfg;
        for (const char* mask : {"*.ANS", "*.XB", "*.GIF", ""}) {
            std::string field = mask;
            field.resize(12, '\0');
            cfg += field;
        }
        cfg += std::string{'\0', char(s.modeItem), '\1', char(s.scrollback)};
        testsupport::writeBytes(home_ / "OM11.CFG", cfg);
    }
    void TearDown() override {
        if (tmuxUsed_) tmux({"kill-server"});
    }

    const State& state() const { return std::get<0>(GetParam()); }

    // The program's arguments; `stay` keeps it in the state after the script's snapshot.
    std::vector<std::string> argv(const std::vector<std::string>& display, bool stay,
                                  const fs::path& snapDir) const {
        std::vector<std::string> a = {state().program};
        a.insert(a.end(), display.begin(), display.end());
        a.push_back("--home=" + home_.string());
        a.push_back("--snap-dir=" + snapDir.string());
        a.push_back("--keys=" + state().keys + "; snap reached" + (stay ? "; wait 100000000" : ""));
        a.insert(a.end(), state().options.begin(), state().options.end());
        return a;
    }
    bool reached() const { return fs::exists(snaps_ / "reached.txt"); }

    std::string tmux(const std::vector<std::string>& args) {
        tmuxUsed_ = true;
        std::vector<std::string> a = {"tmux", "-S", (dir_ / "socket").string(), "-f", "/dev/null"};
        a.insert(a.end(), args.begin(), args.end());
        return testsupport::runProgram(a).out;
    }
    std::string pane() { return tmux({"capture-pane", "-p"}); }

    testsupport::TempDir dir_;
    fs::path art_ = dir_ / "art";
    fs::path home_ = dir_ / "home";
    fs::path snaps_ = dir_ / "snaps";
    bool tmuxUsed_ = false;
};

TEST_P(SwitchOff, GivesItsDocumentedStatus) {
    const State& s = state();
    const Way way = std::get<1>(GetParam());
    const std::vector<std::string> headless = {"--display=none", "--speed=max"};
    switch (way) {
        case Way::ScriptEnd: {
            const RunResult r = testsupport::runProgram(argv(headless, false, snaps_), art_);
            EXPECT_EQ(r.status, 124) << r.err;
            EXPECT_NE(r.err.find("key script is used up"), std::string::npos) << r.err;
            // The state is the one named.
            const testsupport::Snapshot snap = testsupport::readSnapshot(snaps_, "reached");
            ASSERT_TRUE(snap.found);
            EXPECT_EQ(snap.mode, s.mode) << snap.modeLine;
            if (*s.shows != 0) {
                EXPECT_TRUE(snap.shows(s.shows)) << snap.screenText();
            }
            break;
        }
        case Way::ExitSnapshotFails: {
            fs::create_directories(snaps_ / "final.png");
            std::vector<std::string> a = argv(headless, false, snaps_);
            a.push_back("--snap-at-exit=final");
            const RunResult r = testsupport::runProgram(a, art_);
            EXPECT_EQ(r.status, 125) << r.err;
            EXPECT_NE(r.err.find("final.png"), std::string::npos) << r.err;
            break;
        }
        case Way::SnapshotFails: {
            testsupport::writeBytes(dir_ / "file", "");
            const RunResult r = testsupport::runProgram(argv(headless, false, dir_ / "file"), art_);
            EXPECT_EQ(r.status, 125) << r.err;
            EXPECT_NE(r.err.find("reached.png: Not a directory"), std::string::npos) << r.err;
            break;
        }
        case Way::Signal: {
            Started p(argv(headless, true, snaps_), art_, {}, dir_ / "err");
            ASSERT_TRUE(waitFor([&] { return reached(); })) << testsupport::readBytes(dir_ / "err");
            p.signal(SIGTERM);
            EXPECT_EQ(p.wait(), 128 + SIGTERM) << testsupport::readBytes(dir_ / "err");
            break;
        }
        case Way::CtrlCThreeTimes:
        case Way::Hangup: {
            if (testsupport::runProgram({"tmux", "-V"}).status != 0)
                GTEST_SKIP() << "tmux is not installed";
            // The shell around the program records its status and the terminal's modes; the
            // program runs with the pid of the shell that writes it.
            const std::string d = dir_.path().string();
            std::string command;
            for (const std::string& a : argv({"--display=terminal", "--speed=max"}, false, snaps_))
                command += quote(a) + " ";
            const std::string inner = "echo $$ > " + quote(d + "/pid") + "; exec " + command;
            const std::string script = "stty -g > " + quote(d + "/before") + "; cd " +
                                       quote(art_.string()) + "; sh -c " + quote(inner) +
                                       "; echo status $?; stty -g > " + quote(d + "/after") +
                                       "; echo finished; sleep 600";
            tmux({"new-session", "-d", "-x", "80", "-y", "25", "sh -c " + quote(script)});
            ASSERT_TRUE(waitFor([&] { return reached(); })) << pane();
            int expected = 130;
            if (way == Way::CtrlCThreeTimes) {
                // In one go, so that the PC is switched off before the program reads the first
                // as Ctrl+Break; where the terminal splits them and Ctrl+Break ends the
                // program, that is its documented end.
                tmux({"send-keys", "C-c", "C-c", "C-c"});
            } else {
                ::kill(std::atoi(testsupport::readBytes(dir_ / "pid").c_str()), SIGHUP);
                expected = 128 + SIGHUP;
            }
            ASSERT_TRUE(waitFor([&] { return pane().find("finished") != std::string::npos; }))
                << pane();
            const std::string shown = pane();
            const bool documented =
                shown.find("status " + std::to_string(expected) + "\n") != std::string::npos ||
                (s.breakEnds && way == Way::CtrlCThreeTimes &&
                 shown.find("status 255\n") != std::string::npos);
            EXPECT_TRUE(documented) << shown;
            EXPECT_EQ(testsupport::readBytes(dir_ / "before"),
                      testsupport::readBytes(dir_ / "after"))
                << "terminal modes not given back";
            break;
        }
        case Way::WindowClosed: {
            const XServer& x = XServer::shared();
            if (x.display().empty()) GTEST_SKIP() << "Xvfb is not installed";
            Started p(argv({"--display=window", "--speed=max"}, true, snaps_), art_,
                      {"DISPLAY=" + x.display(), "SDL_RENDER_DRIVER=software"}, dir_ / "err");
            ASSERT_TRUE(waitFor([&] { return reached(); })) << testsupport::readBytes(dir_ / "err");
            ASSERT_TRUE(waitFor([&] { return x.closeWindows(); }))
                << testsupport::readBytes(dir_ / "err");
            EXPECT_EQ(p.wait(), 0) << testsupport::readBytes(dir_ / "err");
            break;
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<State, Way>>& p) {
    return std::string(std::get<0>(p.param).name) + "_" + wayName(std::get<1>(p.param));
}

INSTANTIATE_TEST_SUITE_P(Headless, SwitchOff,
                         ::testing::Combine(::testing::ValuesIn(allStates()),
                                            ::testing::Values(Way::ScriptEnd,
                                                              Way::ExitSnapshotFails,
                                                              Way::SnapshotFails, Way::Signal)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Terminal, SwitchOff,
                         ::testing::Combine(::testing::ValuesIn(frontStates()),
                                            ::testing::Values(Way::CtrlCThreeTimes, Way::Hangup)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Window, SwitchOff,
                         ::testing::Combine(::testing::ValuesIn(frontStates()),
                                            ::testing::Values(Way::WindowClosed)),
                         caseName);

}  // namespace
