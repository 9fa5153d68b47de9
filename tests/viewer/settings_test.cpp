// The settings: defaults, command-line masks and OM11.CFG in the program's own directory.
#include <gtest/gtest.h>

#include <cstring>

#include "base/settings.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "shell/settings_file.h"
#include "support.h"
#include "test_machine.h"
#include "textui/menuset.h"

namespace {

std::string cfg(const std::vector<std::string>& masks, std::vector<uint8_t> values) {
    std::string out;
    for (const std::string& m : masks) {
        std::string field = m.substr(0, 12);
        field.resize(12, '\0');
        out += field;
    }
    out.append(values.begin(), values.end());
    return out;
}

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { pc::testing::boot({}, start.path().string(), home.path().string()); }

    void setUp(std::vector<std::string> args) {
        args.insert(args.begin(), "D:\\OMBREL.EXE");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setUpSettings(int(args.size()), argv.data());
    }

    std::vector<std::string> masks() const {
        std::vector<std::string> out;
        for (const auto& m : viewerSettings.masks) out.emplace_back(m);
        return out;
    }

    TempDir start, home;
};

const std::vector<std::string> defaults = {"*.ANS", "*.GIF", "*.NFO", "*.DOC"};

TEST_F(SettingsTest, DefaultsWithoutFileOrArguments) {
    setUp({});
    EXPECT_EQ(masks(), defaults);
    EXPECT_EQ(viewerSettings.menuSetIndex, 0);
    EXPECT_EQ(viewerSettings.modeIndex, 0);
    EXPECT_EQ(viewerSettings.blink, 1);
    EXPECT_EQ(viewerSettings.scrollback, 1);
    saveSettings();
    EXPECT_EQ(readBytes(home / "OM11.CFG"), cfg(defaults, {0, 0, 1, 1}));
    EXPECT_FALSE(fs::exists(start / "OM11.CFG"));
}

TEST_F(SettingsTest, ArgumentsReplaceMasksInOrderAndAFifthIsIgnored) {
    setUp({"*.TXT"});
    EXPECT_EQ(masks(), (std::vector<std::string>{"*.TXT", "*.GIF", "*.NFO", "*.DOC"}));
    setUp({"A*.*", "B*.*", "C*.*", "D*.*", "E*.*"});
    EXPECT_EQ(masks(), (std::vector<std::string>{"A*.*", "B*.*", "C*.*", "D*.*"}));
}

TEST_F(SettingsTest, LongArgumentIsCutToTheMaskField) {
    // What the mask editor's box and the settings file hold, so the mask seen and edited is
    // the mask saved.
    setUp({std::string(100, 'L'), "ABCDEFGHIJKLM"});
    EXPECT_EQ(masks()[0], std::string(12, 'L'));
    EXPECT_EQ(masks()[1], "ABCDEFGHIJKL");
    for (int i = 12; i < 80; ++i) ASSERT_EQ(viewerSettings.masks[0][i], '\0') << i;
    saveSettings();
    EXPECT_EQ(readBytes(home / "OM11.CFG"),
              cfg({std::string(12, 'L'), "ABCDEFGHIJKL", "*.NFO", "*.DOC"}, {0, 0, 1, 1}));
}

TEST_F(SettingsTest, BytesAfterTheFirstNulOfAMaskFieldAreCleared) {
    std::string bytes = cfg(defaults, {0, 0, 1, 1});
    bytes.replace(0, 12, std::string("*.A\0XYZ\0\0\0\0\0", 12));
    home.write("OM11.CFG", bytes);
    setUp({});
    EXPECT_EQ(masks()[0], "*.A");
    for (int i = 3; i < 80; ++i) ASSERT_EQ(viewerSettings.masks[0][i], '\0') << i;
    saveSettings();
    EXPECT_EQ(readBytes(home / "OM11.CFG"), cfg({"*.A", "*.GIF", "*.NFO", "*.DOC"}, {0, 0, 1, 1}));
}

TEST_F(SettingsTest, FileWinsOverArgumentsAndKeepsTwelveCharacterMasks) {
    home.write("OM11.CFG", cfg({"ABCDEFGH.ANS", "*.TXT", "", "?.*"}, {0, 6, 0, 0}));
    setUp({"*.BIN", "*.XYZ"});
    EXPECT_EQ(masks(), (std::vector<std::string>{"ABCDEFGH.ANS", "*.TXT", "", "?.*"}));
    EXPECT_EQ(viewerSettings.modeIndex, 6);
    EXPECT_EQ(viewerSettings.blink, 0);
    EXPECT_EQ(viewerSettings.scrollback, 0);
    // The slot after a 12-character mask is NUL: nothing of a longer earlier text survives.
    EXPECT_EQ(viewerSettings.masks[0][12], '\0');
    saveSettings();
    EXPECT_EQ(readBytes(home / "OM11.CFG"),
              cfg({"ABCDEFGH.ANS", "*.TXT", "", "?.*"}, {0, 6, 0, 0}));
}

