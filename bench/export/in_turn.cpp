// Runs two commands in turn over each file, for several rounds, and prints each run's wall
// time in microseconds, from the start of the process to its end, as "FILE-INDEX A-TIME
// B-TIME" lines. Each process is started directly (posix_spawn), so that the times hold no
// shell's fork. For versus-ansilove.sh:
//
//   in-turn ROUNDS A-OUTPUT B-OUTPUT FILE... -- A-COMMAND... -- B-COMMAND...
//
// Each command is run with the file as its last argument, and "{name}" in its arguments
// replaced by the file's name; the picture named after the file with ".png" in each output
// folder is removed before each run, so that each run writes a new file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string nameOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Microseconds from the start of `command` with `file` to its end; -1 when it cannot start.
long long timed(const std::vector<std::string>& command, const std::string& file) {
    std::vector<std::string> args;
    for (std::string a : command) {
        const size_t at = a.find("{name}");
        if (at != std::string::npos) a.replace(at, 6, nameOf(file));
        args.push_back(a);
    }
    args.push_back(file);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

std::string pictureIn(const std::string& folder, const std::string& file) {
    return folder + "/" + nameOf(file) + ".png";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: in-turn ROUNDS A-OUTPUT B-OUTPUT FILE... -- A-COMMAND... -- "
                     "B-COMMAND...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const std::string outA = argv[2], outB = argv[3];
    std::vector<std::string> files, a, b;
    int part = 0;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--" && part < 2) {
            ++part;
            continue;
        }
        (part == 0 ? files : part == 1 ? a : b).push_back(arg);
    }
    if (files.empty() || a.empty() || b.empty()) {
        std::fprintf(stderr, "in-turn: files and two commands are needed\n");
        return 2;
    }
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < files.size(); ++i) {
            unlink(pictureIn(outA, files[i]).c_str());
            const long long ta = timed(a, files[i]);
            unlink(pictureIn(outB, files[i]).c_str());
            const long long tb = timed(b, files[i]);
            if (ta < 0 || tb < 0) {
                std::fprintf(stderr, "in-turn: a command cannot be started\n");
                return 1;
            }
            std::printf("%zu %lld %lld\n", i, ta, tb);
        }
    return 0;
}
