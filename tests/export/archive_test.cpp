// ombrel-export over art packs kept as archives: the same pictures as the unpacked folder,
// folders of archives with -r, archives inside archives, and damaged or hostile entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive_recipes.h"
#include "files.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::filesBelow;
using testsupport::makeArchive;
using testsupport::readBytes;
using testsupport::RunResult;
using testsupport::TempDir;

RunResult exportWith(std::vector<std::string> args) {
    args.insert(args.begin(), EXPORTER);
    return testsupport::runProgram(args);
}

const std::vector<ArchiveItem> Pack = {
    {"FILE_ID.DIZ", "\x1b[1;36mThe Tidewater pack\x1b[0m\r\n 12 files\r\n"},
    {"BLUE.ANS", "\x1b[1;34mBlue\x1b[0m and \x1b[5;33mblinking\r\n"},
    {"notes.nfo", std::string(40, '\xdb') + "\r\nnotes\r\n"},
    {"PICTURE.GIF", "GIF89a"},
    {"old/", "", ArchiveItem::Folder},
    {"old/RED.ANS", "\x1b[31mred\r\n\x1b[41m  \r\n"},
    {"old/deeper/GREEN.TXT", "green"},
};

class Formats : public ::testing::TestWithParam<ArchiveFormat> {};