TEST_F(SettingsTest, DamagedFileKeepsDefaultsForWhatIsMissingOrWrong) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> masks;
        uint16_t menuSet, mode;
        uint8_t blink, scrollback;
    } cases[] = {
        {"Empty", "", defaults, 0, 0, 1, 1},
        {"TwoAndAHalfMasks",
         cfg({"*.ONE", "*.TWO", "*.THR"}, {}).substr(0, 30),
         {"*.ONE", "*.TWO", "*.NFO", "*.DOC"},
         0,
         0,
         1,
         1},
        {"MasksAndTwoValues", cfg({"1", "2", "3", "4"}, {0, 3}), {"1", "2", "3", "4"}, 0, 3, 1, 1},
        {"OutOfRange", cfg(defaults, {uint8_t(MenuSetCount), 7, 2, 9}), defaults, 0, 0, 1, 1},
        {"LongerFile", cfg(defaults, {0, 2, 0, 1}) + "trailing", defaults, 0, 2, 0, 1},
    };
    for (const Case& c : cases) {
        home.write("OM11.CFG", c.bytes);
        setUp({});
        EXPECT_EQ(masks(), c.masks) << c.name;
        EXPECT_EQ(viewerSettings.menuSetIndex, c.menuSet) << c.name;
        EXPECT_EQ(viewerSettings.modeIndex, c.mode) << c.name;
        EXPECT_EQ(viewerSettings.blink, c.blink) << c.name;
        EXPECT_EQ(viewerSettings.scrollback, c.scrollback) << c.name;
        viewerSettings.modeIndex = 0;
        viewerSettings.blink = 1;
        viewerSettings.scrollback = 1;
    }
}

TEST_F(SettingsTest, TheBaudRateIsKeptBesideTheSettingsFile) {
    // A settings file of the old layout loads as before, the rate Auto without OMBREL.INI.
    home.write("OM11.CFG", cfg(defaults, {0, 1, 0, 1}));
    setUp({});
    EXPECT_EQ(viewerSettings.modeIndex, 1);
    EXPECT_EQ(viewerSettings.blink, 0);
    EXPECT_EQ(viewerSettings.baudRate, BaudAuto);
    viewerSettings.baudRate = BaudOff + 7;
    saveSettings();
    EXPECT_EQ(readBytes(home / "OM11.CFG"), cfg(defaults, {0, 1, 0, 1}));
    EXPECT_EQ(readBytes(home / "OMBREL.INI"), "ShowFolders=1\r\nBaudRate=8\r\n");
    setUp({});
    EXPECT_EQ(viewerSettings.baudRate, BaudOff + 7);
    // A value out of range, a damaged line or an unknown name keeps the default.
    for (const char* text : {"BaudRate=12\r\n", "BaudRate=x\r\n", "BaudRat=3\n", "=3\n"}) {
        home.write("OMBREL.INI", text);
        setUp({});
        EXPECT_EQ(viewerSettings.baudRate, BaudAuto) << text;
    }
    home.write("OMBREL.INI", "Other=1\nBaudRate=1\n");
    setUp({});
    EXPECT_EQ(viewerSettings.baudRate, BaudOff);
}

char currentDrive() {
    pc::Regs r;
    r.ax = 0x1900;
    pc::int86(0x21, r);
    return char('A' + r.al());
}

TEST_F(SettingsTest, FileLivesInTheProgramDirectoryAndTheStartDriveStaysCurrent) {
    home.write("OM11.CFG", cfg(defaults, {0, 1, 1, 1}));
    char startDrive = currentDrive();
    setUp({});
    EXPECT_EQ(viewerSettings.startDir[0], startDrive);
    EXPECT_EQ(std::string(viewerSettings.startDir).substr(1), ":\\");
    EXPECT_STREQ(viewerSettings.programDir, "D:");
    EXPECT_EQ(viewerSettings.modeIndex, 1);
    EXPECT_EQ(currentDrive(), startDrive);
    saveSettings();
    EXPECT_EQ(currentDrive(), startDrive);
    EXPECT_FALSE(fs::exists(start / "OM11.CFG"));
    EXPECT_EQ(readBytes(home / "OM11.CFG").size(), 52u);
}

// A save that fails when the file is put in place (here a full disk at the close) says so as a
// save that cannot create the file does. The run ends at the message's wait for a key, with
// the message on the screen.
TEST(SettingsSave, AFailureAtTheCloseShowsTheMessage) {
    TempDir start, home;
    pc::testing::boot({}, start.path().string(), home.path().string());
    char arg0[] = "D:\\OMBREL.EXE";
    char* argv[] = {arg0, nullptr};
    setUpSettings(1, argv);
    int code = -1;
    testsupport::withFileSizeLimit(10, [&] { code = testsupport::exitCodeOf(saveSettings); });
    EXPECT_EQ(code, 124) << "the message waits for a key";
    EXPECT_NE(testsupport::textRow(12).find("Couldn't create OM11.CFG, setup not saved"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(home / "OM11.CFG"));
}

}  // namespace
