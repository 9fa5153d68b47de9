// Every man page of the tree renders without a warning from roff: a line that starts with a
// dot or a quote is a request, and one roff does not know swallows the line's text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_program.h"

namespace fs = std::filesystem;

TEST(ManPages, RenderWithoutWarnings) {
    const fs::path folder = fs::path(SOURCE_DIR) / "docs/man";
    int pages = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".1") continue;
        ++pages;
        const testsupport::RunResult r =
            testsupport::runProgram({"groff", "-man", "-ww", "-z", e.path().string()});
        if (r.status == 127) GTEST_SKIP() << "groff is not there (scripts/install-deps.sh)";
        EXPECT_EQ(r.status, 0) << e.path();
        EXPECT_EQ(r.err, "") << e.path();
    }
    EXPECT_GT(pages, 0);
}
