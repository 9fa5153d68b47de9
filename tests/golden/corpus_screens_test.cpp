// Every file of the shared art corpus in the text view, against the golden dumps in ansi/ and
// formats/: the first and the last page at 80x25 as the snapshots write them (characters and
// attributes; for the other formats the first page's picture too, which their fonts and
// palettes change), and the picture of the first screen of the 320x200 overview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "art_view.h"
#include "golden.h"
#include "temp_dir.h"
#include "test_names.h"

namespace fs = std::filesystem;

namespace {

// The pictures kept beside a file's dump, named after the step of the recipe that makes them.
constexpr const char* FirstPagePicture = ".first-page-80x25.png";
constexpr const char* OverviewPicture = ".overview-320x200.png";

// The golden text of one corpus file, viewed as `name`; its snapshots stay in `dir`.
std::string screens(const testsupport::TempDir& dir, const std::string& art,
                    const std::string& name) {
    testsupport::viewArt(dir, art, ViewMode::Text25,
                         "wait 3; snap first; hold End 1; wait 2; snap last; key Esc", name);
    testsupport::viewArt(dir, art, ViewMode::Vga320, "wait 3; snap overview; key Esc", name);
    const std::string first = testsupport::readBytes(dir / "first.txt");
    const std::string last = testsupport::readBytes(dir / "last.txt");
    std::string out = "first page\n" + first;
    out += "last page\n" + (last == first ? std::string("same as the first page\n") : last);
    const std::string overview = testsupport::readBytes(dir / "overview.txt");
    out += "overview\n" + overview.substr(0, overview.find('\n') + 1);
    return out;
}

// The corpus files of a folder beside their golden dumps.
struct Folder {
    const char* corpus;  // ansi, formats
    bool firstPicture;
};

class CorpusScreen : public ::testing::TestWithParam<std::string> {};

void matchGolden(const Folder& folder, const std::string& name) {
    testsupport::TempDir dir;
    const std::string actual =
        screens(dir, testsupport::readBytes(fs::path(CORPUS_DIR) / folder.corpus / name),
                std::string(folder.corpus) == "ansi" ? "ART.ANS" : testsupport::viewName(name));
    const fs::path golden = fs::path(GOLDEN_DIR) / folder.corpus / name;
    const fs::path made = fs::path(ACTUAL_DIR) / folder.corpus / name;
    EXPECT_TRUE(testsupport::matchesGolden(golden.string() + ".txt", made.string() + ".actual.txt",
                                           actual));
    // The fonts and palettes of the other formats show only in the picture.
    if (folder.firstPicture) {
        EXPECT_TRUE(testsupport::matchesGoldenPicture(golden.string() + FirstPagePicture,
                                                      made.string() + FirstPagePicture,
                                                      dir.path() / "first.png"));
    }
    EXPECT_TRUE(testsupport::matchesGoldenPicture(golden.string() + OverviewPicture,
                                                  made.string() + OverviewPicture,
                                                  dir.path() / "overview.png"));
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
            std::string name = file.substr(0, file.size() - 4);
            for (const char* picture : {FirstPagePicture, OverviewPicture})
                if (file.ends_with(picture))
                    name = file.substr(0, file.size() - std::strlen(picture));
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            if (testsupport::renewingGoldens())
                fs::remove(entry.path(), ec);
            else
                ADD_FAILURE() << file << " has no file in the corpus (make goldens removes it)";
        }
    }
}

}  // namespace
