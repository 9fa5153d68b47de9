// The README's screenshots (docs/screenshots/*.png) are what scripts/screenshots.sh makes
// today: every committed picture is made again into a scratch folder and compared pixel by
// pixel, so that a change of the compressor alone does not count. A picture that differs is
// kept in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "golden.h"
#include "png_reader.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(Screenshots, CommittedPicturesAreWhatTheScriptMakesToday) {
    const fs::path committed = fs::path(SOURCE_DIR) / "docs" / "screenshots";
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(committed))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end());
    ASSERT_FALSE(pictures.empty());

    testsupport::TempDir made;
    const testsupport::RunResult run = testsupport::runProgram(
        {"bash", (fs::path(SOURCE_DIR) / "scripts" / "screenshots.sh").string(), PROGRAM_DIR,
         made.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    for (const fs::path& picture : pictures) {
        const std::string name = picture.filename().string();
        SCOPED_TRACE(name);
        const testsupport::Png want = testsupport::readPng(picture.string());
        const testsupport::Png got = testsupport::readPng((made / name).string());
        ASSERT_EQ(want.error, "");
        ASSERT_EQ(got.error, "") << "the script did not make " << name;
        const bool same =
            want.width == got.width && want.height == got.height && want.pixels == got.pixels;
        if (same) continue;
        const fs::path kept = fs::path(ACTUAL_DIR) / "screenshots" / name;
        testsupport::writeBytes(kept, testsupport::readBytes(made / name));
        ADD_FAILURE() << name << " (" << want.width << "x" << want.height
                      << ") is not what the script makes now (" << got.width << "x" << got.height
                      << "), kept in " << kept.string()
                      << "; make screenshots renews the committed pictures";
    }
}

}  // namespace
