// The real ombrel, run headless with key scripts in a folder of fixture files; the snapshots
// (characters and attributes as shown) and OM11.CFG are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support.h"
#include "textui/builtin_set.h"
#include "textui/menuset.h"

namespace {

// Quit to DOS from the menu bar, when the bar opens on menu `from` (not the File menu).
std::string quitFrom(int from) {
    std::string keys = "key Esc; ";
    for (int m = from; m < 1; ++m) keys += "key Right; ";
    for (int m = from; m > 1; --m) keys += "key Left; ";
    return keys + "key Down; key Enter";
}
const std::string Quit = quitFrom(0);
const std::string ToBrowser = "idle; key Enter; idle";

std::string repeat(const std::string& step, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += step + "; ";
    return out;
}

std::string trimmed(const std::string& s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

class OmbrelRun : public ::testing::Test {
  protected:
    RunResult run(const std::string& keys, const std::vector<std::string>& args = {},
                  const std::vector<std::string>& layer = {}) {
        RunResult r = runOmbrel(start.path(), home.path(), snaps.path(), keys, args, layer);
        return r;
    }
    Snapshot snap(const std::string& name) {
        Snapshot s = readSnapshot(snaps.path(), name);
        EXPECT_TRUE(s.found) << "snapshot " << name << " missing or unreadable";
        return s;
    }
    // The name area of list line i (0-9), without its trailing blanks.
    static std::string nameOn(const Snapshot& s, int line) {
        return trimmed(s.text(15 + line, 3, 12));
    }
    std::string settingsFile() { return readBytes(home / "OM11.CFG"); }

    TempDir start, home, snaps;
};

std::string art(const std::string& title, const std::string& author) {
    SauceFields f;
    f.title = title;
    f.author = author;
    f.group = "Tidewater";
    return "\x1b[0;36mart\r\n\x1a" + sauceRecord(f);
}

// ombrel PATH/FILE starts in the file's folder with the bar on it (on its alias for a long
// name), the list scrolled no more than it takes to show it; the masks stay as they were.
TEST_F(OmbrelRun, StartedOnAFileTheBarIsOnIt) {
    for (int i = 0; i < 15; ++i) start.write("pack/A" + std::to_string(10 + i) + ".ANS", "x\r\n");
    start.write("pack/a long name.ans", "x\r\n");
    start.write("pack/PIC.XB", "x");
    struct Case {
        const char* file;
        const char* underBar;
        int line;  // of the list, 0-9
    };
    const Case cases[] = {
        {"pack/A12.ANS", "A12.ANS", 2},
        {"pack/A23.ANS", "A23.ANS", 9},
        {"pack/a long name.ans", "ALONGN~1.ANS", 9},
        {"pack/PIC.XB", "A10.ANS", 0},  // not listed by the masks: the first file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RunResult r = run(ToBrowser + "; snap list; " + Quit, {c.file});
        ASSERT_EQ(r.status, 0) << r.err;
        Snapshot s = snap("list");
        EXPECT_EQ(nameOn(s, c.line), c.underBar);
        for (int line = 0; line < 10; ++line)
            EXPECT_EQ(s.attr(3, 15 + line) == s.attr(3, 15 + c.line), line == c.line) << line;
        EXPECT_EQ(settingsFile().substr(0, 12), std::string("*.ANS\0\0\0\0\0\0\0", 12));
    }
}

TEST_F(OmbrelRun, TitleSequenceBrowserScreenAndQuit) {
    RunResult r = run("idle; snap title; key Enter; idle; snap browser; " + Quit, {},
                      {"--snap-at-exit=exit"});
    ASSERT_EQ(r.status, 0) << r.err;

    Snapshot title = snap("title");
    EXPECT_EQ(title.mode, 0x03);
    ASSERT_EQ(title.rows.size(), 25u);
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(title.text(row), imageRowText(BuiltinTitleScreen, row)) << "row " << row;
        for (int c = 0; c < 80; ++c)
            ASSERT_EQ(title.attr(c, row), BuiltinTitleScreen[(row * 80 + c) * 2 + 1]);
    }

    Snapshot browser = snap("browser");
    for (int row = 0; row < 15; ++row)
        EXPECT_EQ(browser.text(row), imageRowText(BuiltinBrowserScreen, row)) << "row " << row;
    EXPECT_EQ(browser.text(0, 11, 2), "F1");
    // An empty list: the bar still stands on the first line, over the blank fields.
    EXPECT_EQ(browser.attr(3, 15), 0x1F);
    EXPECT_EQ(browser.attr(40, 15), 0x1F);
    EXPECT_EQ(browser.attr(60, 15), 0x1F);
    EXPECT_EQ(browser.attr(3, 16), 0x0F);

    Snapshot exit = snap("exit");
    EXPECT_EQ(exit.text(0, 0, 6), "Ombrel");
    EXPECT_EQ(exit.attr(0, 0), 0x09);
    EXPECT_EQ(trimmed(exit.text(1)), "");

    std::string cfg = settingsFile();
    ASSERT_EQ(cfg.size(), 52u);
    EXPECT_EQ(cfg.substr(0, 12), std::string("*.ANS\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(cfg.substr(48), std::string("\0\0\1\1", 4));
}

TEST_F(OmbrelRun, ListShowsSauceColumnsAndANameFoundByTwoMasks) {
    start.write("HARBOUR.ANS", art("Harbour at Dusk", "Ilse Varn"));
    start.write("PLAIN.ANS", "no record here\r\n");
    start.write("NOTES.NFO", art("Release Notes", "Oren Quill"));
    start.write("CODES.NFO", art(std::string("Bad\x01"
                                             "cTitle\x0a"
                                             "More\x02"
                                             "4X"),
                                 "Au\x01"
                                 "4thor"));
    RunResult r = run(ToBrowser + "; snap list; " + Quit, {"*.ANS", "*.NFO", "H*.*"});
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot s = snap("list");

    std::set<std::string> ans = {nameOn(s, 0), nameOn(s, 1)};
    EXPECT_EQ(ans, (std::set<std::string>{"HARBOUR.ANS", "PLAIN.ANS"}));
    std::set<std::string> nfo = {nameOn(s, 2), nameOn(s, 3)};
    EXPECT_EQ(nfo, (std::set<std::string>{"NOTES.NFO", "CODES.NFO"}));
    EXPECT_EQ(nameOn(s, 4), "HARBOUR.ANS");
    EXPECT_EQ(nameOn(s, 5), "");

    for (int line = 0; line < 5; ++line) {
        std::string name = nameOn(s, line);
        std::string title = trimmed(s.text(15 + line, 18, 35));
        std::string author = trimmed(s.text(15 + line, 56, 20));
        if (name == "HARBOUR.ANS") {
            EXPECT_EQ(title, "Harbour at Dusk");
            EXPECT_EQ(author, "Ilse Varn");
        } else if (name == "NOTES.NFO") {
            EXPECT_EQ(title, "Release Notes");
            EXPECT_EQ(author, "Oren Quill");
        } else if (name == "PLAIN.ANS") {
            EXPECT_EQ(title, "");
            EXPECT_EQ(author, "");
        } else {
            // A colour code goes with the byte it takes and changes no colour; a line code is
            // shown as a blank.
            EXPECT_EQ(title, "BadTitle MoreX");
            EXPECT_EQ(author, "Author");
        }
        // Names in the name area only; the dividers and borders of the image stay.
        EXPECT_EQ(s.attr(16, 15 + line), BuiltinBrowserScreen[((15 + line) * 80 + 16) * 2 + 1]);
        EXPECT_EQ(s.attr(54, 15 + line), BuiltinBrowserScreen[((15 + line) * 80 + 54) * 2 + 1]);
        uint8_t background = line == 0 ? 0x10 : 0x00;
        for (int c : {3, 14, 18, 52, 56, 75})
            EXPECT_EQ(s.attr(c, 15 + line), background | 0x07)
                << "column " << c << " line " << line;
        EXPECT_EQ(s.attr(2, 15 + line), 0x0F);
        EXPECT_EQ(s.attr(53, 15 + line), 0x0F);
    }
}

TEST_F(OmbrelRun, ListScrollsOverMoreFilesThanLines) {
    for (int i = 1; i <= 25; ++i) start.write("F" + std::to_string(100 + i) + ".ANS", "x");
    RunResult r =
        run(ToBrowser + "; key Up; snap top; " + repeat("key Down", 19) + "idle; snap mid; " +
            repeat("key Down", 5) + "idle; snap end; key Down; idle; snap end2; " + Quit);
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot top = snap("top"), mid = snap("mid"), end = snap("end"), end2 = snap("end2");
    std::set<std::string> names;
    for (int line = 0; line < 10; ++line) {
        names.insert(nameOn(top, line));
        names.insert(nameOn(mid, line));
        names.insert(nameOn(end, line));
    }
    EXPECT_EQ(names.size(), 25u);
    for (int line = 0; line < 5; ++line) EXPECT_EQ(nameOn(mid, 5 + line), nameOn(end, line));
    // The bar sits on the last line, and Down on the last file changes nothing.
    EXPECT_EQ(end.attr(3, 24) & 0xF0, 0x10);
    EXPECT_EQ(end.attr(3, 23) & 0xF0, 0x00);
    EXPECT_EQ(top.attr(3, 15) & 0xF0, 0x10);
    EXPECT_EQ(end2.rows, end.rows);
    EXPECT_EQ(end2.attrs, end.attrs);
}

struct BarCase {
    const char* name;
    std::string keys;
    int line;          // the bar's list line afterwards
    std::string file;  // the file under it
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.name;
}

class BarKeys : public OmbrelRun, public ::testing::WithParamInterface<BarCase> {};

// 25 files (A00-A09, B00-B09, C00-C04 in this order) on 10 list lines.
TEST_P(BarKeys, MoveTheBarAndScrollTheList) {
    const BarCase& c = GetParam();
    for (char letter : {'A', 'B', 'C'})
        for (int i = 0; i < (letter == 'C' ? 5 : 10); ++i)
            start.write(std::string(1, letter) + "0" + std::to_string(i) + ".ANS", "x");
    RunResult r = run(ToBrowser + "; " + c.keys + "; idle; snap s; " + Quit);
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot s = snap("s");
    for (int line = 0; line < 10; ++line)
        EXPECT_EQ(s.attr(3, 15 + line) & 0xF0, line == c.line ? 0x10 : 0x00) << "line " << line;
    EXPECT_EQ(nameOn(s, c.line), c.file + ".ANS");
    // The lines are always a run of the list in its order.
    for (int line = 1; line < 10; ++line) EXPECT_LT(nameOn(s, line - 1), nameOn(s, line));
}

INSTANTIATE_TEST_SUITE_P(
    Browser, BarKeys,
    ::testing::Values(BarCase{"EndGoesToTheLastFile", "key End", 9, "C04"},
                      BarCase{"HomeAfterEnd", "key End; key Home", 0, "A00"},
                      BarCase{"EndWithinTheLastPageOnlyMovesTheBar",
                              "key End; key Up; key Up; key End", 9, "C04"},
                      BarCase{"PageDownScrollsAListHeight", "key PgDn", 0, "B00"},
                      BarCase{"PageDownKeepsTheBarsLine", "key Down; key Down; key PgDn", 2, "B02"},
                      BarCase{"PageDownStopsAtTheLastFile", "key PgDn; key PgDn; key PgDn", 9,
                              "C04"},
                      BarCase{"PageUpFromTheEnd", "key End; key PgUp", 9, "B04"},
                      BarCase{"PageUpStopsAtTheFirstFile", "key Down; key PgUp", 0, "A00"},
                      BarCase{"LetterGoesToTheFirstFileWithIt", "key b", 0, "B00"},
                      BarCase{"SameLetterGoesToTheNextOne", "key b; key b", 1, "B01"},
                      BarCase{"CapitalLetterToo", "type C", 5, "C00"},
                      BarCase{"LetterGoesRoundTheList", "key End; key a", 0, "A00"},
                      BarCase{"LetterOfNoFileDoesNothing", "key Down; key z", 1, "A01"},
                      BarCase{"DigitOfNoFileDoesNothing", "key Down; key 7", 1, "A01"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(OmbrelRun, FewFilesKeepTheBarOnTheLast) {
    for (const char* n : {"A.ANS", "B.ANS", "C.ANS"}) start.write(n, "x");
    RunResult r = run(ToBrowser + "; " + repeat("key Down", 5) + "idle; snap s; " + Quit);
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot s = snap("s");
    EXPECT_EQ(s.attr(3, 17) & 0xF0, 0x10);
    EXPECT_EQ(s.attr(3, 15) & 0xF0, 0x00);
    EXPECT_EQ(s.attr(3, 18), BuiltinBrowserScreen[(18 * 80 + 3) * 2 + 1]);
}

// RIP files are skipped by the viewing loop, so marking them shows the browser's own logic.
class MarkTest : public OmbrelRun {
  protected:
    void SetUp() override {
        for (int i = 1; i <= 12; ++i) start.write("R" + std::to_string(10 + i) + ".RIP", "x");
    }
    static bool marked(const Snapshot& s, int line) { return (s.attr(3, 15 + line) & 0x0F) == 15; }
};

TEST_F(MarkTest, SpaceTogglesAndTheTenthMarkStartsViewing) {
    std::string markNine = repeat("key Space; key Down", 9);
    RunResult r = run(ToBrowser + "; " + markNine + "idle; snap nine; " + repeat("key Up", 9) +
                          "key Space; idle; snap unmarked; key Space; " + repeat("key Down", 9) +
                          "key Space; idle; snap after; " + Quit,
                      {"*.RIP"});
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot nine = snap("nine");
    for (int line = 0; line < 9; ++line) EXPECT_TRUE(marked(nine, line)) << line;
    EXPECT_FALSE(marked(nine, 9));
    EXPECT_EQ(nine.attr(3, 24) & 0xF0, 0x10);  // the bar passed over the marks, keeping them

    Snapshot unmarked = snap("unmarked");
    EXPECT_FALSE(marked(unmarked, 0));
    for (int line = 1; line < 9; ++line) EXPECT_TRUE(marked(unmarked, line)) << line;

    // The tenth mark viewed the batch at once: the marks are gone, the bar is on the same line.
    Snapshot after = snap("after");
    for (int line = 0; line < 10; ++line) EXPECT_FALSE(marked(after, line)) << line;
    EXPECT_EQ(after.attr(3, 24) & 0xF0, 0x10);
}

TEST_F(MarkTest, EnterWithMarksViewsThemAndAMarkSurvivesScrolling) {
    RunResult r =
        run(ToBrowser + "; key Space; " + repeat("key Down", 11) + "idle; snap scrolled; " +
                repeat("key Up", 11) + "idle; snap back; key Enter; idle; snap after; " + Quit,
            {"*.RIP"});
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot scrolled = snap("scrolled"), back = snap("back"), after = snap("after");
    for (int line = 0; line < 10; ++line) EXPECT_FALSE(marked(scrolled, line)) << line;
    EXPECT_TRUE(marked(back, 0));
    EXPECT_FALSE(marked(after, 0));
    EXPECT_EQ(after.attr(3, 15) & 0xF0, 0x10);
}

TEST_F(OmbrelRun, InformationScreenWithAndWithoutRecord) {
    SauceFields f;
    f.title = "Harbour at Dusk";
    f.author = "Ilse Varn";
    f.group = "Tidewater";
    f.fileSize = 70000;
    f.tFlags = 1;
    start.write("HARBOUR.ANS", "art\x1a" + sauceRecord(f));
    start.write("PLAIN.NFO", "no record");
    RunResult r = run(ToBrowser +
                          "; key F1; idle; snap info; key Enter; idle; snap back; key Down; "
                          "key F1; idle; snap none; key Space; idle; snap back2; " +
                          Quit,
                      {"*.ANS", "*.NFO"});
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot info = snap("info");
    EXPECT_EQ(info.text(5, 32, 16), "SAUCE Version 00");
    EXPECT_EQ(trimmed(info.text(6, 17, 12)), "Title");
    EXPECT_EQ(trimmed(info.text(6, 29, 35)), "Harbour at Dusk");
    EXPECT_EQ(trimmed(info.text(9, 29, 35)), "HARBOUR.ANS");
    EXPECT_EQ(trimmed(info.text(10, 29, 35)), "ANSI");
    EXPECT_EQ(trimmed(info.text(11, 29, 35)), "70000");
    EXPECT_EQ(trimmed(info.text(12, 29, 35)), "10/01/94");
    EXPECT_EQ(trimmed(info.text(13, 29, 35)), "Active");
    EXPECT_EQ(info.attr(29, 6), 0x7F);
    EXPECT_EQ(info.attr(17, 6), 0x78);

    Snapshot none = snap("none");
    EXPECT_EQ(none.text(11, 26, 29), "No SAUCE information for file");

    for (const char* name : {"back", "back2"}) {
        Snapshot back = snap(name);
        EXPECT_EQ(back.text(0), imageRowText(BuiltinBrowserScreen, 0)) << name;
        EXPECT_EQ(back.text(2), imageRowText(BuiltinBrowserScreen, 2)) << name;
    }
}

// The title of a menu is highlighted when it is open.
bool titleHighlighted(const Snapshot& s, int column) {
    return s.attr(column, 0) == 0x7F;
}

TEST_F(OmbrelRun, MenuBarWrapsAroundAndClosesOnOtherKeys) {
    RunResult r = run(ToBrowser +
                      "; key Esc; idle; snap about; key Left; idle; snap menuset; key Right; "
                      "idle; snap about2; key Right; key Right; key Right; idle; snap mode; "
                      "key Up; idle; snap modeup; key Down; idle; snap modedown; key F1; "
                      "idle; snap closed; key Esc; idle; snap again; key x; idle; " +
                      quitFrom(3));
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot about = snap("about");
    EXPECT_EQ(about.text(0, 3, 5), "About");
    EXPECT_TRUE(titleHighlighted(about, 3));
    EXPECT_FALSE(titleHighlighted(about, 10));
    EXPECT_EQ(about.text(2, 2, 12), "About Ombrel");
    EXPECT_EQ(about.attr(2, 2), 0x7F);
    EXPECT_EQ(about.attr(2, 3), 0x78);
    EXPECT_EQ(about.text(0, 0, 1), "▒");

    Snapshot menuset = snap("menuset");
    EXPECT_TRUE(titleHighlighted(menuset, 31));
    EXPECT_EQ(menuset.text(2, 30, 15), "√Drevna/Corvane");
    EXPECT_EQ(menuset.attr(31, 2), 0x7F);
    // The About box is gone: its cells show the browser screen again.
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(menuset.text(row, 0, 18), imageText(BuiltinBrowserScreen, row, 0, 18)) << row;
        EXPECT_EQ(menuset.attr(5, row), BuiltinBrowserScreen[(row * 80 + 5) * 2 + 1]) << row;
    }

    Snapshot about2 = snap("about2");
    EXPECT_TRUE(titleHighlighted(about2, 3));
    EXPECT_EQ(about2.attr(2, 2), 0x7F);

    Snapshot mode = snap("mode");
    EXPECT_TRUE(titleHighlighted(mode, 25));
    EXPECT_EQ(mode.text(2, 25, 5), "80x25");
    EXPECT_EQ(mode.attr(25, 2), 0x7F);
    Snapshot modeup = snap("modeup");
    EXPECT_EQ(modeup.text(8, 25, 9), "1280x1024");
    EXPECT_EQ(modeup.attr(25, 8), 0x7F);
    EXPECT_EQ(modeup.attr(25, 2), 0x78);
    Snapshot modedown = snap("modedown");
    EXPECT_EQ(modedown.attr(25, 2), 0x7F);
    EXPECT_EQ(modedown.attr(25, 8), 0x78);

    Snapshot closed = snap("closed");
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(closed.text(row), imageRowText(BuiltinBrowserScreen, row)) << "row " << row;

    // The bar reopens on the menu and item last used.
    Snapshot again = snap("again");
    EXPECT_TRUE(titleHighlighted(again, 25));
    EXPECT_EQ(again.attr(25, 2), 0x7F);
}

TEST_F(OmbrelRun, InformationBoxesOfTheAboutMenu) {
    RunResult r = run(ToBrowser +
                      "; key Esc; key Enter; idle; snap about; key Enter; idle; key Esc; "
                      "key Down; key Enter; idle; snap new; key Enter; idle; key Esc; "
                      "key Down; key Enter; idle; snap thanks; key Enter; idle; snap after; " +
                      Quit);
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot about = snap("about");
    EXPECT_EQ(about.text(6, 37, 6), "Ombrel");
    EXPECT_EQ(about.attr(37, 6), 0x7F);
    EXPECT_EQ(about.text(7, 35, 11), "Version 1.1");
    EXPECT_NE(about.text(9, 26, 29).find("1994"), std::string::npos);
    EXPECT_EQ(about.attr(40, 9), 0x78);
    EXPECT_EQ(about.attr(25, 5), uint8_t(menuSet.frameAttrs[4]));
    EXPECT_EQ(about.attr(55, 10), uint8_t(menuSet.frameAttrs[7]));

    Snapshot news = snap("new");
    EXPECT_EQ(news.text(6, 35, 11), "What's New?");
    EXPECT_EQ(news.text(7, 26, 28), "· Multiple interface support");
    EXPECT_EQ(news.text(10, 29, 22), "· Rip Support Removed!");
    EXPECT_EQ(news.attr(21, 5), uint8_t(menuSet.frameAttrs[4]));
    EXPECT_EQ(news.attr(58, 11), uint8_t(menuSet.frameAttrs[7]));

    Snapshot thanks = snap("thanks");
    EXPECT_EQ(thanks.text(6, 30, 21), "I would like to thank");
    EXPECT_EQ(thanks.text(7, 35, 11), "The Corvane");
    EXPECT_EQ(thanks.attr(35, 7), 0x7F);
    EXPECT_NE(thanks.text(11).find("@example.org"), std::string::npos);
    EXPECT_EQ(thanks.text(12, 30, 20), "BTW:Hello to Zubrak!");

    Snapshot after = snap("after");
    for (int row = 1; row < 14; ++row)
        EXPECT_EQ(after.text(row), imageRowText(BuiltinBrowserScreen, row)) << "row " << row;
}

struct ActionCase {
    const char* name;
    std::vector<std::string> layer;
    std::string keys;  // from the browser; the bar then opens on menu `endMenu`
    int endMenu;
    uint8_t mode, blink, scrollback;
};

void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuActionTest : public OmbrelRun, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(MenuActionTest, SettingsAtExitFollowTheActions) {
    const ActionCase& c = GetParam();
    RunResult r = run(ToBrowser + "; " + c.keys +
                          "; idle; key Esc; idle; snap menu; key x; idle; " + quitFrom(c.endMenu),
                      {}, c.layer);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string cfg = settingsFile();
    ASSERT_EQ(cfg.size(), 52u);
    EXPECT_EQ(uint8_t(cfg[49]), c.mode);
    EXPECT_EQ(uint8_t(cfg[50]), c.blink);
    EXPECT_EQ(uint8_t(cfg[51]), c.scrollback);
    Snapshot menu = snap("menu");
    if (c.endMenu == 3) {
        // The Mode menu: exactly the saved item carries the check mark.
        for (int item = 0; item < 7; ++item)
            EXPECT_EQ(menu.text(2 + item, 24, 1), item == c.mode ? "√" : " ") << "item " << item;
    }
    if (c.endMenu == 2) {
        EXPECT_EQ(menu.text(2, 15, 1), c.blink == 0 ? "√" : " ");
        EXPECT_EQ(menu.text(3, 15, 1), c.scrollback != 0 ? "√" : " ");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuActionTest,
    ::testing::Values(
        ActionCase{"IceColor", {}, "key Esc; key Right; key Right; key Enter", 2, 0, 0, 1},
        ActionCase{"IceColorTwice",
                   {},
                   "key Esc; key Right; key Right; key Enter; key Esc; key Enter",
                   2,
                   0,
                   1,
                   1},
        ActionCase{"ScrollbackOffIn320x200",
                   {},
                   "key Esc; key Left; key Left; key Down; key Down; key Enter; "
                   "key Esc; key Left; key Down; key Enter",
                   3,
                   0,
                   1,
                   0},
        ActionCase{"ScrollbackOffInVesa",
                   {},
                   "key Esc; key Left; key Left; key Up; key Enter; "
                   "key Esc; key Left; key Down; key Enter",
                   3,
                   0,
                   1,
                   0},
        ActionCase{"ScrollbackOffIn80x50",
                   {},
                   "key Esc; key Left; key Left; key Down; key Enter; "
                   "key Esc; key Left; key Down; key Enter",
                   2,
                   1,
                   1,
                   0},
        ActionCase{"320x200TurnsScrollbackOn",
                   {},
                   "key Esc; key Right; key Right; key Down; key Enter; "
                   "key Esc; key Down; key Down; key Enter",
                   3,
                   2,
                   1,
                   1},
        ActionCase{"LargestVesaThen80x25",
                   {},
                   "key Esc; key Left; key Left; key Up; key Enter; key Esc; key Down; key Enter",
                   3,
                   0,
                   1,
                   1},
        ActionCase{"VesaModeKept",
                   {"--vesa-modes=105"},
                   "key Esc; key Left; key Left; key Up; key Up; key Enter",
                   3,
                   5,
                   1,
                   1},
        ActionCase{"VesaRefusedWithoutVesa",
                   {"--video=vga"},
                   "key Esc; key Left; key Left; key Down; key Down; key Down; key Enter; "
                   "idle; snap refused; key Enter",
                   3,
                   0,
                   1,
                   1},
        ActionCase{"VesaModeTheCardLacks",
                   {"--vesa-modes=101"},
                   "key Esc; key Left; key Left; key Up; key Enter; idle; snap refused; key Enter",
                   3,
                   0,
                   1,
                   1}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(OmbrelRun, TheBaudRateItemCyclesAndTheRateSurvivesARestart) {
    // Auto, Off, 300, 1200: kept in OMBREL.INI, with OM11.CFG as it always was.
    const std::string toItem = "key Esc; key Right; key Right; key Down; key Down; key Down; ";
    RunResult r = run(ToBrowser + "; " + toItem +
                          "idle; snap auto; key Enter; key Esc; key Enter; key Esc; key Enter; "
                          "idle; key Esc; idle; snap cycled; key x; idle; " +
                          quitFrom(2),
                      {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snap("auto").text(5, 16, 15), "Baud Rate: Auto");
    EXPECT_EQ(snap("cycled").text(5, 16, 15), "Baud Rate: 1200");
    EXPECT_EQ(settingsFile().size(), 52u);
    EXPECT_EQ(readBytes(home / "OMBREL.INI"), "ShowFolders=1\r\nBaudRate=3\r\n");
    // The next run starts at 1200; one more step is 2400.
    r = run(ToBrowser + "; " + toItem + "idle; snap kept; key Enter; key x; idle; " + quitFrom(2),
            {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snap("kept").text(5, 16, 15), "Baud Rate: 1200");
    EXPECT_EQ(readBytes(home / "OMBREL.INI"), "ShowFolders=1\r\nBaudRate=4\r\n");
}

TEST_F(OmbrelRun, RefusalIsShownInAMessageBox) {
    RunResult r = run(ToBrowser +
                          "; key Esc; key Left; key Left; key Down; key Down; key Down; key Enter; "
                          "idle; snap refused; key Enter; idle; snap after; " +
                          quitFrom(3),
                      {}, {"--video=vga"});
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot refused = snap("refused");
    EXPECT_EQ(refused.text(12, 20, 40), "Your video card cannot support this mode");
    EXPECT_EQ(refused.attr(20, 12), 0x78);
    Snapshot after = snap("after");
    EXPECT_EQ(after.text(12), imageRowText(BuiltinBrowserScreen, 12));
}

TEST_F(OmbrelRun, SavedVesaModeRefusedAtStartFallsBackTo80x25) {
    std::string cfg(
        "*.ANS\0\0\0\0\0\0\0*.GIF\0\0\0\0\0\0\0*.NFO\0\0\0\0\0\0\0*.DOC\0\0\0\0\0\0\0\0\3\1\1", 52);
    home.write("OM11.CFG", cfg);
    RunResult r = run("idle; snap start; key Enter; " + ToBrowser +
                          "; key Esc; key Left; key Left; "
                          "idle; snap mode; key x; idle; " +
                          quitFrom(3),
                      {}, {"--video=vga"});
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot atStart = snap("start");
    EXPECT_EQ(atStart.text(12, 20, 40), "Your video card cannot support this mode");
    Snapshot mode = snap("mode");
    EXPECT_EQ(mode.text(2, 24, 1), "√");
    EXPECT_EQ(mode.text(5, 24, 1), " ");
    EXPECT_EQ(uint8_t(settingsFile()[49]), 0);
}

TEST_F(OmbrelRun, MaskEditorKeysAndTheNewMasksSavedAndUsed) {
    start.write("A.ASI", art("Found by the new mask", "Mira Sol"));
    start.write("XOC", "plain");
    start.write("B.ANS", "not listed any more");
    std::string edit =
        "key Esc; key Right; key Enter; idle; snap editor; "
        "key Up; key Backspace; key End; type I; key Right; key Left; key Left; key Backspace; "
        "idle; snap editing; "
        "key Down; type ABCDEFGHIJKLMN; "
        "key Down; key End; key Del; key Left; key Del; "
        "key Down; key Del; key Del; key Down; key Home; type X; idle; snap edited; key Esc; idle; "
        "snap list";
    RunResult r = run(ToBrowser + "; " + edit + "; key Esc; key Down; key Enter");
    ASSERT_EQ(r.status, 0) << r.err;

    Snapshot editor = snap("editor");
    EXPECT_EQ(editor.text(6, 31, 19), "Enter new filemasks");
    EXPECT_EQ(editor.text(7, 33, 5), "*.ANS");
    EXPECT_EQ(editor.text(10, 33, 5), "*.DOC");
    EXPECT_EQ(editor.attr(33, 7), 0x78);

    Snapshot editing = snap("editing");
    EXPECT_EQ(editing.text(7, 33, 6), "*.ASI ");

    Snapshot edited = snap("edited");
    EXPECT_EQ(edited.text(8, 33, 14), "ABCDEFGHIJKL  ");
    EXPECT_EQ(edited.text(9, 33, 5), "*.NF ");
    EXPECT_EQ(edited.text(10, 33, 5), "XOC  ");

    Snapshot list = snap("list");
    std::set<std::string> names = {nameOn(list, 0), nameOn(list, 1), nameOn(list, 2)};
    EXPECT_EQ(names, (std::set<std::string>{"A.ASI", "XOC", ""}));
    for (int line = 0; line < 2; ++line) {
        if (nameOn(list, line) == "A.ASI") {
            EXPECT_EQ(trimmed(list.text(15 + line, 18, 35)), "Found by the new mask");
        }
    }
    EXPECT_EQ(list.attr(3, 15) & 0xF0, 0x10);

    std::string cfg = settingsFile();
    EXPECT_EQ(cfg.substr(0, 48),
              std::string(
                  "*.ASI\0\0\0\0\0\0\0ABCDEFGHIJKL*.NF\0\0\0\0\0\0\0\0XOC\0\0\0\0\0\0\0\0\0", 48));

    // The next run reads the 12-character mask back whole.
    RunResult again = run(ToBrowser +
                          "; key Esc; key Right; key Enter; idle; snap reread; key Esc; "
                          "idle; key Esc; key Down; key Enter");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(snap("reread").text(8, 33, 13), "ABCDEFGHIJKL ");
    EXPECT_EQ(settingsFile(), cfg);
}

TEST_F(OmbrelRun, CommandLineMasksOnlyCountWithoutSettingsFile) {
    start.write("X.TXT", "x");
    start.write("Y.BIN", "y");
    ASSERT_EQ(run(ToBrowser + "; snap first; " + Quit, {"*.TXT"}).status, 0);
    EXPECT_EQ(nameOn(snap("first"), 0), "X.TXT");
    EXPECT_EQ(settingsFile().substr(0, 12), std::string("*.TXT\0\0\0\0\0\0\0", 12));
    ASSERT_EQ(run(ToBrowser + "; snap second; " + Quit, {"*.BIN"}).status, 0);
    EXPECT_EQ(nameOn(snap("second"), 0), "X.TXT");
    EXPECT_EQ(nameOn(snap("second"), 1), "");
}

// A word that names nothing (a mistyped folder) is still mask 1, and saved as such, but the
// user is told before the screen starts; a mask with wildcards or the name of a file there,
// in any case, is taken without a word.
TEST_F(OmbrelRun, ANameOfNothingIsTakenAsAMaskWithAWord) {
    start.write("HARBOUR.ANS", "x");
    RunResult r = run(ToBrowser + "; snap list; " + Quit, {"nofolder", "harbour.ans", "*.NFO"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "ombrel: no file or folder is named \"nofolder\"; it is taken as file mask 1\n");
    EXPECT_EQ(nameOn(snap("list"), 0), "HARBOUR.ANS");
    EXPECT_EQ(settingsFile().substr(0, 24), std::string("nofolder\0\0\0\0harbour.ans\0", 24));
    // With the settings file there, its masks are used: the word says so.
    r = run(ToBrowser + "; " + Quit, {"nofolder2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "ombrel: no file or folder is named \"nofolder2\"; the masks saved in "
              "OM11.CFG are used\n");
}

// The README's command for every file: the empty masks leave only '*.*', so no name is listed
// twice.
TEST_F(OmbrelRun, EveryFileOnceWithOneMaskAndThreeEmptyOnes) {
    for (const char* name : {"A.ANS", "B.GIF", "C.NFO", "D.DOC"}) start.write(name, "x");
    ASSERT_EQ(run(ToBrowser + "; snap list; " + Quit, {"*.*", "", "", ""}).status, 0);
    const Snapshot list = snap("list");
    std::multiset<std::string> names;
    for (int line = 0; line < 10; ++line) names.insert(nameOn(list, line));
    EXPECT_EQ(names, (std::multiset<std::string>{"A.ANS", "B.GIF", "C.NFO", "D.DOC", "", "", "", "",
                                                 "", ""}));
}

// An EGA's 350 lines: the browser keeps its 25 rows in 14-line cells, so the bar stays in
// view on every list line; the 320x200 overview and pictures, which need mode 13h, are
// refused with a message.
TEST_F(OmbrelRun, OnAnEgaTheBrowserFitsAndWhatNeedsMode13hIsRefused) {
    for (int i = 0; i < 9; ++i) start.write("A" + std::to_string(i) + ".ANS", "x");
    // A 1x1 picture with a two-colour table.
    start.write("B.GIF",
                std::string("GIF87a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                            "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                            35));
    RunResult r = run(ToBrowser + "; " + repeat("key Down", 9) +
                          "idle; snap browser; key Enter; idle; snap picture; key Enter; idle; "
                          "key Esc; key Left; key Left; key Down; key Down; key Enter; idle; "
                          "snap refused; key Enter; idle; " +
                          quitFrom(3),
                      {"*.ANS", "*.GIF"}, {"--video=ega"});
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot browser = snap("browser");
    EXPECT_NE(browser.modeLine.find("text 80x25, cells 8x14, image 640x350"), std::string::npos)
        << browser.modeLine;
    ASSERT_EQ(browser.rows.size(), 25u);
    EXPECT_EQ(nameOn(browser, 9), "B.GIF");
    EXPECT_EQ(browser.attr(3, 24), 0x17) << "the bar on the last list line";
    EXPECT_EQ(browser.attr(3, 23), 0x07);
    EXPECT_TRUE(snap("picture").shows("Unsupported video mode")) << snap("picture").screenText();
    EXPECT_EQ(snap("refused").text(12, 20, 40), "Your video card cannot support this mode");
    EXPECT_EQ(uint8_t(settingsFile()[49]), 0) << "80x25 again";
}

TEST_F(OmbrelRun, MenuSetChoiceRestartsOnTheFirstFileWithoutMarks) {
    for (int i = 1; i <= 4; ++i) start.write("R" + std::to_string(i) + ".RIP", "x");
    RunResult r = run(ToBrowser +
                          "; key Down; key Down; key Space; idle; snap marked; key Esc; key Left; "
                          "key Enter; idle; snap restarted; " +
                          quitFrom(4),
                      {"*.RIP"});
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot marked = snap("marked");
    EXPECT_EQ(marked.attr(3, 17), 0x1F);
    Snapshot restarted = snap("restarted");
    EXPECT_EQ(restarted.attr(3, 15), 0x17);
    EXPECT_EQ(restarted.attr(3, 17), 0x07);
    EXPECT_EQ(restarted.text(0), imageRowText(BuiltinBrowserScreen, 0));
}

TEST_F(OmbrelRun, SettingsThatCannotBeWrittenAreReportedAndTheExitGoesOn) {
    fs::create_directories(home / "OM11.CFG");
    RunResult r = run(ToBrowser + "; " + Quit + "; idle; snap failed; key Enter", {},
                      {"--snap-at-exit=exit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snap("failed").text(12, 20, 41), "Couldn't create OM11.CFG, setup not saved");
    EXPECT_EQ(snap("exit").text(0, 0, 6), "Ombrel");
}

TEST_F(OmbrelRun, NineMarksAreViewedInMarkingOrderWithoutTheFileUnderTheBar) {
    for (int i = 0; i < 10; ++i) {
        std::string name = "PIECE" + std::to_string(i) + ".NFO";
        start.write(name, "This is " + name + "\r\n\x1a");
    }
    std::string keys = ToBrowser + "; snap list; " + repeat("key Down", 8) + "key Space; " +
                       repeat("key Up", 8) + "key Space; " + repeat("key Down; key Space", 7) +
                       "key Down; key Down; key Enter; ";
    // The text view polls its own key state every frame, so the script waits frames there.
    for (int v = 0; v < 9; ++v) keys += "wait 20; snap view" + std::to_string(v) + "; key Enter; ";
    keys += "idle; snap after; " + Quit;
    RunResult r = run(keys);
    ASSERT_EQ(r.status, 0) << r.err;
    Snapshot list = snap("list");
    std::vector<int> order = {8, 0, 1, 2, 3, 4, 5, 6, 7};
    for (int v = 0; v < 9; ++v) {
        Snapshot view = snap("view" + std::to_string(v));
        EXPECT_EQ(trimmed(view.text(0)), "This is " + nameOn(list, order[size_t(v)]))
            << "view " << v;
    }
    Snapshot after = snap("after");
    EXPECT_EQ(after.attr(3, 24), 0x17);
    for (int line = 0; line < 9; ++line) EXPECT_EQ(after.attr(3, 15 + line), 0x07) << line;
    // Nothing else was viewed: the script's last view key reached the browser's list.
    EXPECT_EQ(after.text(0), imageRowText(BuiltinBrowserScreen, 0));
}
}  // namespace
