// The gallery of a collection: its pages and pictures, the links between them, and a second
// run that draws and writes again only what changed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "gallery_fixture.h"
#include "png_decode.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using exporttest::expectLinksResolve;
using exporttest::pieceWithSauce;
using exporttest::writeCollection;
using testsupport::filesBelow;
using testsupport::readBytes;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

RunResult exportWith(std::vector<std::string> args) {
    args.insert(args.begin(), EXPORTER);
    return runProgram(args);
}

TEST(Gallery, PagesOfPacksAuthorsAndGroupsWithTheirPictures) {
    TempDir t;
    writeCollection(t);
    const RunResult r = exportWith({"--gallery", "-r", "-o", (t / "site").string(),
                                    (t / "art/acid").string(), (t / "art/ice").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("5 pieces in .*, 5 drawn anew, 0 failed")))
        << r.err;
    std::set<std::string> files = filesBelow(t / "site");
    for (const char* want :
         {"index.html", "authors.html", "groups.html", "gallery.css", "gallery.js",
          "packs/acid.html", "packs/ice.html", "authors/Ann_Ink.html", "authors/Bo_Byte.html",
          "groups/Acid___Co.html", "groups/Ice_Crew.html", "pictures/acid/BLUE.ANS.png",
          "thumbs/acid/BLUE.ANS.png", "thumbs/ice/odd name #1.ans.png"})
        EXPECT_TRUE(files.count(want)) << want;
    for (const std::string& f : files)
        if (f.ends_with(".html")) expectLinksResolve(t / "site" / f, readBytes(t / "site" / f));

    const std::string index = readBytes(t / "site/index.html");
    EXPECT_NE(index.find("ACID PACK 1996\nsixty pieces of art"), std::string::npos);
    EXPECT_NE(index.find("<td>3</td><td>1996</td>"), std::string::npos) << index;
    const std::string acid = readBytes(t / "site/packs/acid.html");
    EXPECT_NE(acid.find("<td>Red &lt;Sun&gt;</td>"), std::string::npos);
    EXPECT_NE(acid.find("<td>1996-07-04</td>"), std::string::npos);
    const std::string ann = readBytes(t / "site/authors/Ann_Ink.html");
    EXPECT_NE(ann.find("BLUE.ANS"), std::string::npos);
    EXPECT_NE(ann.find("GREEN.ANS"), std::string::npos);
    EXPECT_EQ(ann.find("RED.ANS"), std::string::npos);
    // Thumbnails fit the grid's square.
    const exporttest::Decoded thumb =
        exporttest::decodePng(readBytes(t / "site/thumbs/acid/BLUE.ANS.png"));
    EXPECT_EQ(thumb.width, 200u);
    EXPECT_LE(thumb.height, 200u);
}

TEST(Gallery, ASecondRunWritesOnlyWhatChanged) {
    TempDir t;
    writeCollection(t);
    const std::vector<std::string> args = {"-q", "--gallery",           "-r",
                                           "-o", (t / "site").string(), (t / "art").string()};
    ASSERT_EQ(exportWith(args).status, 0);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const std::string& f : filesBelow(t / "site")) fs::last_write_time(t / "site" / f, old);

    // One piece's art changes (its size and record stay), one piece goes.
    t.write("art/ice/GREEN.ANS", pieceWithSauce("\x1b[42mGREEN", "Green", "Ann Ink", "Ice Crew"));
    fs::remove(t / "art/acid/RED.ANS");
    const RunResult r =
        exportWith({"--gallery", "-r", "-o", (t / "site").string(), (t / "art").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("4 pieces in"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 drawn anew"), std::string::npos) << r.err;
    std::set<std::string> rewritten;
    for (const std::string& f : filesBelow(t / "site"))
        if (fs::last_write_time(t / "site" / f) > old + std::chrono::hours(1)) rewritten.insert(f);
    // The changed piece, and the pages that named the piece that went.
    EXPECT_EQ(rewritten,
              (std::set<std::string>{".ombrel-gallery", "pictures/ice/GREEN.ANS.png",
                                     "thumbs/ice/GREEN.ANS.png", "index.html", "authors.html",
                                     "groups.html", "packs/acid.html", "groups/Acid___Co.html"}));
    EXPECT_FALSE(fs::exists(t / "site/pictures/acid/RED.ANS.png"));
    EXPECT_FALSE(fs::exists(t / "site/authors/Bo_Byte.html"));
}

// Each input folder is a pack of its own: files of the same name in two packs, and two
// folders of the same name, make pictures of their own.
TEST(Gallery, EveryInputFolderIsAPack) {
    TempDir t;
    t.write("one/acid/FILE_ID.DIZ", "first\r\n");
    t.write("one/acid/A.ANS", "\x1b[31ma");
    t.write("two/acid/FILE_ID.DIZ", "second\r\n");
    t.write("two/acid/A.ANS", "\x1b[32ma");
    t.write("ice/FILE_ID.DIZ", "third\r\n");
    const RunResult r =
        exportWith({"--gallery", "-o", (t / "site").string(), (t / "one/acid").string(),
                    (t / "two/acid/").string(), (t / "ice").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::set<std::string> files = filesBelow(t / "site/pictures");
    EXPECT_EQ(files,
              (std::set<std::string>{"acid/A.ANS.png", "acid/FILE_ID.DIZ.png", "acid-2/A.ANS.png",
                                     "acid-2/FILE_ID.DIZ.png", "ice/FILE_ID.DIZ.png"}));
    const std::string index = readBytes(t / "site/index.html");
    for (const char* diz : {"first", "second", "third"})
        EXPECT_NE(index.find(std::string("<pre class=\"diz\">") + diz), std::string::npos) << diz;
}

TEST(Gallery, NeedsASiteFolder) {
    const RunResult r = exportWith({"--gallery", "art"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--gallery needs -o SITE"), std::string::npos);
}

}  // namespace