TEST_P(Formats, GiveThePicturesOfTheUnpackedFolder) {
    TempDir t;
    for (const ArchiveItem& item : Pack) {
        if (item.kind == ArchiveItem::File) t.write("pack/" + item.name, item.data);
    }
    t.write("PACK.ZIP", makeArchive(GetParam(), Pack));
    const RunResult folder =
        exportWith({"-r", "-o", (t / "fromFolder").string(), (t / "pack").string()});
    ASSERT_EQ(folder.status, 0) << folder.err;
    const RunResult archive =
        exportWith({"-q", "-o", (t / "out").string(), (t / "PACK.ZIP").string()});
    ASSERT_EQ(archive.status, 0) << archive.err;
    EXPECT_EQ(archive.err, "");

    const std::set<std::string> pictures = filesBelow(t / "out" / "PACK.ZIP");
    EXPECT_EQ(pictures, (std::set<std::string>{"BLUE.ANS.png", "FILE_ID.DIZ.png", "notes.nfo.png",
                                               "old/RED.ANS.png", "old/deeper/GREEN.TXT.png"}));
    EXPECT_EQ(filesBelow(t / "out"), [&] {
        std::set<std::string> all;
        for (const std::string& p : pictures) all.insert("PACK.ZIP/" + p);
        return all;
    }());
    EXPECT_EQ(filesBelow(t / "fromFolder"), pictures);
    for (const std::string& p : pictures) {
        const std::string bytes = readBytes(t / "out" / "PACK.ZIP" / p);
        EXPECT_FALSE(bytes.empty()) << p;
        EXPECT_EQ(bytes, readBytes(t / "fromFolder" / p)) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, Formats,
                         ::testing::Values(ArchiveFormat::ZipStore, ArchiveFormat::ZipDeflate,
                                           ArchiveFormat::SevenZip, ArchiveFormat::TarGz),
                         [](const auto& p) { return testsupport::formatName(p.param); });

// A file of a format that only its extension tells (BIN) is read as that format in an archive
// too.
TEST(Archives, AFileKnownByItsExtensionIsReadAsItsFormat) {
    TempDir t;
    std::string bin;
    for (int i = 0; i < 320; ++i) bin += std::string{char('A' + i % 26), '\x1e'};
    t.write("pack/WIDE.BIN", bin);
    t.write("PACK.ZIP", makeArchive(ArchiveFormat::ZipDeflate, {{"WIDE.BIN", bin}}));
    const RunResult folder = exportWith({"-o", (t / "a").string(), (t / "pack").string()});
    ASSERT_EQ(folder.status, 0) << folder.err;
    const RunResult archive = exportWith({"-o", (t / "b").string(), (t / "PACK.ZIP").string()});
    ASSERT_EQ(archive.status, 0) << archive.err;
    const std::string picture = readBytes(t / "a" / "WIDE.BIN.png");
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(readBytes(t / "b" / "PACK.ZIP" / "WIDE.BIN.png"), picture);
}

TEST(Archives, FoldersOfArchivesWithRecursionAndArchivesInsideArchives) {
    TempDir t;
    const std::string deepest = makeArchive(ArchiveFormat::ZipStore, {{"TOO.ANS", "too deep"}});
    const std::string inner =
        makeArchive(ArchiveFormat::SevenZip, {{"INNER.ANS", "inner"}, {"DEEPEST.ZIP", deepest}});
    t.write("packs/A.ZIP",
            makeArchive(
                ArchiveFormat::ZipDeflate,
                {{"A.ANS", "a"}, {"extra/INNER.7Z", inner}, {"NOTANARCHIVE.ZIP", "plain text"}}));
    t.write("packs/sub/b-pack.tar.gz", makeArchive(ArchiveFormat::TarGz, {{"B.NFO", "b"}}));
    t.write("packs/sub/C.ANS", "c");

    const RunResult flat = exportWith({"-o", (t / "flat").string(), (t / "packs").string()});
    EXPECT_EQ(flat.status, 1);
    EXPECT_NE(flat.err.find("no art files in this folder"), std::string::npos) << flat.err;

    const RunResult deep = exportWith({"-r", "-o", (t / "out").string(), (t / "packs").string()});
    EXPECT_EQ(deep.status, 0) << deep.err;
    EXPECT_EQ(filesBelow(t / "out"),
              (std::set<std::string>{"A.ZIP/A.ANS.png", "A.ZIP/extra/INNER.7Z/INNER.ANS.png",
                                     "sub/C.ANS.png", "sub/b-pack.tar.gz/B.NFO.png"}));
}

TEST(Archives, DamagedAndHostileEntriesFailOneLineEachAndStayInside) {
    TempDir t;
    std::string zip = makeArchive(ArchiveFormat::ZipStore, {{"GOOD.ANS", "good art"},
                                                            {"BAD.ANS", "damaged art"},
                                                            {"../../ESCAPE.ANS", "escape"},
                                                            {"/etc/ABSOLUTE.ANS", "absolute"},
                                                            {"C:\\DOS\\DRIVE.ANS", "drive"}});
    testsupport::patchBytes(zip, "damaged art", "damaged aXt");
    t.write("in/H.ZIP", zip);
    const std::string imploded = testsupport::withZipMethod(
        makeArchive(ArchiveFormat::ZipStore, {{"OLD.ANS", "old art"}}), 6);
    t.write("in/OLD.ZIP", imploded);

    const RunResult r = exportWith(
        {"-q", "-o", (t / "out").string(), (t / "in/H.ZIP").string(), (t / "in/OLD.ZIP").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("H.ZIP/BAD.ANS: damaged in the archive: ZIP bad CRC"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("OLD.ZIP/OLD.ANS: cannot be decoded: Unsupported ZIP compression "
                         "method (6: imploded)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(filesBelow(t / "out"),
              (std::set<std::string>{"H.ZIP/GOOD.ANS.png", "H.ZIP/ESCAPE.ANS.png",
                                     "H.ZIP/etc/ABSOLUTE.ANS.png", "H.ZIP/DOS/DRIVE.ANS.png"}));
    EXPECT_EQ(filesBelow(t.path()).size(), 6u);
}

// Entries that name one path make one picture: the first is drawn and the others are said,
// as two inputs that would make one picture are.
TEST(Archives, EntriesThatNameOnePathAreSaidOneLineEach) {
    TempDir t;
    t.write("D.TGZ", makeArchive(ArchiveFormat::TarGz, {{"a/b.ans", "first"},
                                                        {"a//b.ans", "2"},
                                                        {"./a/b.ans", "3"},
                                                        {"a\\b.ans", "4"},
                                                        {"x/../a/b.ans", "5"},
                                                        {"f.ans", "a file"},
                                                        {"f.ans/c.ans", "below a file"},
                                                        {"PIC.GIF", "GIF89a"},
                                                        {"PIC.GIF", "GIF89a"}}));
    const RunResult r = exportWith({"-q", "-o", (t / "out").string(), (t / "D.TGZ").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(filesBelow(t / "out"),
              (std::set<std::string>{"D.TGZ/a/b.ans.png", "D.TGZ/f.ans.png"}));
    const std::string d = (t / "D.TGZ").string();
    EXPECT_EQ(r.err, "ombrel-export: " + d +
                         "/a//b.ans: left out: an earlier entry has its path, a/b.ans\n"
                         "ombrel-export: " +
                         d +
                         "/./a/b.ans: left out: an earlier entry has its path, a/b.ans\n"
                         "ombrel-export: " +
                         d +
                         "/a\\b.ans: left out: an earlier entry has its path, a/b.ans\n"
                         "ombrel-export: " +
                         d +
                         "/x/../a/b.ans: left out: an earlier entry has its path, a/b.ans\n"
                         "ombrel-export: " +
                         d + "/f.ans/c.ans: left out: it lies below f.ans, which is a file\n");
}

// Names reach the terminal with their control bytes shown, not acted on: an entry's name here
// would set the terminal's title and erase the line.
TEST(Archives, ControlBytesInNamesAreShownEscaped) {
    TempDir t;
    const std::string hostile = "\x1b]0;PWNED\x07\x1b[2K.ans";
    t.write("H.ZIP", makeArchive(ArchiveFormat::ZipStore,
                                 {{hostile, ""}, {hostile, "again"}, {"ok.ans", "ok"}}));
    t.write("in/\x1b[31mred\x9b.ans", "");
    const RunResult r =
        exportWith({"-o", (t / "out").string(), (t / "H.ZIP").string(), (t / "in").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find_first_of("\x07\x1b\x9b"), std::string::npos) << r.err;
    const std::string shown = "\\x1b]0;PWNED\\x07\\x1b[2K.ans";
    EXPECT_NE(r.err.find("H.ZIP/" + shown + ": left out:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("H.ZIP/" + shown + ": empty file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/\\x1b[31mred\\x9b.ans: empty file"), std::string::npos) << r.err;
}

TEST(Archives, StandardOutputTakesAnArchiveOfOneArtFile) {
    TempDir t;
    t.write("ONE.ZIP", makeArchive(ArchiveFormat::ZipDeflate, {{"A.ANS", "a"}, {"B.GIF", "b"}}));
    t.write("TWO.ZIP", makeArchive(ArchiveFormat::ZipDeflate, {{"A.ANS", "a"}, {"B.ANS", "b"}}));
    const RunResult one = exportWith({"-o", "-", (t / "ONE.ZIP").string()});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.substr(0, 4), "\x89PNG");
    const RunResult two = exportWith({"-o", "-", (t / "TWO.ZIP").string()});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("holds 2 art files"), std::string::npos) << two.err;
    EXPECT_EQ(two.out, "");
}

}  // namespace
