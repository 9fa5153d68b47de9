// In-process machines for the tests.
#include "pc/host/testing.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "dos/dos_archive.h"
#include "host/script.h"
#include "machine.h"
#include "pc/host/frontend.h"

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
    std::vector<std::string> args = {"test", "--display=none"};
    args.insert(args.end(), layerOptions.begin(), layerOptions.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    Options options;
    std::string error;
    if (!parseOptions(argc, argv.data(), options, error)) throw std::runtime_error(error);

    tempHome.clear();
    std::string home = homeDir;
    if (home.empty()) home = tempHome.path = makeTempHome();
    const std::string start =
        startDir.empty() ? std::filesystem::current_path().string() : startDir;
    if (!pc::boot(options, {"test", "TEST.EXE", start, home}, error))
        throw std::runtime_error(error);
    setExitHook([](int code) { throw ProgramExit{code}; });
}

void addKeys(const std::string& script) {
    std::vector<ScriptStep> steps;
    std::string error;
    if (!parseKeyScript(script, steps, error)) throw std::runtime_error(error);
    detail::appendScript(std::move(steps));
}

void sendScanCode(uint8_t code) {
    detail::keyboardReceive(code);
}

void setVesaGranularity(uint16_t kb) {
    detail::machine().options.vesaGranularityKb = kb;
}

bool setArchiveBounds(uint64_t keptBytes, uint64_t fileBytes) {
    detail::ArchiveDrive* drive = detail::machine().dos.drives[2].archive.get();
    if (drive == nullptr) return false;
    drive->memoryLimit = keptBytes;
    drive->entryLimit = fileBytes;
    return true;
}

uint64_t archiveBytesKept() {
    const detail::ArchiveDrive* drive = detail::machine().dos.drives[2].archive.get();
    return drive != nullptr ? drive->decodedBytes : 0;
}

}  // namespace pc::testing
