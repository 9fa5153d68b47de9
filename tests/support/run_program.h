// Starts a program the way the tests start every program they run: its arguments as given
// (no shell, so no quoting), in a folder of the test's choice, input from /dev/null, and its
// output and error text kept for the test to read.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    // The exit status; 128 + N for a program ended by signal N, as a shell reports it; 127
    // when the program could not be started.
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

namespace detail {

inline std::string readAll(std::FILE* f) {
    std::string text;
    if (f == nullptr) return text;
    std::rewind(f);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

}  // namespace detail

// Runs `argv` (argv[0] found on PATH when it has no '/') in `dir` (empty: the test's own
// working folder) and waits for it to end.
inline RunResult runProgram(const std::vector<std::string>& argv,
                            const std::filesystem::path& dir = {}) {
    RunResult result;
    if (argv.empty()) return result;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) ::dup2(in, 0);
        if (out != nullptr) ::dup2(::fileno(out), 1);
        if (err != nullptr) ::dup2(::fileno(err), 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                        : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                              : -1;
    result.out = detail::readAll(out);
    result.err = detail::readAll(err);
    return result;
}

}  // namespace testsupport
