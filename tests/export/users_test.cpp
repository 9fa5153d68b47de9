// The first commands of people who come to ombrel-export from other tools: a pack exported
// where it lies, an output named as a file, ansilove's options, the SAUCE record printed, the
// closing line, quiet runs and transparent pictures.
#include <gtest/gtest.h>

#include <spng.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "archive_recipes.h"
#include "files.h"
#include "options.h"
#include "png_decode.h"
#include "run_program.h"
#include "temp_dir.h"
#include "test_names.h"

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

const std::string Art = "\x1b[1;33mYellow\x1b[0m art\r\n";

// A SAUCE record of every field, with two comment lines, after `art`.
std::string withSauce(const std::string& art, const std::string& font, uint8_t flags) {
    auto field = [](std::string text, size_t n, char pad = ' ') {
        text.resize(n, pad);
        return text;
    };
    auto word = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    return art + "\x1a" + "COMNT" + field("Made for the test", 64) + field("Line \x01 two", 64) +
           "SAUCE00" + field("Blue \"Title\"", 35) + field("Ansel Invent", 20) +
           field("Fictive Group", 20) + "19940512" + word(uint32_t(art.size()), 4) + "\x01\x01" +
           word(80, 2) + word(3, 2) + word(0, 4) + "\x02" + char(flags) + field(font, 22, '\0');
}

TEST(FirstCommands, APackIsExportedWhereItLiesAndNothingIsReplaced) {
    TempDir t;
    const std::string zip = testsupport::makeArchive(testsupport::ArchiveFormat::ZipDeflate,
                                                     {{"BLUE.ANS", Art}, {"OLD/RED.ANS", Art}});
    t.write("PACK.zip", zip);
    const RunResult r = exportWith({"-q", "PACK.zip"}, t.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(t / "PACK.zip"), zip);
    EXPECT_EQ(filesBelow(t / "PACK"), (std::set<std::string>{"BLUE.ANS.png", "OLD/RED.ANS.png"}));

    // With a file PACK there too, the pictures take a name of their own.
    TempDir u;
    u.write("PACK.zip", zip);
    u.write("PACK", "a file of that name");
    EXPECT_EQ(exportWith({"-q", "PACK.zip"}, u.path()).status, 0);
    EXPECT_EQ(readBytes(u / "PACK"), "a file of that name");
    EXPECT_EQ(filesBelow(u / "PACK.zip.pictures"),
              (std::set<std::string>{"BLUE.ANS.png", "OLD/RED.ANS.png"}));
}

TEST(FirstCommands, AnOutputNamedAsAFileIsThatFile) {
    TempDir t;
    t.write("a.ans", Art);
    t.write("b.ans", Art);
    t.write("in/c.ans", Art);
    t.write("in/d.ans", Art);
    struct Case {
        const char* output;
        const char* starts;  // the file's first bytes
    };
    for (const Case& c :
         {Case{"x.png", "\x89PNG"}, Case{"X.PNG", "\x89PNG"}, Case{"x.txt", "\x1b[38;2;"},
          Case{"x.ans", "\x1b[0m"}, Case{"x.html", "<!DOCTYPE html>"}}) {
        const RunResult r =
            exportWith({"-q", "-o", (t / c.output).string(), (t / "a.ans").string()});
        EXPECT_EQ(r.status, 0) << c.output << r.err;
        ASSERT_TRUE(fs::is_regular_file(t / c.output)) << c.output;
        EXPECT_TRUE(readBytes(t / c.output).starts_with(c.starts)) << c.output;
        fs::remove(t / c.output);
    }

    // An existing file named with several inputs, or one that holds several files: one usage
    // error, nothing written.
    t.write("taken", "kept");
    for (const std::vector<std::string>& inputs :
         {std::vector<std::string>{(t / "a.ans").string(), (t / "b.ans").string()},
          std::vector<std::string>{(t / "in").string()}}) {
        for (const char* output : {"taken", "new.png"}) {
            std::vector<std::string> args = {"-o", (t / output).string()};
            args.insert(args.end(), inputs.begin(), inputs.end());
            const RunResult r = exportWith(args);
            EXPECT_EQ(r.status, 2) << output;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
            EXPECT_NE(r.err.find("--help"), std::string::npos);
        }
    }
    EXPECT_EQ(readBytes(t / "taken"), "kept");
    EXPECT_FALSE(fs::exists(t / "new.png"));
}

