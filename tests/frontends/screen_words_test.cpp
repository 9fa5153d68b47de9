// The closing text and the title that names the file being shown.
#include "screen_words.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pc/files.h"
#include "pc/host/testing.h"
#include "pc/pc.h"
#include "temp_dir.h"

namespace pc {
namespace {

TEST(Title, NamesTheFileOpenForReadingByItsHostNameOnceItStaysOpen) {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "zO-TheDefinitiveTutorial.ans") << "art";
    std::ofstream(dir.path() / "SHORT.ANS") << "art";
    testing::boot({}, dir.path().string());
    TitleWatch titles("ombrel");
    std::string title;
    auto frames = [&](int n) {
        bool changed = false;
        for (int i = 0; i < n; ++i) changed |= titles.update(title);
        return changed;
    };
    EXPECT_FALSE(frames(20)) << "the program's name to begin with";

    FileStream art;
    ASSERT_TRUE(art.open("ZO-THE~1.ANS", "rb"));
    EXPECT_FALSE(frames(TitleWatch::SteadyFrames - 1)) << "named before it stayed open";
    EXPECT_TRUE(frames(1));
    EXPECT_EQ(title, "ombrel - zO-TheDefinitiveTutorial.ans");

    {
        FileStream glance;  // opened and closed between two frames: not named
        ASSERT_TRUE(glance.open("SHORT.ANS", "rb"));
        glance.close();
    }
    FileStream settings;  // written, not shown
    ASSERT_TRUE(settings.open("OM11.CFG", "wb"));
    EXPECT_FALSE(frames(30));
    settings.close();
    art.close();
    EXPECT_TRUE(frames(TitleWatch::SteadyFrames));
    EXPECT_EQ(title, "ombrel");
}

TEST(Title, ControlBytesAndBrokenUtf8BecomeQuestionMarks) {
    EXPECT_EQ(printableTitle("caf\xc3\xa9 \xe2\x96\x91.ans"), "caf\xc3\xa9 \xe2\x96\x91.ans");
    EXPECT_EQ(printableTitle("a\x1b]2;x\x07"
                             "b"),
              "a?]2;x?b");
    EXPECT_EQ(printableTitle("\xff\xc3(\x7f\xe2\x96"), "?\?(???");
}

TEST(LastText, RowsUpToTheCursorWithoutTrailingBlanks) {
    testing::boot();
    con::start();
    con::clearScreen();
    con::writeLine("first line   ");
    con::writeLine("");
    con::write("\xC9\xCD last");
    EXPECT_EQ(lastTextLines(), "first line\n\n\xE2\x95\x94\xE2\x95\x90 last\n");
}

}  // namespace
}  // namespace pc
