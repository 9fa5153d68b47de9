// What a newcomer types first: -h, --help and --version answer on standard output and start
// no screen, in all three programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace {

struct ArgumentCase {
    const char* program;
    const char* name;
    const char* argument;
    const char* says;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name << " " << c.argument;
}

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AnswerWithoutStartingTheScreen) {
    const ArgumentCase& c = GetParam();
    testsupport::TempDir dir;
    // No display and no key script: a program that started would end with 124, or 1 when no
    // screen can be found.
    const testsupport::RunResult r = testsupport::runProgram(
        {c.program, "--home=" + (dir / "home").string(), c.argument}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

std::vector<ArgumentCase> cases() {
    std::vector<ArgumentCase> out;
    for (auto [program, name, usage, version] :
         {std::tuple{OMBREL_BINARY, "ombrel", "Usage: ombrel [options]",
                     "ombrel 1.1 (Ombrel art pack)\n"},
          std::tuple{PRELUDE_BINARY, "prelude", "Usage: prelude [options]",
                     "prelude 1.1 (Ombrel art pack)\n"},
          std::tuple{PELLUX_BINARY, "pellux", "Usage: pellux [options]",
                     "pellux 1.1 (Ombrel art pack)\n"}}) {
        out.push_back({program, name, "-h", usage});
        out.push_back({program, name, "--help", usage});
        out.push_back({program, name, "-h", "--display=auto|window|terminal|none"});
        out.push_back({program, name, "--version", version});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Programs, Arguments, ::testing::ValuesIn(cases()), [](const auto& p) {
    return std::to_string(p.index) + "_" + p.param.name;
});

}  // namespace
