// The exporter run as a program, as its users run it. EXPORTER is the path of the built
// program, given by the test target.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace exporttest {

// Runs ombrel-export with `args` in `dir` (the test's own folder when empty).
inline testsupport::RunResult exportWith(std::vector<std::string> args,
                                         const std::filesystem::path& dir = {}) {
    args.insert(args.begin(), EXPORTER);
    return testsupport::runProgram(args, dir);
}

}  // namespace exporttest
