// Every file of the shared art corpus in the text view, against the golden dumps in ansi/: the
// first and the last page at 80x25 as the snapshots write them (characters and attributes), and
// a hash of the first screen of the 320x200 overview.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "art_view.h"
#include "golden.h"
#include "png_reader.h"
#include "temp_dir.h"
#include "test_names.h"

namespace fs = std::filesystem;

namespace {

const fs::path GoldenAnsi = fs::path(GOLDEN_DIR) / "ansi";

// The golden text of one corpus file.
std::string screens(const std::string& art) {
    testsupport::TempDir dir;
    testsupport::viewArt(dir, art, ViewMode::Text25,
                         "wait 3; snap first; hold End 1; wait 2; snap last; key Esc");
    testsupport::viewArt(dir, art, ViewMode::Vga320, "wait 3; snap overview; key Esc");
    const std::string first = testsupport::readBytes(dir / "first.txt");
    const std::string last = testsupport::readBytes(dir / "last.txt");
    std::string out = "first page\n" + first;
    out += "last page\n" + (last == first ? std::string("same as the first page\n") : last);
    const std::string overview = testsupport::readBytes(dir / "overview.txt");
    out += "overview\n" + overview.substr(0, overview.find('\n') + 1);
    const testsupport::Png png = testsupport::readPng((dir / "overview.png").string());
    if (!png.error.empty()) ADD_FAILURE() << "overview.png: " << png.error;
    std::vector<uint8_t> rgb;
    for (uint32_t p : png.pixels)
        rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    out += "image " + std::to_string(png.width) + "x" + std::to_string(png.height) +
           ", RGB bytes FNV-1a 64 " + testsupport::fnv1a64(rgb) + "\n";
    return out;
}

class CorpusScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusScreen, MatchesItsGoldenDump) {
    const std::string& name = GetParam();
    const std::string actual =
        screens(testsupport::readBytes(fs::path(CORPUS_DIR) / "ansi" / name));
    EXPECT_TRUE(testsupport::matchesGolden(GoldenAnsi / (name + ".txt"),
                                           fs::path(ACTUAL_DIR) / "ansi" / (name + ".actual.txt"),
                                           actual));
}

INSTANTIATE_TEST_SUITE_P(Golden, CorpusScreen,
                         ::testing::ValuesIn(testsupport::corpusNames(fs::path(CORPUS_DIR) /
                                                                      "ansi")),
                         [](const auto& p) { return testsupport::caseName(p.param.c_str()); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusScreen);

TEST(CorpusScreens, EveryGoldenDumpHasItsCorpusFile) {
    const std::vector<std::string> names = testsupport::corpusNames(fs::path(CORPUS_DIR) / "ansi");
    if (names.empty()) GTEST_SKIP() << "the shared art corpus is not there";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(GoldenAnsi, ec)) {
        const std::string file = entry.path().filename().string();
        const std::string name = file.substr(0, file.size() - 4);
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        if (testsupport::renewingGoldens())
            fs::remove(entry.path(), ec);
        else
            ADD_FAILURE() << file << " has no file in the corpus (make goldens removes it)";
    }
}

}  // namespace
