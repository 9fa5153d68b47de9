// Every file of the shared art corpus in the text view, against the golden dumps in ansi/ and
// formats/: the first and the last page at 80x25 as the snapshots write them (characters and
// attributes; for the other formats a hash of the first page's picture too, which their fonts
// and palettes change), and a hash of the first screen of the 320x200 overview.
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

// A line of the dump for a snapshot's picture: its size and a hash of its red, green and blue.
std::string imageLine(const fs::path& png) {
    const testsupport::Png picture = testsupport::readPng(png.string());
    if (!picture.error.empty()) ADD_FAILURE() << png << ": " << picture.error;
    std::vector<uint8_t> rgb;
    for (uint32_t p : picture.pixels)
        rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return "image " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           ", RGB bytes FNV-1a 64 " + testsupport::fnv1a64(rgb) + "\n";
}

// The golden text of one corpus file, viewed as `name`.
std::string screens(const std::string& art, const std::string& name, bool firstPicture) {
    testsupport::TempDir dir;
    testsupport::viewArt(dir, art, ViewMode::Text25,
                         "wait 3; snap first; hold End 1; wait 2; snap last; key Esc", name);
    testsupport::viewArt(dir, art, ViewMode::Vga320, "wait 3; snap overview; key Esc", name);
    const std::string first = testsupport::readBytes(dir / "first.txt");
    const std::string last = testsupport::readBytes(dir / "last.txt");
    std::string out = "first page\n" + first;
    if (firstPicture) out += imageLine(dir / "first.png");
    out += "last page\n" + (last == first ? std::string("same as the first page\n") : last);
    const std::string overview = testsupport::readBytes(dir / "overview.txt");
    out += "overview\n" + overview.substr(0, overview.find('\n') + 1);
    out += imageLine(dir / "overview.png");
    return out;
}

// The corpus files of a folder beside their golden dumps.
struct Folder {
    const char* corpus;  // ansi, formats
    bool firstPicture;
};

class CorpusScreen : public ::testing::TestWithParam<std::string> {};

void matchGolden(const Folder& folder, const std::string& name) {
    const std::string actual =
        screens(testsupport::readBytes(fs::path(CORPUS_DIR) / folder.corpus / name),
                std::string(folder.corpus) == "ansi" ? "ART.ANS" : testsupport::viewName(name),
                folder.firstPicture);
    EXPECT_TRUE(testsupport::matchesGolden(
        fs::path(GOLDEN_DIR) / folder.corpus / (name + ".txt"),
        fs::path(ACTUAL_DIR) / folder.corpus / (name + ".actual.txt"), actual));
}

const Folder Ansi{"ansi", false};
const Folder Formats{"formats", true};

TEST_P(CorpusScreen, MatchesItsGoldenDump) {
    matchGolden(Ansi, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Golden, CorpusScreen,
                         ::testing::ValuesIn(testsupport::corpusNames(fs::path(CORPUS_DIR) /
                                                                      "ansi")),
                         [](const auto& p) { return testsupport::caseName(p.param.c_str()); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusScreen);

class FormatScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(FormatScreen, MatchesItsGoldenDump) {
    matchGolden(Formats, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Golden, FormatScreen,
                         ::testing::ValuesIn(testsupport::corpusNames(fs::path(CORPUS_DIR) /
                                                                      "formats")),
                         [](const auto& p) { return testsupport::caseName(p.param.c_str()); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FormatScreen);

TEST(CorpusScreens, EveryGoldenDumpHasItsCorpusFile) {
    for (const Folder& folder : {Ansi, Formats}) {
        const std::vector<std::string> names =
            testsupport::corpusNames(fs::path(CORPUS_DIR) / folder.corpus);
        if (names.empty()) GTEST_SKIP() << "the shared art corpus is not there";
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fs::path(GOLDEN_DIR) / folder.corpus, ec)) {
            const std::string file = entry.path().filename().string();
            const std::string name = file.substr(0, file.size() - 4);
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            if (testsupport::renewingGoldens())
                fs::remove(entry.path(), ec);
            else
                ADD_FAILURE() << file << " has no file in the corpus (make goldens removes it)";
        }
    }
}

}  // namespace
