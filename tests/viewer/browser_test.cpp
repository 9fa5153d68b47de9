// A batch of viewing run in-process: the browser hands each marked file to its viewer by the
// end of its name and brings the menu set's font and screen back afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "base/browser_flags.h"
#include "base/settings.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "shell/browser.h"
#include "shell/settings_file.h"
#include "support.h"
#include "textui/builtin_set.h"
#include "textui/menus.h"
#include "textui/menuset.h"
#include "textui/screen.h"

namespace {

// A 1x1 picture with a two-colour table.
const std::string tinyGif(
    "GIF87a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
    "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
    35);

TEST(ViewingBatch, PictureToItsViewerRipSkippedAndTheFontBackAfterwards) {
    TempDir start, snaps;
    start.write("ART.RIP", "x");
    start.write("PIC.GIF", tinyGif);
    pc::testing::boot({"--keys=idle; key Space; key Down; key Space; key Enter; idle; snap pic; "
                       "key Enter; idle; snap back; key Esc; key Right; key Down; key Enter",
                       "--snap-dir=" + snaps.path().string()},
                      start.path().string());
    char arg0[] = "D:\\OMBREL.EXE", mask1[] = "*.RIP", mask2[] = "*.GIF";
    char* argv[] = {arg0, mask1, mask2, nullptr};
    setUpSettings(3, argv);
    applyMenuSet();
    loadMenuSetFont();
    hideCursor();
    viewMarkedFiles();

    // The RIP file was passed over without a message: the first wait is the picture's.
    EXPECT_EQ(readSnapshot(snaps.path(), "pic").mode, 0x13);
    Snapshot back = readSnapshot(snaps.path(), "back");
    ASSERT_TRUE(back.found);
    EXPECT_EQ(back.text(0), imageRowText(BuiltinBrowserScreen, 0));
    EXPECT_EQ(back.attr(3, 16), 0x17);  // the bar stayed on the line it was on
    EXPECT_EQ(back.attr(3, 15), 0x07);  // and the marks are gone
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(std::memcmp(pc::screen::fontGlyph(0xC4), BuiltinFont + 0xC4 * 16, 16), 0);
    EXPECT_FALSE(pc::screen::cursorVisible());
}

TEST(ScanFiles, KeepsMaskOrderAndStopsAt500Names) {
    TempDir start;
    for (int i = 0; i < 503; ++i) start.write("N" + std::to_string(1000 + i) + ".ANS", "x");
    start.write("LAST.NFO", "x");
    start.write("lower.doc", "x");
    pc::testing::boot({}, start.path().string());
    char arg0[] = "D:\\OMBREL.EXE";
    char* argv[] = {arg0, nullptr};
    setUpSettings(1, argv);
    std::strcpy(viewerSettings.masks[0], "*.ZZZ");
    scanFiles();
    EXPECT_EQ(fileCount, 2);
    EXPECT_STREQ(fileList[0], "LAST.NFO");
    EXPECT_STREQ(fileList[1], "LOWER.DOC");

    setUpSettings(1, argv);
    scanFiles();
    EXPECT_EQ(fileCount, 500);
    for (int i = 0; i < fileCount; ++i) ASSERT_EQ(fileList[i][0], 'N') << i;

    // A cleared mask finds nothing, not every file.
    for (auto& mask : viewerSettings.masks) mask[0] = 0;
    std::strcpy(viewerSettings.masks[2], "*.NFO");
    scanFiles();
    ASSERT_EQ(fileCount, 1);
    EXPECT_STREQ(fileList[0], "LAST.NFO");
}

// After a batch the directory may hold fewer files than before while the list stays scrolled:
// the lines past the last file keep the browser screen, not the names of the earlier scan.
TEST(FileList, LinesPastTheLastFileShowTheBrowserScreen) {
    pc::testing::boot();
    applyMenuSet();
    showBrowserScreen();
    for (int i = 0; i < 20; ++i) std::snprintf(fileList[i], sizeof fileList[i], "OLD%02d.ANS", i);
    fileCount = 12;
    topIndex = 10;
    cursorRow = 0;
    sauceCount = 0;
    markedCount = 0;
    drawFileList();
    const int column = menuSet.nameColumn + 1;
    EXPECT_EQ(charAt(column, menuSet.firstListRow + 1), 'O');  // file 11, the last one
    for (int line = 2; line < menuSet.listRows; ++line) {
        const int row = menuSet.firstListRow + line;
        EXPECT_EQ(charAt(column, row), BuiltinBrowserScreen[(row * 80 + column) * 2]) << line;
    }
}

}  // namespace
