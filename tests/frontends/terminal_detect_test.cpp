// A terminal that answers nothing (a bare pty here): asking it what it can do at start neither
// holds the program up nor gets it anything but characters; and pixels it is told to take are
// given back well formed when a signal cuts a frame.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Reads what the program writes to the pty for `seconds`, answering nothing.
std::string readFor(int fd, double seconds) {
    std::string out;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[65536];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    return out;
}

struct DetectCase {
    const char* name;
    const char* option;
};

class SilentTerminal : public ::testing::TestWithParam<DetectCase> {};

TEST_P(SilentTerminal, GetsCharactersWithoutDelay) {
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 40;
    int master = -1;
    const auto started = Clock::now();
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("COLORTERM", "truecolor", 1);
        ::unsetenv("TMUX");
        ::unsetenv("STY");
        ::execl(FRONT_PROBE, FRONT_PROBE, "--display=terminal", GetParam().option, "graphics",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Everything up to the first picture, then a little more.
    std::string out;
    auto firstPicture = Clock::now() + std::chrono::hours(1);
    while (Clock::now() - started < std::chrono::seconds(3)) {
        out += readFor(master, 0.05);
        if (out.find("48;2;0;0;170") != std::string::npos) {
            firstPicture = Clock::now();
            break;
        }
    }
    out += readFor(master, 0.3);
    ::kill(pid, SIGTERM);
    out += readFor(master, 0.3);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    // The queries went out, and the answer that never came held the start up only briefly.
    EXPECT_NE(out.find("\x1b[c"), std::string::npos);
    EXPECT_LT(firstPicture - started, std::chrono::milliseconds(1500));
    // Half blocks in the picture's colours, no image of either protocol.
    EXPECT_NE(out.find("48;2;0;170;0"), std::string::npos);
    EXPECT_EQ(out.find("\x1b_Ga=T"), std::string::npos);
    EXPECT_EQ(out.find("\x1bP0;1;0q"), std::string::npos);
    // Given back at the end.
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// Auto asks and hears nothing; kitty and sixel asked for still need a cell size, which a
// silent terminal (a pty without its pixel size) never gives.
INSTANTIATE_TEST_SUITE_P(Choices, SilentTerminal,
                         ::testing::Values(DetectCase{"Auto", "--terminal-graphics=auto"},
                                           DetectCase{"Kitty", "--terminal-graphics=kitty"},
                                           DetectCase{"Sixel", "--terminal-graphics=sixel"}),
                         [](const auto& param) { return std::string(param.param.name); });

// What is wrong with how `out` gives the terminal back, read as a terminal reads it: every
// string (Esc _ or Esc P) runs to its Esc \\. The images have to be deleted by a command of its
// own, after the last image and its last chunk, before the alternate screen is left.
std::string malformedRestore(const std::string& out, bool kitty) {
    bool inString = false, chunking = false, deleted = !kitty;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] != '\x1b') continue;
        const char next = out[i + 1];
        if (inString) {
            inString = next != '\\';
            continue;
        }
        if (next == '_' || next == 'P') {
            inString = true;
            if (out.compare(i + 2, 1, "G") != 0) continue;
            const size_t end = out.find_first_of(";\x1b", i + 3);
            const std::string keys = out.substr(i + 3, end - i - 3);
            if (keys.find("a=d") != std::string::npos) {
                if (chunking) return "images deleted inside the chunks of an image";
                deleted = true;
            }
            if (keys.find("a=T") != std::string::npos) deleted = false;
            if (keys.find("m=1") != std::string::npos) chunking = true;
            if (keys.find("m=0") != std::string::npos) chunking = false;
        }
        if (out.compare(i, 8, "\x1b[?1049l") == 0)
            return deleted ? "" : "the images are never deleted";
    }
    return inString ? "the restore is inside a string" : "no restore";
}

class CutFrame : public ::testing::TestWithParam<DetectCase> {};

// Pellux streams images into a pty whose reader stops: the program blocks in the middle of a
// frame, and is ended there.
TEST_P(CutFrame, RestoreEndsTheImageFirst) {
    const bool kitty = std::strcmp(GetParam().name, "Kitty") == 0;
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 40;
    ws.ws_xpixel = 900;  // cells of 9x17 pixels, told through the tty
    ws.ws_ypixel = 680;
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::unsetenv("TMUX");
        ::unsetenv("STY");
        ::chdir(PACK_DIR);
        ::execl(PELLUX_PROGRAM, PELLUX_PROGRAM, "--display=terminal", GetParam().option,
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string out;
    const auto until = Clock::now() + std::chrono::seconds(5);
    const std::string image = kitty ? "\x1b_Ga=T" : "\x1bP0;1;0q";
    while (Clock::now() < until && out.find(image) == std::string::npos)
        out += readFor(master, 0.05);
    ASSERT_NE(out.find(image), std::string::npos) << "no image";
    out += readFor(master, 0.3);
    // Nothing read for a while: the program's writes fill the pty and wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::kill(pid, SIGTERM);
    out += readFor(master, 1.5);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_EQ(malformedRestore(out, kitty), "");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Protocols, CutFrame,
                         ::testing::Values(DetectCase{"Kitty", "--terminal-graphics=kitty"},
                                           DetectCase{"Sixel", "--terminal-graphics=sixel"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
