// Command lines from anywhere: the input is a list of arguments separated by NUL bytes. The
// layer's options come out or are refused with a reason, the program's arguments keep their
// order (less "-h" and the one that names a folder, archive or file for drive C:, such as
// "."), and nothing crashes. (--keys=@FILE is left out: it reads a host file.)
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/host/options.h"

namespace {

// Whether `arg` is what gave the drive: the folder or archive itself, or a file in it.
bool gaveDrive(const std::string& arg, const pc::Options& options) {
    if (options.startFile.empty()) return arg == options.drive;
    const std::filesystem::path file(arg);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    return file.filename() == options.startFile && folder == options.drive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"prog"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    args.push_back(current);
    for (const std::string& a : args)
        if (a.rfind("--keys=@", 0) == 0) return 0;

    const std::vector<std::string> given = args;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    pc::Options options;
    std::string error;
    if (!pc::parseOptions(argc, argv.data(), options, error)) {
        if (error.empty()) std::abort();
        return 0;
    }

    std::vector<std::string> expectedRest = {"prog"};
    bool driveSeen = options.drive.empty();
    for (size_t i = 1; i < given.size(); ++i) {
        if (given[i].size() > 2 && given[i].compare(0, 2, "--") == 0) continue;
        if (given[i] == "-h") {
            if (!options.help) std::abort();
            continue;
        }
        if (!driveSeen && gaveDrive(given[i], options)) {
            driveSeen = true;
            continue;
        }
        expectedRest.push_back(given[i]);
    }
    if (!driveSeen) std::abort();
    if (argc != int(expectedRest.size())) std::abort();
    for (int i = 0; i < argc; ++i)
        if (expectedRest[size_t(i)] != argv[i]) std::abort();
    if (options.charWidth != 8 && options.charWidth != 9) std::abort();
    if (options.vesaGranularityKb == 0 || options.vesaGranularityKb > 64) std::abort();
    return 0;
}
