// Walking a collection from the browser: folders and archives after the files, in and out
// with the bar's place kept, a file viewed inside a nested pack, F1 on a pack; Show Folders
// kept in OMBREL.INI beside an unchanged OM11.CFG, and off giving the plain file list; a flat
// folder's browser the same either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "archive_recipes.h"
#include "base/settings.h"
#include "pc/host/testing.h"
#include "shell/settings_file.h"
#include "support.h"

namespace {

using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::makeArchive;

std::string art(const std::string& text, const std::string& title) {
    SauceFields f;
    f.title = title;
    f.author = "Ilse Varn";
    return "\x1b[0;36m" + text + "\r\n\x1a" + sauceRecord(f);
}

// The settings file and its keyed neighbour.
class KeyedSettings : public ::testing::Test {
  protected:
    void SetUp() override { pc::testing::boot({}, start.path().string(), home.path().string()); }
    static void setUp() {
        char arg0[] = "D:\\OMBREL.EXE";
        char* argv[] = {arg0, nullptr};
        setUpSettings(1, argv);
    }
    TempDir start, home;
};

TEST_F(KeyedSettings, ShowFoldersIsKeptBesideAnUnchangedSettingsFile) {
    setUp();
    EXPECT_EQ(viewerSettings.showFolders, 1);
    saveSettings();
    const std::string plain = readBytes(home / "OM11.CFG");
    EXPECT_EQ(plain.size(), 52u);
    EXPECT_EQ(readBytes(home / "OMBREL.INI"), "ShowFolders=1\r\nBaudRate=0\r\n");

    viewerSettings.showFolders = 0;
    saveSettings();
    EXPECT_EQ(readBytes(home / "OM11.CFG"), plain);
    EXPECT_EQ(readBytes(home / "OMBREL.INI"), "ShowFolders=0\r\nBaudRate=0\r\n");
    viewerSettings.showFolders = 1;
    setUp();
    EXPECT_EQ(viewerSettings.showFolders, 0);
}

TEST_F(KeyedSettings, UnknownNamesAndBadValuesKeepTheDefault) {
    struct Case {
        const char* text;
        uint8_t expected;
    };
    for (const Case& c :
         {Case{"ShowFolders=0\r\n", 0}, Case{"ShowFolders=0", 0},
          Case{"BaudRate=2400\nShowFolders=0 \n", 0}, Case{"ShowFolders=2\r\n", 1},
          Case{"ShowFolders=\r\n", 1}, Case{"showfolders=0\r\n", 1}, Case{"ShowFolders=0x\r\n", 1},
          Case{"ShowFolders=99999999999\r\n", 1}, Case{"\x1a\xff\r\n=0\r\n", 1}}) {
        home.write("OMBREL.INI", c.text);
        setUp();
        EXPECT_EQ(viewerSettings.showFolders, c.expected) << c.text;
    }
    // An OM11.CFG of an earlier run, without its neighbour, loads as it did.
    std::filesystem::remove(home / "OMBREL.INI");
    std::string old(52, '\0');
    old.replace(0, 5, "*.TXT");
    old[49] = 1;
    home.write("OM11.CFG", old);
    setUp();
    EXPECT_STREQ(viewerSettings.masks[0], "*.TXT");
    EXPECT_EQ(viewerSettings.modeIndex, 1);
    EXPECT_EQ(viewerSettings.showFolders, 1);
}

// A collection as a collector keeps one: a year's folder of packs, one with a subfolder, a
// DIZ and a pack inside it, a 7z, an empty folder, a damaged pack and a hostile one.
void makeCollection(const TempDir& start) {
    start.write("TOP.ANS", art("top art", "Top of the Tree"));
    const std::string inner =
        makeArchive(ArchiveFormat::ZipDeflate, {{"DEEP.ANS", art("deep art", "Deep Down")}});
    start.write("1996/PACK.ZIP",
                makeArchive(ArchiveFormat::ZipDeflate,
                            {{"FILE_ID.DIZ",
                              "Tidewater Pack 3\r\nNine pieces of art\r\n"
                              "by the Tidewater crew\r\n"},
                             {"HARBOUR.ANS", art("harbour art", "Harbour at Dusk")},
                             {"OLD/OLD.ANS", art("old art", "Old Work")},
                             {"INNER.ZIP", inner}}));
    start.write("1996/SOLID.7Z",
                makeArchive(ArchiveFormat::SevenZip, {{"FILE_ID.DIZ", "Solid pack\r\n"},
                                                      {"S.ANS", art("solid art", "Solid")}}));
    std::filesystem::create_directories(start.path() / "1996" / "EMPTY");
    std::string damaged = makeArchive(ArchiveFormat::ZipStore, {{"D.ANS", std::string(200, 'd')}});
    start.write("1996/DAMAGED.ZIP", damaged.substr(0, 100));
    start.write("1996/HOSTILE.ZIP",
                makeArchive(ArchiveFormat::ZipStore, {{"../../../ESCAPE.ANS", "inside"},
                                                      {"\x1b[2J\x1b]0;X\x07.ans", "control"}}));
    start.write("1996/NOTES.NFO", art("notes", "Year Notes"));
    start.write("1996/README.TXT", "not listed by the masks");
}

// The name, title and author areas of the list lines that hold something.
std::vector<std::string> listLines(const Snapshot& s) {
    std::vector<std::string> out;
    for (int row = 15; row < 25; ++row) {
        std::string line =
            s.text(row, 3, 12) + "|" + s.text(row, 18, 10) + "|" + s.text(row, 56, 20);
        if (line.find_first_not_of(" |") == std::string::npos) break;
        while (line.back() == ' ') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The list line the bar is on.
int barLine(const Snapshot& s) {
    for (int line = 0; line < 10; ++line)
        if ((s.attr(3, 15 + line) >> 4) == 1) return line;
    return -1;
}

class Collection : public ::testing::Test {
  protected:
    // Past the title, `keys`, then Quit to DOS from the menu `quit` reopens on (the one last
    // used; About at first).
    RunResult run(const std::string& keys,
                  const std::string& quit = "key Esc; key Right; key Down; key Enter") {
        return runOmbrel(start.path(), home.path(), snaps.path(),
                         "idle; key Enter; idle; " + keys + "; " + quit);
    }
    Snapshot snap(const std::string& name) const { return readSnapshot(snaps.path(), name); }
    TempDir start, home, snaps;
};

TEST_F(Collection, WalksFoldersAndPacksAndKeepsTheBarsPlace) {
    makeCollection(start);
    const RunResult r =
        run("snap root; key Down; key Enter; idle; snap year; key Down; key Down; key Down; "
            "key Down; key Down; key Enter; idle; snap pack; key End; key Enter; idle; "
            "snap old; key Down; key Enter; idle; snap view; key Esc; idle; snap back; "
            "key BackSpace; idle; snap packAgain; key BackSpace; idle; snap yearAgain; key F1; "
            "idle; snap info; key Esc; idle; key Up; key Up; key Enter; idle; snap empty; key "
            "BackSpace; "
            "key BackSpace; key BackSpace; key BackSpace; idle; snap top");
    ASSERT_EQ(r.status, 0) << r.err;

    const Snapshot root = snap("root");
    EXPECT_EQ(listLines(root), (std::vector<std::string>{"TOP.ANS     |Top of the|Ilse Varn",
                                                         "1996        |<DIR>     |"}));
    EXPECT_EQ(root.text(13, 3, 10), "C:\\       ");

    // Files first as the masks find them, then the folders and packs by name, each marked.
    const Snapshot year = snap("year");
    EXPECT_EQ(
        listLines(year),
        (std::vector<std::string>{
            "..          |<DIR>     |", "NOTES.NFO   |Year Notes|Ilse Varn",
            "DAMAGED.ZIP |<ZIP>     |", "EMPTY       |<DIR>     |", "HOSTILE.ZIP |<ZIP>     |",
            "PACK.ZIP    |<ZIP>     |Tidewater Pack 3", "SOLID.7Z    |<7Z>      |"}));
    EXPECT_EQ(year.text(13, 3, 8), "C:\\1996 ");
    EXPECT_EQ(barLine(year), 0);

    const Snapshot pack = snap("pack");
    EXPECT_EQ(listLines(pack), (std::vector<std::string>{
                                   "..          |<DIR>     |", "HARBOUR.ANS |Harbour at|Ilse Varn",
                                   "INNER.ZIP   |<ZIP>     |", "OLD         |<DIR>     |"}));
    EXPECT_EQ(pack.text(13, 3, 17), "C:\\1996\\PACK.ZIP ");

    // End goes to the last entry, the pack's subfolder.
    const Snapshot old = snap("old");
    EXPECT_EQ(listLines(old), (std::vector<std::string>{"..          |<DIR>     |",
                                                        "OLD.ANS     |Old Work  |Ilse Varn"}));
    EXPECT_TRUE(snap("view").shows("old art"));
    // After viewing, the same folder with the bar where it was.
    const Snapshot back = snap("back");
    EXPECT_EQ(listLines(back), listLines(old));
    EXPECT_EQ(barLine(back), 1);
    // Up, the bar on the entry left, each time.
    EXPECT_EQ(listLines(snap("packAgain")), listLines(pack));
    EXPECT_EQ(barLine(snap("packAgain")), 3);
    const Snapshot yearAgain = snap("yearAgain");
    EXPECT_EQ(listLines(yearAgain), listLines(year));
    EXPECT_EQ(barLine(yearAgain), 5);

    // F1 on a pack: its name, kind, counts and the whole DIZ.
    const Snapshot info = snap("info");
    for (const char* text : {"PACK.ZIP", "Archive: ZIP", "4 files, 1 folder in all",
                             "Tidewater Pack 3", "Nine pieces of art", "by the Tidewater crew"})
        EXPECT_TRUE(info.shows(text)) << text << "\n" << info.screenText();

    // An empty folder holds only the way up; the start folder has no way up, and Backspace
    // stops there.
    EXPECT_EQ(listLines(snap("empty")), (std::vector<std::string>{"..          |<DIR>     |"}));
    EXPECT_EQ(listLines(snap("top")), listLines(root));
    EXPECT_EQ(barLine(snap("top")), 1);
}

// A year of a collection holds more packs than a folder holds listed files.
TEST_F(Collection, ListsEveryFolderOfALargeYear) {
    for (int n = 0; n < 700; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "P%04d", 699 - n);
        std::filesystem::create_directories(start.path() / name);
    }
    const RunResult r = run("key End; idle; snap last");
    ASSERT_EQ(r.status, 0) << r.err;
    const Snapshot last = snap("last");
    const std::vector<std::string> lines = listLines(last);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "P0699       |<DIR>     |");
    EXPECT_EQ(barLine(last), int(lines.size()) - 1);
}

TEST_F(Collection, ViewsAFileInsideANestedPack) {
    makeCollection(start);
    const RunResult r = run(
        "key Down; key Enter; idle; key P; key Enter; idle; key I; key Enter; idle; snap inner; "
        "key Down; key Enter; idle; snap view; key Esc; idle; snap back");
    ASSERT_EQ(r.status, 0) << r.err;
    const Snapshot inner = snap("inner");
    EXPECT_EQ(listLines(inner), (std::vector<std::string>{"..          |<DIR>     |",
                                                          "DEEP.ANS    |Deep Down |Ilse Varn"}));
    EXPECT_EQ(inner.text(13, 3, 27), "C:\\1996\\PACK.ZIP\\INNER.ZIP ");
    EXPECT_TRUE(snap("view").shows("deep art"));
    EXPECT_EQ(listLines(snap("back")), listLines(inner));
}

TEST_F(Collection, DamagedAndHostilePacksStayInside) {
    makeCollection(start);
    const RunResult r =
        run("key Down; key Enter; idle; key D; key Enter; idle; snap damaged; key BackSpace; idle; "
            "key H; key Enter; idle; snap hostile; key Down; key Enter; idle; snap view; key Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    // A cut pack lists what it holds before the cut, as a drive on it does.
    EXPECT_EQ(listLines(snap("damaged")),
              (std::vector<std::string>{"..          |<DIR>     |", "D.ANS       |          |"}));
    EXPECT_NE(r.err.find("1996/DAMAGED.ZIP: the archive breaks off"), std::string::npos) << r.err;
    const std::vector<std::string> hostile = listLines(snap("hostile"));
    ASSERT_EQ(hostile.size(), 3u);
    EXPECT_EQ(hostile[1].substr(0, 12), "ESCAPE.ANS  ");
    EXPECT_EQ(hostile[2].find('\x1b'), std::string::npos);
    EXPECT_TRUE(snap("view").shows("inside"));
    EXPECT_FALSE(std::filesystem::exists(start.path().parent_path() / "ESCAPE.ANS"));
}

TEST_F(Collection, ShowFoldersOffGivesThePlainFileListAndIsKept) {
    makeCollection(start);
    // In a pack when it is turned off: back in the start folder with the plain list.
    const RunResult r =
        run("key Down; key Enter; idle; key P; key Enter; idle; key Esc; key Right; key Right; "
            "key Down; key Down; key Enter; idle; snap off",
            "key Esc; key Left; key Down; key Enter");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(home.path() / "OMBREL.INI"), "ShowFolders=0\r\nBaudRate=0\r\n");
    EXPECT_EQ(readBytes(home.path() / "OM11.CFG").size(), 52u);
    const Snapshot off = snap("off");
    EXPECT_EQ(listLines(off), (std::vector<std::string>{"TOP.ANS     |Top of the|Ilse Varn"}));

    // The same screen as the plain file list of a folder that holds only that file.
    TempDir flat, flatHome, flatSnaps;
    flat.write("TOP.ANS", art("top art", "Top of the Tree"));
    ASSERT_EQ(runOmbrel(flat.path(), flatHome.path(), flatSnaps.path(),
                        "idle; key Enter; idle; snap plain; key Esc; key Right; key Down; "
                        "key Enter")
                  .status,
              0);
    // The next run starts with it off: the menu's mark and the list.
    const RunResult again = run("snap list; key Esc; key Right; key Right; idle; snap menu",
                                "key Left; key Down; key Enter");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(snap("list").screenText(), readSnapshot(flatSnaps.path(), "plain").screenText());
    EXPECT_TRUE(snap("menu").shows(" Show Folders")) << snap("menu").screenText();
    EXPECT_FALSE(snap("menu").shows("\u221AShow Folders"));
}

TEST_F(Collection, AFlatFolderIsThePlainBrowserEitherWay) {
    start.write("A.ANS", art("a", "First"));
    start.write("B.NFO", art("b", "Second"));
    start.write("C.ZIP.TXT", "no pack");
    ASSERT_EQ(run("snap on").status, 0);
    home.write("OMBREL.INI", "ShowFolders=0\r\n");
    TempDir offSnaps;
    ASSERT_EQ(runOmbrel(start.path(), home.path(), offSnaps.path(),
                        "idle; key Enter; idle; snap off; key Esc; key Right; key Down; key Enter")
                  .status,
              0);
    for (const char* ext : {".txt", ".png"})
        EXPECT_EQ(readBytes(snaps.path() / (std::string("on") + ext)),
                  readBytes(offSnaps.path() / (std::string("off") + ext)))
            << ext;
}

}  // namespace
