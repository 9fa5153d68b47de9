// The terminal front end for real: the probe program runs in a tmux pane, gets keys through
// send-keys, and the pane's contents and modes are checked while it runs and after it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class TerminalRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testsupport::runProgram({"tmux", "-V"}).status != 0)
            GTEST_SKIP() << "tmux is not installed";
        dir_ = fs::path(::testing::TempDir()) /
               ("frontends_tmux_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    void TearDown() override {
        if (dir_.empty()) return;
        tmux({"kill-server"});
        fs::remove_all(dir_);
    }

    // Runs a tmux command on the test's own server; gives what it printed.
    std::string tmux(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"tmux", "-S", (dir_ / "socket").string(), "-f",
                                         "/dev/null"};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::runProgram(argv).out;
    }

    // Starts the probe in a new pane of the given size; the shell around it keeps the pane
    // open after the probe ends and records its exit status and the terminal modes.
    // `options` replace --display=terminal; `env` comes before the probe ("DISPLAY=:9 ").
    void start(int columns, int rows, const std::string& probeArgs, bool trueColour = true,
               const std::string& options = "--display=terminal", const std::string& env = "") {
        const std::string d = dir_.string();
        std::string script = "stty -g > " + quote(d + "/before") + "; cd " + quote(d) + "; " + env +
                             quote(FRONT_PROBE) + " " + options + " --home=" + quote(d + "/home") +
                             " " + probeArgs + "; echo status $?; stty -g > " +
                             quote(d + "/after") + "; echo finished; sleep 600";
        tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-e",
              trueColour ? "COLORTERM=truecolor" : "COLORTERM=", "sh -c " + quote(script)});
    }

    std::string screen(bool escapes = false) const {
        return escapes ? tmux({"capture-pane", "-p", "-e"}) : tmux({"capture-pane", "-p"});
    }
    std::string row(int n, bool escapes = false) const {
        std::istringstream s(screen(escapes));
        std::string line;
        for (int i = 0; i <= n && std::getline(s, line); ++i) {
            if (i == n) return line;
        }
        return {};
    }
    std::string display(const std::string& format) const {
        std::string s = tmux({"display-message", "-p", format});
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    void keys(const std::vector<std::string>& names) const {
        for (const std::string& k : names) {
            tmux({"send-keys", k});
            // Different keys in turn; the probe holds each a moment, as terminals give no
            // releases.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    static bool waitFor(const std::function<bool()>& done) {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return done();
    }
    bool waitForText(const std::string& text) const {
        return waitFor([&] { return screen().find(text) != std::string::npos; });
    }
    int probePid() const {
        waitFor([&] { return fs::exists(dir_ / "pid"); });
        return std::atoi(testsupport::readBytes(dir_ / "pid").c_str());
    }

    ::testing::AssertionResult terminalGivenBack() const {
        if (!waitForText("finished")) return ::testing::AssertionFailure() << "probe never ended";
        if (display("#{alternate_on}") != "0")
            return ::testing::AssertionFailure() << "still on the alternate screen";
        if (display("#{cursor_flag}") != "1")
            return ::testing::AssertionFailure() << "cursor left hidden";
        if (testsupport::readBytes(dir_ / "before") != testsupport::readBytes(dir_ / "after"))
            return ::testing::AssertionFailure() << "terminal modes not restored";
        return ::testing::AssertionSuccess();
    }

    fs::path dir_;
};

TEST_F(TerminalRun, KeysArriveAsPcKeysAndTheLastWordsStayAfterExit) {
    start(80, 25, "echo");
    ASSERT_TRUE(waitForText("FRONT END PROBE")) << screen();
    std::string title = row(0, true);
    EXPECT_NE(title.find("38;2;255;255;85"), std::string::npos) << "yellow title: " << title;
    EXPECT_NE(title.find("48;2;0;0;170"), std::string::npos) << "on blue: " << title;

    keys({"a", "Down", "F1", "C-a", "Home", "End", "PPage", "F12", "Enter", "BSpace", "Space",
          "Tab", "A"});
    const std::string words =
        "keys: 1E61 50E0 3B00 1E01 47E0 4FE0 49E0 8600 1C0D 0E08 3920 0F09 1E41";
    ASSERT_TRUE(waitForText(words)) << screen();
    EXPECT_TRUE(waitFor([&] {
        return display("#{cursor_flag} #{cursor_x},#{cursor_y}") == "1 70,1";
    })) << "hardware cursor after the text: "
        << display("#{cursor_flag} #{cursor_x},#{cursor_y}");

    keys({"Escape"});
    ASSERT_TRUE(terminalGivenBack()) << screen();
    std::string after = screen();
    size_t bye = after.find("Goodbye from the probe.\nstatus 3\n");
    EXPECT_NE(bye, std::string::npos) << after;
    EXPECT_NE(after.find("FRONT END PROBE\n" + words + " 011B\n"), std::string::npos) << after;
}

TEST_F(TerminalRun, SmallTerminalGetsAMessageUntilItIsResized) {
    start(60, 20, "echo", false);
    ASSERT_TRUE(waitForText("needs at least 80x10")) << screen();
    EXPECT_NE(screen().find("This terminal is 60x20 characters."), std::string::npos);
    tmux({"resize-window", "-x", "90", "-y", "27"});
    ASSERT_TRUE(waitForText("FRONT END PROBE")) << screen();
    std::string title = row(1, true);
    EXPECT_EQ(row(1).find("FRONT END PROBE"), 5u) << "centred: " << row(1);
    EXPECT_NE(title.find("38;5;227"), std::string::npos) << "256 colours: " << title;
    EXPECT_NE(title.find("48;5;19"), std::string::npos) << "256 colours: " << title;
    keys({"Escape"});
    EXPECT_TRUE(terminalGivenBack()) << screen();
}

TEST_F(TerminalRun, CtrlCIsCtrlBreak) {
    start(80, 25, "echo");
    ASSERT_TRUE(waitForText("FRONT END PROBE")) << screen();
    keys({"x", "C-c"});
    ASSERT_TRUE(terminalGivenBack()) << screen();
    EXPECT_NE(screen().find("keys: 2D78^C\nstatus 255"), std::string::npos) << screen();
}

// Fewer rows than the screen has (80x24, the default of most terminals; 80x50 in 40): no
// refusal, and the view follows the bar down to the last row.
TEST_F(TerminalRun, EveryRowIsReachableInAShortTerminal) {
    struct Case {
        const char* probe;
        int rows, screenRows;
        const char* status;
    };
    for (const Case& c : {Case{"rows", 24, 25, "status 7"}, Case{"fifty", 40, 50, "status 5"}}) {
        TearDown();
        SetUp();
        start(80, c.rows, c.probe);
        ASSERT_TRUE(waitFor([&] { return row(0).find("row 00") == 0; })) << c.probe << "\n"
                                                                         << screen();
        EXPECT_EQ(row(c.rows - 1).find(c.screenRows == 25 ? "row 23" : "row 39"), 0u) << screen();
        keys({"End"});
        const std::string last = "row " + std::to_string(c.screenRows - 1);
        ASSERT_TRUE(waitFor([&] { return row(c.rows - 1).find(last + "    <") == 0; }))
            << c.probe << "\n"
            << screen();
        EXPECT_EQ(row(0).find("row " + std::string(c.screenRows == 25 ? "01" : "10")), 0u)
            << screen();
        keys({"q"});
        ASSERT_TRUE(terminalGivenBack()) << screen();
        EXPECT_NE(screen().find(c.status), std::string::npos) << screen();
    }
}

// The terminal's title names the program and the file it shows, by its long host name, and
// is the terminal's own again afterwards.
TEST_F(TerminalRun, TitleNamesTheFileBeingShown) {
    testsupport::writeBytes(dir_ / "A Rather Long Name.ans", "art");
    start(80, 25, "view ARATHE~1.ANS");
    ASSERT_TRUE(waitForText("VIEW PROBE")) << screen();
    EXPECT_TRUE(waitFor([&] {
        return display("#{pane_title}") == "frontprobe - A Rather Long Name.ans";
    })) << display("#{pane_title}");
    keys({"q"});
    ASSERT_TRUE(terminalGivenBack()) << screen();
    EXPECT_NE(screen().find("status 8"), std::string::npos) << screen();
}

// A display that does not answer: auto falls back to the terminal; a window's program leaves
// its last words on the terminal it was started from.
TEST_F(TerminalRun, WithoutADisplayAutoUsesTheTerminalAndAWindowLeavesItsLastWords) {
    // The X11 and EGL libraries SDL loads keep memory it cannot give back (see the window
    // tests): leak detection would only report theirs.
    start(80, 25, "echo", true, "--display=auto",
          "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:219 ASAN_OPTIONS=detect_leaks=0 ");
    ASSERT_TRUE(waitForText("FRONT END PROBE")) << screen();
    keys({"Escape"});
    ASSERT_TRUE(terminalGivenBack()) << screen();
    EXPECT_NE(screen().find("status 3"), std::string::npos) << screen();

    TearDown();
    SetUp();
    start(80, 25, "echo", true, "--display=window '--keys=idle; key x; key Esc'",
          "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ");
    ASSERT_TRUE(waitForText("finished")) << screen();
    EXPECT_NE(screen().find("FRONT END PROBE\nkeys: 2D78 011B\nGoodbye from the probe.\nstatus 3"),
              std::string::npos)
        << screen();
}

// The way out a program cannot ignore: the frames probe takes no notice of Ctrl-Break, yet
// Ctrl-C three times within two seconds switches the PC off.
TEST_F(TerminalRun, CtrlCThreeTimesSwitchesThePcOff) {
    start(80, 25, "frames");
    ASSERT_TRUE(waitForText("FRAMES PROBE")) << screen();
    keys({"C-c", "C-c"});
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    keys({"C-c"});  // the first two are too long ago
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(screen().find("status"), std::string::npos) << screen();
    keys({"C-c", "C-c"});
    ASSERT_TRUE(terminalGivenBack()) << screen();
    EXPECT_NE(screen().find("status 130"), std::string::npos) << screen();
}

// Without the kitty protocol (tmux has none) a tap is one frame down, and a key the terminal
// repeats stays down between its repeats.
TEST_F(TerminalRun, ATapIsOneFrameAndRepeatsHoldTheKey) {
    start(80, 25, "frames");
    ASSERT_TRUE(waitForText("FRAMES PROBE")) << screen();
    keys({"Down"});
    ASSERT_TRUE(waitForText("down frames: 1\n")) << screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(screen().find("down frames: 1\n"), std::string::npos) << screen();
    keys({"Down"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(screen().find("down frames: 2\n"), std::string::npos) << screen();

    // Repeats as a terminal sends them while the key is held (every 30 ms or so): each tmux
    // call takes some milliseconds itself, more on a busy machine, so the pause between calls
    // is shorter.
    constexpr int Repeats = 30;
    auto longestGap = std::chrono::steady_clock::duration::zero();
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < Repeats; ++i) {
        tmux({"send-keys", "Down"});
        const auto now = std::chrono::steady_clock::now();
        if (i > 0) longestGap = std::max(longestGap, now - last);
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Repeats further apart than a terminal sends them are taps, rightly.
    if (longestGap > std::chrono::milliseconds(80))
        GTEST_SKIP() << "the machine is too busy to send repeats as a terminal does";
    std::string line = row(1);
    int seen = std::atoi(line.substr(line.find(':') + 1).c_str());
    EXPECT_GT(seen, 2 + Repeats) << "the key was let go between repeats: " << line;
    keys({"Escape"});
    ASSERT_TRUE(terminalGivenBack()) << screen();
    EXPECT_NE(screen().find("status 6"), std::string::npos) << screen();
}

// Every signal whose default action ends the process, the faults included: the terminal is
// given back, then the signal ends the probe as it would have without the handler.
class TerminalSignal : public TerminalRun, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalSignal, GivesTheTerminalBack) {
    const int sig = GetParam();
    start(80, 25, "echo " + quote((dir_ / "pid").string()));
    ASSERT_TRUE(waitForText("FRONT END PROBE")) << screen();
    ::kill(probePid(), sig);
    EXPECT_TRUE(terminalGivenBack()) << "signal " << sig << "\n" << screen();
    EXPECT_NE(screen().find("status " + std::to_string(128 + sig)), std::string::npos) << screen();
}

INSTANTIATE_TEST_SUITE_P(Terminating, TerminalSignal,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGUSR1,
                                           SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                                           SIGVTALRM, SIGPROF, SIGRTMIN + 2),
                         [](const auto& p) {
                             const char* name = sigabbrev_np(p.param);
                             return std::string(name != nullptr ? name : "RT");
                         });

// As a job of an interactive shell: stopped, the shell has the terminal as it was; continued
// with fg, the probe takes it again and draws its screen anew.
TEST_F(TerminalRun, StoppedJobGivesTheTerminalBackAndTakesItAgain) {
    if (testsupport::runProgram({"bash", "--version"}).status != 0) GTEST_SKIP() << "no bash";
    const std::string d = dir_.string();
    tmux({"new-session", "-d", "-x", "80", "-y", "25", "-e", "PS1=$ ",
          "bash --norc --noprofile -i"});
    std::string line = "stty -g > " + quote(d + "/before") + "; " + quote(FRONT_PROBE) +
                       " --display=terminal --home=" + quote(d + "/home") + " echo " +
                       quote(d + "/pid") + "; echo status $?; stty -g > " + quote(d + "/after") +
                       "; echo finished";
    tmux({"send-keys", "-l", line});
    tmux({"send-keys", "Enter"});
    ASSERT_TRUE(waitForText("FRONT END PROBE")) << screen();
    ::kill(probePid(), SIGTSTP);
    ASSERT_TRUE(waitForText("Stopped")) << screen();
    EXPECT_EQ(display("#{alternate_on}"), "0");
    EXPECT_EQ(display("#{cursor_flag}"), "1");
    tmux({"send-keys", "-l", "fg"});
    tmux({"send-keys", "Enter"});
    EXPECT_TRUE(waitFor([&] { return display("#{alternate_on}") == "1"; }));
    ASSERT_TRUE(waitForText("FRONT END PROBE")) << "redrawn after the stop\n" << screen();
    keys({"b", "Escape"});
    ASSERT_TRUE(terminalGivenBack()) << screen();
    EXPECT_NE(screen().find("keys: 3062 011B"), std::string::npos) << screen();
}

TEST_F(TerminalRun, GraphicsAsHalfBlocksAndFiftyRows) {
    // Mode 13h in quarters of blue, green, red and yellow: 100x40 holds 100x74 pixels, 37 rows
    // from row 1.
    start(100, 40, "graphics");
    ASSERT_TRUE(waitFor([&] { return row(5, true).find("48;2;0;170;0") != std::string::npos; }))
        << row(5, true);
    std::string upper = row(5, true), lower = row(30, true);
    EXPECT_NE(upper.find("48;2;0;0;170"), std::string::npos) << upper;
    EXPECT_LT(upper.find("48;2;0;0;170"), upper.find("48;2;0;170;0")) << upper;
    EXPECT_NE(lower.find("48;2;170;0;0"), std::string::npos) << lower;
    EXPECT_NE(lower.find("48;2;255;255;85"), std::string::npos) << lower;
    EXPECT_EQ(row(0, true).find("48;2;0;170;0"), std::string::npos) << "above the picture";
    keys({"q"});
    ASSERT_TRUE(terminalGivenBack()) << screen();
    EXPECT_NE(screen().find("status 4"), std::string::npos);

    // Inside tmux the kitty protocol is refused even when asked for: half blocks again.
    TearDown();
    SetUp();
    start(100, 40, "graphics", true, "--display=terminal --terminal-graphics=kitty");
    ASSERT_TRUE(waitFor([&] { return row(5, true).find("48;2;0;170;0") != std::string::npos; }))
        << row(5, true);
    keys({"q"});
    ASSERT_TRUE(terminalGivenBack()) << screen();

    TearDown();
    SetUp();
    start(90, 52, "fifty");
    ASSERT_TRUE(waitForText("row 49")) << screen();
    EXPECT_EQ(row(1).find("row 00"), 5u) << row(1);
    EXPECT_EQ(row(50).find("row 49"), 5u) << row(50);
    keys({"q"});
    EXPECT_TRUE(terminalGivenBack()) << screen();
}

}  // namespace
