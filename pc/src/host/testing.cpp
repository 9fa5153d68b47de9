// In-process machines for the tests.
#include "pc/host/testing.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "host/script.h"
#include "machine.h"

namespace pc::testing {

namespace {

// The temporary home folder of the last machine, removed when the next one is built and when
// the test program ends.
struct TempHome {
    std::string path;
    void clear() {
        if (path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        path.clear();
    }
    ~TempHome() { clear(); }
};
TempHome tempHome;

std::string makeTempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pc-home-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a home folder");
    return pattern;
}

}  // namespace

void boot(const std::vector<std::string>& layerOptions, const std::string& startDir,
          const std::string& homeDir) {
    std::vector<std::string> args = {"test"};
    args.insert(args.end(), layerOptions.begin(), layerOptions.end());
    args.push_back("--display=none");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    Options options;
    std::string error;
    if (!parseOptions(argc, argv.data(), options, error)) throw std::runtime_error(error);
    std::vector<detail::ScriptStep> steps;
    if (!detail::parseKeyScript(options.keys, steps, error)) throw std::runtime_error(error);

    tempHome.clear();
    std::string home = homeDir;
    if (home.empty()) home = tempHome.path = makeTempHome();
    const std::string start =
        startDir.empty() ? std::filesystem::current_path().string() : startDir;
    detail::Machine& m = detail::machine();
    // The reset keeps the front end; a test machine has none.
    m.host.frontEnd = nullptr;
    detail::resetMachine(options, "test", "TEST.EXE", start, home);
    m.host.testMachine = true;
}

void addKeys(const std::string& script) {
    std::vector<detail::ScriptStep> steps;
    std::string error;
    if (!detail::parseKeyScript(script, steps, error)) throw std::runtime_error(error);
    detail::appendScript(std::move(steps));
}

}  // namespace pc::testing