TEST(FirstCommands, APictureIsNotWrittenToATerminal) {
    TempDir t;
    t.write("a.ans", Art);
    const std::string exporter = EXPORTER;
    const RunResult png =
        runProgram({"script", "-qec", exporter + " -o - " + (t / "a.ans").string(), "/dev/null"});
    if (png.status == 127) GTEST_SKIP() << "script(1) is not there";
    EXPECT_EQ(png.status, 2);
    EXPECT_NE(png.out.find("not written to a terminal"), std::string::npos) << png.out;
    EXPECT_EQ(png.out.find("PNG"), png.out.find("PNG picture"));  // no picture bytes

    const RunResult text =
        runProgram({"script", "-qec", exporter + " --format=utf8 -o - " + (t / "a.ans").string(),
                    "/dev/null"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("Yellow"), std::string::npos);
}

// Each of ansilove's options means what the long option here means.
TEST(FirstCommands, AnsiloveOptionsTakeTheirMeaning) {
    struct Case {
        const char* name;
        std::vector<std::string> shortForm, longForm;
    };
    const Case cases[] = {
        {"bits", {"-b", "8"}, {"--dots=8"}},
        {"columns", {"-c", "160"}, {"--columns=160"}},
        {"font", {"-f", "IBM EGA"}, {"--font=IBM EGA"}},
        {"font by ansilove's name", {"-f", "80x50"}, {"--font=80x50"}},
        {"ice", {"-i"}, {"--ice"}},
        {"dos aspect", {"-d"}, {"--aspect"}},
        {"retina", {"-R", "2"}, {"--scale=2"}},
        {"transparent", {"-m", "transparent"}, {"--transparent"}},
        {"sauce for rendering", {"-S"}, {}},
        {"joined", {"-idb9"}, {"--ice", "--aspect", "--dots=9"}},
    };
    for (const Case& c : cases) {
        exporter::Options a, b;
        std::string error;
        std::vector<std::string> shortArgs = c.shortForm, longArgs = c.longForm;
        shortArgs.push_back("in.ans");
        longArgs.push_back("in.ans");
        ASSERT_EQ(exporter::parseOptions(shortArgs, a, error), exporter::Command::Run)
            << c.name << ": " << error;
        ASSERT_EQ(exporter::parseOptions(longArgs, b, error), exporter::Command::Run) << c.name;
        EXPECT_TRUE(a.draw == b.draw) << c.name;
    }
    exporter::Options o;
    std::string error;
    EXPECT_EQ(exporter::parseOptions({"-r", "-s", "-q", "x"}, o, error), exporter::Command::Run);
    EXPECT_TRUE(o.recursive && o.printSauce && o.quiet);  // -r stays recursive
    EXPECT_EQ(exporter::parseOptions({"-v"}, o, error), exporter::Command::Version);
    EXPECT_EQ(exporter::parseOptions({"-m", "ced", "x"}, o, error), exporter::Command::UsageError);
}

// Whether every bracket and brace of JSON text outside its strings closes in order.
bool bracketsPair(const std::string& json) {
    std::string open;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            open += c;
        } else if (c == ']' || c == '}') {
            if (open.empty() || open.back() != (c == ']' ? '[' : '{')) return false;
            open.pop_back();
        }
    }
    return open.empty() && !inString;
}

