// ombrel-export as a user runs it: inputs and outputs, the pictures' names, failures one line
// each with the run going on, exit statuses, standard output, the progress line, and --help
// against the man page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "png_decode.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::filesBelow;
using testsupport::readBytes;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

RunResult exportWith(std::vector<std::string> args, const fs::path& dir = {}) {
    args.insert(args.begin(), EXPORTER);
    return runProgram(args, dir);
}

size_t lines(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

const std::string Art = "\x1b[1;33mYellow\x1b[0m art\r\n";

TEST(Program, FoldersGiveTheirArtFilesAndRecursionKeepsSubfolders) {
    TempDir t;
    t.write("art/BLUE.ANS", Art);
    t.write("art/info.nfo", Art);
    t.write("art/sub/deep.Txt", Art);
    t.write("art/picture.gif", "GIF89a");
    t.write("art/README.md", Art);

    RunResult flat = exportWith({"-o", (t / "flat").string(), (t / "art").string()});
    EXPECT_EQ(flat.status, 0) << flat.err;
    // Not a terminal: no progress line, only the closing one.
    EXPECT_TRUE(std::regex_match(
        flat.err,
        std::regex("ombrel-export: 2 pictures in .*/flat/, 0 failed, [0-9]+\\.[0-9]{2} s\n")))
        << flat.err;
    EXPECT_EQ(filesBelow(t / "flat"), (std::set<std::string>{"BLUE.ANS.png", "info.nfo.png"}));

    RunResult deep =
        exportWith({"-r", "-j", "2", "-o", (t / "deep").string(), (t / "art").string()});
    EXPECT_EQ(deep.status, 0) << deep.err;
    EXPECT_EQ(filesBelow(t / "deep"),
              (std::set<std::string>{"BLUE.ANS.png", "info.nfo.png", "sub/deep.Txt.png"}));
    const exporttest::Decoded d = exporttest::decodePng(readBytes(t / "deep/sub/deep.Txt.png"));
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.width, 720u);

    // The default output folder is the current one; a file given by name needs no extension.
    t.write("here/odd.name", Art);
    RunResult here = exportWith({"odd.name"}, t / "here");
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_TRUE(fs::exists(t / "here/odd.name.png"));
}

TEST(Program, EachFailedFileIsOneLineAndTheRunGoesOn) {
    TempDir t;
    t.write("in/good.ans", Art);
    t.write("in/empty.ans", "");
    t.write("in/image.ans", std::string("\x89PNG\r\n\x1a\n") + std::string(100, '\0'));
    fs::create_directories(t / "in/folder.ans");
    RunResult r = exportWith({"-q", "-o", (t / "out").string(), (t / "in/good.ans").string(),
                              (t / "in/empty.ans").string(), (t / "in/image.ans").string(),
                              (t / "in/missing.ans").string(), (t / "in/folder.ans").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.err), 4u) << r.err;
    for (const char* want :
         {"empty.ans: empty file", "image.ans: not text art: a PNG picture",
          "missing.ans: No such file or directory", "folder.ans: no art files in this folder"})
        EXPECT_NE(r.err.find(want), std::string::npos) << want << " in\n" << r.err;
    // Only the good file's picture, and nothing half-written beside it.
    EXPECT_EQ(filesBelow(t / "out"), (std::set<std::string>{"good.ans.png"}));
}

