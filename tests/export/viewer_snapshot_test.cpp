// The exporter's viewer rules against the viewer itself: for every file of the art corpus (ANSI
// and the other formats), the first 25 rows of `--rules=viewer` are, pixel for pixel, the
// viewer's 80x25 snapshot of the file's first page in the visible blink phase. Both follow
// SAUCE's iCE flag, letter spacing and font name and a file's own font and palette; what the
// viewer's 80x25 does not follow (the cell height of the SAUCE font, aspect) is pinned to what
// it shows. One file in each family of fonts, built here, joins the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "art/art_file.h"
#include "art/fonts.h"
#include "art_view.h"
#include "files.h"
#include "format_recipes.h"
#include "png_decode.h"
#include "png_reader.h"
#include "render.h"
#include "temp_dir.h"
#include "test_names.h"

namespace fs = std::filesystem;

namespace {

// The viewer's first page of `art` at 80x25, blinking backgrounds, as its snapshot has it.
testsupport::Png viewerSnapshot(const std::string& art, const std::string& name) {
    testsupport::TempDir dir;
    // Three frames in: well inside the first blink phase, which is the visible one.
    testsupport::viewArt(dir, art, ViewMode::Text25, "wait 3; snap first; key Esc", name);
    return testsupport::readPng((dir / "first.png").string());
}

exporttest::Decoded exported(const std::string& art, const std::string& name) {
    exporter::DrawOptions options;
    options.rules = art::RuleSet::Viewer;
    // 80x25 shows the SAUCE font in 16 lines: IBM VGA in its code page, or Topaz.
    art::SpanInput input({reinterpret_cast<const uint8_t*>(art.data()), art.size()});
    const art::ArtFile file = art::open(input, name);
    if (!file.hasOwnFont()) {
        const art::Font font = art::chooseFont(file.fontName()).font;
        if (font.eightDots)
            options.font = font.name;
        else
            options.font =
                font.codePage == 437 ? "IBM VGA" : "IBM VGA " + std::to_string(font.codePage);
    }
    options.aspect = false;
    std::string png, error;
    std::vector<std::string> warnings;
    const bool ok = exporter::exportArt(
        {reinterpret_cast<const uint8_t*>(art.data()), art.size()}, name, options,
        [&png](const uint8_t* d, size_t n) {
            png.append(reinterpret_cast<const char*>(d), n);
            return true;
        },
        warnings, error);
    EXPECT_TRUE(ok) << error;
    return exporttest::decodePng(png);
}

// `tolerance`: how far a component may differ, where colours of 24 bits pass the viewer's DAC of
// 6 bits.
void expectTheSamePixels(const fs::path& file, const std::string& name, int tolerance = 0) {
    const std::string art = testsupport::readBytes(file);
    const testsupport::Png want = viewerSnapshot(art, name);
    ASSERT_EQ(want.error, "");
    ASSERT_EQ(want.height, 400);
    const exporttest::Decoded got = exported(art, name);
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.width, uint32_t(want.width));
    const int cell = want.width / 80;
    // Rows the art does not reach are black on the viewer's screen.
    for (uint32_t y = 0; y < 400; ++y) {
        for (uint32_t x = 0; x < got.width; ++x) {
            const uint32_t mine = y < got.height ? got.pixel(x, y) : 0;
            const uint32_t viewer = want.pixels[size_t(y) * got.width + x];
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(int(mine >> shift & 0xFF) - int(viewer >> shift & 0xFF)) <=
                                   tolerance;
            ASSERT_TRUE(near) << std::hex << mine << " against " << viewer << std::dec
                              << " at pixel " << x << "," << y << " (row " << y / 16 << ", column "
                              << x / uint32_t(cell) << ")";
        }
    }
}

class ViewerPixels : public ::testing::TestWithParam<std::string> {};

TEST_P(ViewerPixels, TheFirstPageIsTheViewersSnapshot) {
    expectTheSamePixels(fs::path(CORPUS_DIR) / "ansi" / GetParam(), "ART.ANS");
}

INSTANTIATE_TEST_SUITE_P(Corpus, ViewerPixels,
                         ::testing::ValuesIn(testsupport::corpusNames(fs::path(CORPUS_DIR) /
                                                                      "ansi")),
                         [](const auto& p) { return testsupport::caseName(p.param.c_str()); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ViewerPixels);

class FormatViewerPixels : public ::testing::TestWithParam<std::string> {};

TEST_P(FormatViewerPixels, TheFirstPageIsTheViewersSnapshot) {
    const std::string name = testsupport::viewName(GetParam());
    expectTheSamePixels(fs::path(CORPUS_DIR) / "formats" / GetParam(), name,
                        name == "ART.TND" ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, FormatViewerPixels,
                         ::testing::ValuesIn(testsupport::corpusNames(fs::path(CORPUS_DIR) /
                                                                      "formats")),
                         [](const auto& p) { return testsupport::caseName(p.param.c_str()); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FormatViewerPixels);

// Every byte but the controls that move the cursor, in the 16 foregrounds on two backgrounds,
// in a font of each family.
class FontViewerPixels : public ::testing::TestWithParam<const char*> {};

TEST_P(FontViewerPixels, TheFirstPageIsTheViewersSnapshot) {
    std::string art;
    for (int line = 0; line < 16; ++line) {
        art += "\x1b[0;" + std::string(line % 2 ? "1;" : "") + "3" + std::to_string(line / 2 % 8) +
               ";4" + std::to_string(line % 3) + "m";
        for (int c = 0; c < 16; ++c) {
            const int ch = line * 16 + c;
            art += std::string(1, char(ch < 0x20 ? '.' : ch)) + ' ';
        }
        art += "\x1b[0m\r\n";
    }
    recipes::Sauce sauce;
    sauce.fontName = GetParam();
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "FONT.ANS", art + recipes::sauce(sauce));
    expectTheSamePixels(dir / "FONT.ANS", "ART.ANS");
}

INSTANTIATE_TEST_SUITE_P(Families, FontViewerPixels,
                         ::testing::Values("IBM VGA 866", "IBM EGA 850", "IBM VGA50 852",
                                           "Amiga Topaz 1", "Amiga MicroKnight"),
                         [](const auto& p) { return testsupport::caseName(p.index, p.param); });

// Both programs judge whether a file is text art by the same first bytes: text art with data of
// another kind after them is drawn by both, the same way.
TEST(TextArtVerdict, TextFollowedByNoiseIsArtToBoth) {
    std::string art;
    for (int line = 0; art.size() < 4096; ++line)
        art += "\x1b[1;3" + std::to_string(line % 8) + "mline " + std::to_string(line) +
               " of plain text art\r\n";
    art.resize(4096);
    uint32_t seed = 7;
    while (art.size() < 64 * 1024) {
        seed = seed * 1103515245u + 12345u;
        art += char(seed >> 16);
    }
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "NOISY.ANS", art);
    expectTheSamePixels(dir / "NOISY.ANS", "ART.ANS");
}

}  // namespace
