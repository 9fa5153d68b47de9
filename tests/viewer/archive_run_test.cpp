// The real ombrel on a pack given as an archive or a folder: the browser lists the archive's
// files with their SAUCE titles, and every screen is the one the same files give from a folder;
// damaged and hostile archives neither crash it nor reach outside.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive_recipes.h"
#include "support.h"

namespace {

using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::makeArchive;

std::string art(const std::string& colour, const std::string& title, const std::string& author) {
    SauceFields f;
    f.title = title;
    f.author = author;
    f.group = "Tidewater";
    return "\x1b[0;" + colour + "mart in " + colour + "\r\n\x1b[5;1;33mblinking\r\n\x1a" +
           sauceRecord(f);
}

const std::vector<ArchiveItem> Pack = {
    {"FILE_ID.DIZ", "The Tidewater pack\r\n"},
    {"HARBOUR.ANS", art("36", "Harbour at Dusk", "Ilse Varn")},
    {"Long Name Art.ans", art("32", "Green Hills", "Oren Quill")},
    {"NOTES.NFO", art("35", "Release Notes", "Oren Quill")},
    {"PLAIN.ANS", "no record here\r\n"},
    {"old/OLD.ANS", art("31", "Old Work", "Ilse Varn")},
};

// Title, browser, then each listed file viewed in turn, a snapshot at every screen.
std::string viewEverything(int files) {
    std::string keys = "idle; snap title; key Enter; idle; snap list; ";
    for (int i = 0; i < files; ++i) {
        keys += "key Enter; idle; snap view" + std::to_string(i) + "; key Esc; idle; key Down; ";
    }
    keys += "key F1; idle; snap info; key Esc; idle; ";
    return keys + "key Esc; key Right; key Down; key Enter";
}

class ArchiveRun : public ::testing::TestWithParam<ArchiveFormat> {
  protected:
    RunResult run(const TempDir& snaps, const std::string& keys,
                  const std::vector<std::string>& args) {
        return runOmbrel(start.path(), home.path(), snaps.path(), keys, args);
    }
    TempDir start, home;
};

TEST_P(ArchiveRun, ShowsThePackAsTheSameFilesInAFolderShowThem) {
    for (const ArchiveItem& item : Pack) start.write("unpacked/" + item.name, item.data);
    start.write("pack.bin", makeArchive(GetParam(), Pack));
    const std::string keys = viewEverything(4);
    TempDir fromFolder, fromArchive;
    const RunResult folder = run(fromFolder, keys, {"unpacked"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    const RunResult archive = run(fromArchive, keys, {"pack.bin"});
    ASSERT_EQ(archive.status, 0) << archive.err;
    EXPECT_EQ(archive.err, "");

    const Snapshot list = readSnapshot(fromArchive.path(), "list");
    ASSERT_TRUE(list.found);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"HARBOUR.ANS", "Harbour at Dusk"},
        {"LONGNA~1.ANS", "Green Hills"},
        {"PLAIN.ANS", ""},
        {"NOTES.NFO", "Release Notes"}};
    for (size_t line = 0; line < expected.size(); ++line) {
        const int row = 15 + int(line);
        EXPECT_EQ(list.text(row, 3, 12).substr(0, expected[line].first.size()),
                  expected[line].first)
            << list.screenText();
        EXPECT_EQ(list.text(row, 18, int(expected[line].second.size())), expected[line].second)
            << list.screenText();
    }
    EXPECT_TRUE(list.shows("Ilse Varn"));
    EXPECT_TRUE(readSnapshot(fromArchive.path(), "view0").shows("art in 36"));
    EXPECT_TRUE(readSnapshot(fromArchive.path(), "info").shows("Release Notes"));
    for (const char* name : {"title", "list", "view0", "view1", "view2", "view3", "info"}) {
        for (const char* ext : {".txt", ".png"}) {
            const std::string a = readBytes(fromArchive / (std::string(name) + ext));
            EXPECT_FALSE(a.empty()) << name << ext;
            EXPECT_EQ(a, readBytes(fromFolder / (std::string(name) + ext))) << name << ext;
        }
    }
    // The settings go to the program's own folder, not to the archive.
    EXPECT_EQ(readBytes(home / "OM11.CFG").size(), 52u);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveRun,
                         ::testing::Values(ArchiveFormat::ZipStore, ArchiveFormat::ZipDeflate,
                                           ArchiveFormat::SevenZip, ArchiveFormat::TarGz),
                         [](const auto& p) { return testsupport::formatName(p.param); });

TEST(ArchiveRunHostile, DamagedAndHostileEntriesNeitherCrashNorReachOutside) {
    TempDir start, home, snaps;
    start.write("OUTSIDE.ANS", "\x1b[0mthe host file\r\n");
    std::string zip = makeArchive(ArchiveFormat::ZipStore,
                                  {{"../OUTSIDE.ANS", art("36", "From the Archive", "Ilse Varn")},
                                   {"C:\\DOS\\A.ANS", "a"},
                                   {"BROKEN.ANS", art("32", "Broken Record", "Oren Quill")},
                                   {"OUTSIDE.ANS", "a second claim on the name"}});
    testsupport::patchBytes(zip, "Broken Record", "Broken Rekord");
    start.write("hostile.zip", zip);
    const RunResult r =
        runOmbrel(start.path(), home.path(), snaps.path(), viewEverything(2), {"hostile.zip"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Snapshot list = readSnapshot(snaps.path(), "list");
    ASSERT_TRUE(list.found);
    EXPECT_EQ(list.text(15, 3, 10), "BROKEN.ANS");
    EXPECT_EQ(list.text(16, 3, 11), "OUTSIDE.ANS");
    EXPECT_EQ(list.text(16, 18, 16), "From the Archive");
    EXPECT_FALSE(list.shows("Broken Re"));
    const Snapshot view = readSnapshot(snaps.path(), "view1");
    ASSERT_TRUE(view.found);
    EXPECT_EQ(view.text(0, 0, 15), "art in 36      ");
    // One line for the damaged file, however often it is read; the folder is as it was.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("hostile.zip: BROKEN.ANS: damaged"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(start / "OUTSIDE.ANS"), "\x1b[0mthe host file\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(start.path()), fs::directory_iterator()), 2);
}

}  // namespace