// A picture past the file size limit (ulimit -f) fails as a full disk would: the signal the
// limit sends used to end the whole run without a word.
TEST(Program, APictureOverTheFileSizeLimitFailsAndTheRunGoesOn) {
    TempDir t;
    std::string noisy;
    for (uint32_t i = 0, seed = 7; i < 2000; ++i) {
        seed = seed * 1103515245 + 12345;
        noisy += "\x1b[" + std::to_string(30 + (seed >> 16) % 8) + ";" +
                 std::to_string(40 + (seed >> 20) % 8) + "m" + char(33 + (seed >> 8) % 90);
    }
    t.write("big.ans", noisy);
    t.write("small.ans", "a");
    // sh counts the limit in blocks of 512 bytes: the small picture fits, the big one not.
    const RunResult r =
        runProgram({"/bin/sh", "-c", "ulimit -f 2; exec \"$0\" \"$@\"", EXPORTER, "-q", "-j1", "-o",
                    (t / "out").string(), (t / "big.ans").string(), (t / "small.ans").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("big.ans: cannot write"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(filesBelow(t / "out"), (std::set<std::string>{"small.ans.png"}));
}

// Most programs read PNG through libpng, which refuses pictures over a million pixels high
// unless told otherwise: such a picture is written with a warning.
TEST(Program, APictureOverAMillionPixelsHighIsWrittenWithAWarning) {
    TempDir t;
    // One column of 16-pixel cells: 62,500 rows are 1,000,000 pixels, one more passes.
    t.write("limit.ans", std::string(62500, 'x'));
    t.write("over.ans", std::string(62501, 'x'));
    const RunResult r = exportWith({"--columns=1", "-o", (t / "out").string(),
                                    (t / "limit.ans").string(), (t / "over.ans").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning = "ombrel-export: " + (t / "over.ans").string() +
                                ": warning: the picture is 9x1000016 pixels: many PNG readers "
                                "refuse pictures over 1000000 pixels wide or high\n";
    // The warning, then the closing line.
    EXPECT_EQ(r.err.substr(0, warning.size()), warning);
    EXPECT_EQ(lines(r.err), 2u) << r.err;
    EXPECT_EQ(filesBelow(t / "out"), (std::set<std::string>{"limit.ans.png", "over.ans.png"}));
}

TEST(Program, AnOutputFolderThatCannotBeWrittenFailsEachFile) {
    TempDir t;
    t.write("a.ans", Art);
    t.write("b.ans", Art);
    t.write("blocker", "a file where the folder should be");
    RunResult r = exportWith({"-q", "-o", (t / "blocker/pictures").string(), (t / "a.ans").string(),
                              (t / "b.ans").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.err), 2u) << r.err;
    EXPECT_NE(r.err.find("cannot make the folder"), std::string::npos) << r.err;
}

TEST(Program, StandardOutputTakesOnePicture) {
    TempDir t;
    t.write("a.ans", Art);
    RunResult r = exportWith({"-o", "-", (t / "a.ans").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(exporttest::decodePng(r.out).error, "");
    EXPECT_TRUE(filesBelow(t.path()) == std::set<std::string>{"a.ans"});

    // A full disk: the reason, and a failed run.
    RunResult full = runProgram(
        {"sh", "-c", "exec \"$0\" -o - \"$1\" >/dev/full", EXPORTER, (t / "a.ans").string()});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
}

TEST(Program, AnExistingPictureIsReplacedWhole) {
    TempDir t;
    t.write("a.ans", Art);
    t.write("out/a.ans.png", "old");
    RunResult r = exportWith({"-o", (t / "out").string(), (t / "a.ans").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(exporttest::decodePng(readBytes(t / "out/a.ans.png")).error, "");
    EXPECT_EQ(filesBelow(t / "out"), (std::set<std::string>{"a.ans.png"}));
}

// A run cut short leaves only whole pictures under the pictures' names.
TEST(Program, AKilledRunLeavesNoHalfWrittenPicture) {
    TempDir t;
    std::string big;
    for (int r = 0; r < 600; ++r)
        big += "\x1b[" + std::to_string(31 + r % 7) + "m" + std::string(79, char(0xB0 + r % 3)) +
               "\r\n";
    std::vector<std::string> args = {
        "timeout", "-s", "KILL", "0.1", EXPORTER, "-j", "2", "-o", (t / "out").string()};
    for (int i = 0; i < 60; ++i) {
        t.write("in/" + std::to_string(i) + ".ans", big);
        args.push_back((t / ("in/" + std::to_string(i) + ".ans")).string());
    }
    runProgram(args);
    for (const std::string& name : filesBelow(t / "out")) {
        if (name.front() == '.') continue;  // a hidden temporary name, never a picture's
        EXPECT_EQ(exporttest::decodePng(readBytes(t / "out" / name)).error, "") << name;
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

TEST(Program, UsageErrorsEndWithStatusTwo) {
    const UsageCase cases[] = {
        {"no input", {}, "no input"},
        {"unknown option", {"--colour", "a.ans"}, "unknown option --colour"},
        {"dots", {"--dots=7", "a.ans"}, "--dots is 8 or 9"},
        {"scale", {"--scale=0", "a.ans"}, "--scale takes"},
        {"jobs", {"-j", "0", "a.ans"}, "-j takes"},
        {"rules", {"--rules=bbs", "a.ans"}, "--rules is terminal or viewer"},
        {"one picture to standard output", {"-o", "-", "a.ans", "b.ans"}, "exactly one input"},
        {"scale with thumbnail", {"--scale=2", "--thumbnail=100", "a.ans"}, "cannot be used"},
        {"value missing", {"a.ans", "--font"}, "--font needs a value"},
        {"a folder to standard output", {"-o", "-", "."}, "is a folder"},
        // Shown, not acted on by the terminal.
        {"control bytes", {"--\x1b[2J", "a.ans"}, "unknown option --\\x1b[2J"},
    };
    for (const UsageCase& c : cases) {
        RunResult r = exportWith(c.args);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << c.name;
    }
}

TEST(Program, TheProgressLineShowsOnATerminalOnly) {
    TempDir t;
    t.write("a.ans", Art);
    // script(1) gives the program a terminal for its standard error.
    const std::string command =
        std::string(EXPORTER) + " -o " + (t / "out").string() + " " + (t / "a.ans").string();
    RunResult shown = runProgram({"script", "-qec", command, "/dev/null"});
    if (shown.status == 127) GTEST_SKIP() << "script(1) is not there";
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("1 of 1 files"), std::string::npos) << shown.out;
    RunResult quiet = runProgram({"script", "-qec", command + " -q", "/dev/null"});
    EXPECT_EQ(quiet.out.find("files"), std::string::npos) << quiet.out;
}

// The options of a text: --long names (and -x short ones) after a space or a comma.
std::set<std::string> optionNames(const std::string& text) {
    std::set<std::string> out;
    static const std::regex option(R"((^|[\s,\[])(--?[a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        out.insert((*it)[2].str());
    return out;
}

TEST(Program, ListFontsSaysWhatEachNameIsDrawnIn) {
    const RunResult r = exportWith({"--list-fonts"});
    EXPECT_EQ(r.status, 0);
    for (const char* line :
         {"  IBM VGA 866             IBM VGA 866\n", "  IBM VGA25G 850          IBM VGA 850\n",
          "  IBM EGA KAM             IBM EGA\n", "  Amiga MicroKnight       Amiga Topaz 1\n",
          "  Atari ATASCII           IBM VGA\n", "  pot-noodle              Amiga Topaz 1\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(Program, HelpAndManPageNameTheSameOptions) {
    RunResult help = exportWith({"--help"});
    EXPECT_EQ(help.status, 0);
    std::string man = readBytes(fs::path(SOURCE_DIR) / "docs/man/ombrel-export.1");
    ASSERT_FALSE(man.empty());
    // roff writes a minus as \-.
    man = std::regex_replace(man, std::regex(R"(\\-)"), "-");
    man = std::regex_replace(man, std::regex(R"(\\f[BIRP])"), "");
    const std::set<std::string> inHelp = optionNames(help.out);
    const std::set<std::string> inMan = optionNames(man);
    EXPECT_GT(inHelp.size(), 15u);
    for (const std::string& o : inHelp)
        EXPECT_TRUE(inMan.count(o)) << o << " is not in the man page";
    for (const std::string& o : inMan) EXPECT_TRUE(inHelp.count(o)) << o << " is not in --help";
}

}  // namespace
