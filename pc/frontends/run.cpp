// The program entry on the virtual PC (pc::run): options, machine, front end, the program's
// main. It goes through the host interface only (pc/host/frontend.h).
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/printable.h"
#include "pc/program.h"

#include "frontends.h"

namespace pc {

namespace {

constexpr const char* FrontEndHelp =
    "\nIn the window, Alt+Enter toggles full screen; closing the window switches the PC off.\n"
    "In a terminal, Ctrl-C is Ctrl-Break for the program; Ctrl-C three times within two\n"
    "seconds switches the PC off whatever the program does (exit status 130). The terminal\n"
    "needs 80 columns; with fewer rows than the screen has, the view follows what changes.\n";

// Owned here for the whole run; exitProgram gives it back before the process ends.
std::unique_ptr<FrontEnd> activeFrontEnd;
// The program's DOS argument strings, alive until the process ends.
std::vector<std::string> dosArgs;
std::vector<char*> dosArgv;

std::string homeFolder(const Options& options, const std::string& name) {
    if (!options.home.empty()) return std::filesystem::absolute(options.home).string();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return (std::filesystem::path(xdg) / name).string();
    const char* home = std::getenv("HOME");
    std::string base = home != nullptr && home[0] != 0 ? home : "";
    if (base.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
            base = pw->pw_dir;
    }
    if (base.empty()) base = std::filesystem::current_path().string();
    return (std::filesystem::path(base) / ".config" / name).string();
}

std::unique_ptr<FrontEnd> chooseFrontEnd(const Options& options, const ProgramInfo& info,
                                         std::string& error) {
    switch (options.display) {
        case Display::None:
            return makeHeadlessFrontEnd(options);
        case Display::Window:
            return makeWindowFrontEnd(options, info.name, error);
        case Display::Terminal:
            return makeTerminalFrontEnd(options, info.name, error);
        case Display::Auto:
            break;
    }
    const bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    std::string windowError;
    if (windowAvailable()) {
        if (auto window = makeWindowFrontEnd(options, info.name, windowError)) return window;
    }
    if (terminal) return makeTerminalFrontEnd(options, info.name, error);
    error = "no display to show the screen on: no window can be opened" +
            (windowError.empty() ? std::string() : " (" + windowError + ")") +
            " and standard input and output are not a terminal.\n"
            "Use --display=window or --display=terminal, or --display=none for a run without a "
            "screen (with --keys=SCRIPT and --snap-at-exit=NAME).";
    return nullptr;
}

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, ProgramMain entry) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\n", info.name, printable(error).c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(info.usage != nullptr ? info.usage : "", stdout);
        std::fputs("\n", stdout);
        std::fputs(optionsHelp().c_str(), stdout);
        std::fputs(FrontEndHelp, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", info.version != nullptr ? info.version : info.name);
        return 0;
    }
    std::error_code ec;
    std::string startDir = std::filesystem::current_path(ec).string();
    if (ec) startDir = ".";
    const std::string home = homeFolder(options, info.name);
    if (info.checkArguments != nullptr) {
        const bool onFolder =
            options.drive.empty() || std::filesystem::is_directory(options.drive, ec);
        info.checkArguments(argc, argv,
                            !onFolder               ? std::string()
                            : options.drive.empty() ? startDir
                                                    : options.drive,
                            home);
    }
    if (!boot(options, {info.name, info.dosName, startDir, home}, error)) {
        std::fprintf(stderr, "%s: %s\n", info.name, printable(error).c_str());
        return 1;
    }
    activeFrontEnd = chooseFrontEnd(options, info, error);
    if (activeFrontEnd == nullptr) {
        std::fprintf(stderr, "%s: %s\n", info.name, printable(error, true).c_str());
        return 1;
    }
    setFrontEnd(activeFrontEnd.get());

    dosArgs.clear();
    dosArgs.push_back(std::string("D:\\") + info.dosName);
    for (int i = 1; i < argc; ++i) dosArgs.push_back(argv[i]);
    dosArgv.clear();
    for (std::string& a : dosArgs) dosArgv.push_back(a.data());
    dosArgv.push_back(nullptr);

    exitProgram(entry(int(dosArgs.size()), dosArgv.data()));
}

}  // namespace pc
