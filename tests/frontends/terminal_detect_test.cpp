// Asking the terminal what it can do at start: a terminal that answers nothing (a bare pty
// here) neither holds the program up nor gets anything but characters.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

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

}  // namespace