TEST(FirstCommands, SauceRecordsArePrintedWholeAndNoPictureIsMade) {
    TempDir t;
    t.write("in/BLUE.ANS", withSauce(Art, "IBM VGA", 0x0B));  // iCE, 8 dots, stretched
    t.write("in/PLAIN.ANS", Art);
    const RunResult text = exportWith({"-s", (t / "in").string()}, t.path());
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(filesBelow(t.path()), (std::set<std::string>{"in/BLUE.ANS", "in/PLAIN.ANS"}));
    for (const char* want :
         {"Title:      Blue \"Title\"", "Author:     Ansel Invent", "Group:      Fictive Group",
          "Date:       1994-05-12", "Data type:  1 (Character)", "File type:  1 (ANSi)",
          "TInfo1:     80 (width in characters)", "TInfo2:     3 (lines)", "Comments:   2 lines",
          "Flags:      0Bh", "TInfoS:     IBM VGA", "| Made for the test", "| Line \u263a two",
          "Width:    80 columns", "bright backgrounds", "Spacing:  8 dots", "Aspect:   stretched",
          "Font:     IBM VGA", "PLAIN.ANS\n  no SAUCE record"})
        EXPECT_NE(text.out.find(want), std::string::npos) << want << "\n" << text.out;

    const RunResult json =
        exportWith({"--json", (t / "in/BLUE.ANS").string(), (t / "in/PLAIN.ANS").string()});
    EXPECT_EQ(json.status, 0);
    for (const char* want :
         {"\"title\": \"Blue \\\"Title\\\"\"", "\"author\": \"Ansel Invent\"", "\"tInfo2\": 3",
          "\"flags\": 11", "\"commentLines\": [\"Made for the test\", \"Line \u263a two\"]",
          "\"dots\": 8", "\"aspect\": \"stretch\"", "\"iceColours\": true", "\"sauce\": null"})
        EXPECT_NE(json.out.find(want), std::string::npos) << want << "\n" << json.out;
    EXPECT_TRUE(json.out.starts_with("[") && json.out.ends_with("]\n"));
    EXPECT_NE(json.out.find("\"sauce\": {\n    \"version\": \"00\","), std::string::npos);
    EXPECT_TRUE(bracketsPair(json.out)) << json.out;
}

TEST(FirstCommands, TheClosingLineAndQuietRuns) {
    TempDir t;
    t.write("in/a.ans", Art);
    t.write("in/b.ans", withSauce(Art, "No Such Font", 0));
    t.write("in/empty.ans", "");
    const RunResult loud = exportWith({"-o", (t / "out").string(), (t / "in").string()});
    EXPECT_EQ(loud.status, 1);
    EXPECT_NE(loud.err.find("b.ans: warning: no font \"No Such Font\""), std::string::npos);
    EXPECT_NE(loud.err.find("empty.ans: empty file"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        loud.err, std::regex("ombrel-export: 2 pictures in .*/out/, 1 failed, [0-9.]+ s\n$")))
        << loud.err;

    // Quiet: the failure alone.
    const RunResult quiet = exportWith({"-q", "-o", (t / "out").string(), (t / "in").string()});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "ombrel-export: " + (t / "in/empty.ans").string() + ": empty file\n");
}

TEST(FirstCommands, TransparentPicturesLetColourZeroThrough) {
    TempDir t;
    t.write("a.ans", "\x1b[1;33;40mX\x1b[44mY");
    ASSERT_EQ(
        exportWith({"-q", "--transparent", "-o", (t / "a.png").string(), (t / "a.ans").string()})
            .status,
        0);
    const std::string png = readBytes(t / "a.png");
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr ihdr{};
    ASSERT_EQ(spng_get_ihdr(ctx, &ihdr), 0);
    std::vector<uint8_t> rgba(size_t(ihdr.width) * ihdr.height * 4);
    ASSERT_EQ(spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS),
              0);
    spng_ctx_free(ctx);
    auto alpha = [&](uint32_t x, uint32_t y) { return rgba[(size_t(y) * ihdr.width + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);     // X's black background
    EXPECT_EQ(alpha(10, 0), 255);  // Y's blue background
    EXPECT_EQ(alpha(100, 10), 0);  // the rest of the row
    // Without the option every pixel is opaque: no tRNS chunk.
    ASSERT_EQ(exportWith({"-q", "-o", (t / "b.png").string(), (t / "a.ans").string()}).status, 0);
    for (const exporttest::Chunk& c : exporttest::chunksOf(readBytes(t / "b.png")))
        EXPECT_NE(c.type, "tRNS");
}

}  // namespace
