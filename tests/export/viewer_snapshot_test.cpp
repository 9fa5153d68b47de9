// The exporter's viewer rules against the viewer itself: for every file of the art corpus, the
// first 25 rows of `--rules=viewer --dots=9` are, pixel for pixel, the viewer's 80x25 snapshot
// of the file's first page in the visible blink phase. The SAUCE hints the viewer does not
// follow (font, bright backgrounds, aspect) are pinned to what it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "art_view.h"
#include "files.h"
#include "png_decode.h"
#include "png_reader.h"
#include "render.h"
#include "temp_dir.h"
#include "test_names.h"

namespace fs = std::filesystem;

namespace {

// The viewer's first page of `art` at 80x25, blinking backgrounds, as its snapshot has it.
testsupport::Png viewerSnapshot(const std::string& art) {
    testsupport::TempDir dir;
    // Three frames in: well inside the first blink phase, which is the visible one.
    testsupport::viewArt(dir, art, ViewMode::Text25, "wait 3; snap first; key Esc");
    return testsupport::readPng((dir / "first.png").string());
}

exporttest::Decoded exported(const std::string& art) {
    exporter::DrawOptions options;
    options.rules = art::RuleSet::Viewer;
    options.dots = 9;
    options.font = "IBM VGA";
    options.ice = false;
    options.aspect = false;
    std::string png, error;
    std::vector<std::string> warnings;
    const bool ok = exporter::exportArt(
        {reinterpret_cast<const uint8_t*>(art.data()), art.size()}, "ART.ANS", options,
        [&png](const uint8_t* d, size_t n) {
            png.append(reinterpret_cast<const char*>(d), n);
            return true;
        },
        warnings, error);
    EXPECT_TRUE(ok) << error;
    return exporttest::decodePng(png);
}

class ViewerPixels : public ::testing::TestWithParam<std::string> {};

TEST_P(ViewerPixels, TheFirstPageIsTheViewersSnapshot) {
    const std::string art = testsupport::readBytes(fs::path(CORPUS_DIR) / "ansi" / GetParam());
    const testsupport::Png want = viewerSnapshot(art);
    ASSERT_EQ(want.error, "");
    ASSERT_EQ(want.width, 720);
    ASSERT_EQ(want.height, 400);
    const exporttest::Decoded got = exported(art);
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.width, 720u);
    // Rows the art does not reach are black on the viewer's screen.
    for (uint32_t y = 0; y < 400; ++y) {
        for (uint32_t x = 0; x < 720; ++x) {
            const uint32_t mine = y < got.height ? got.pixel(x, y) : 0;
            const uint32_t viewer = want.pixels[size_t(y) * 720 + x];
            ASSERT_EQ(mine, viewer)
                << "pixel " << x << "," << y << " (row " << y / 16 << ", column " << x / 9 << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ViewerPixels,
                         ::testing::ValuesIn(testsupport::corpusNames(fs::path(CORPUS_DIR) /
                                                                      "ansi")),
                         [](const auto& p) { return testsupport::caseName(p.param.c_str()); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ViewerPixels);

}  // namespace
