// The buffers that BIOS and DOS calls take by far pointer are the program's own, so they work
// when DOS has no memory free at all and take none of it.
#include <gtest/gtest.h>

#include <cstring>

#include "base/settings.h"
#include "graphics/modes.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "sauce/sauce_screen.h"
#include "shell/browser.h"
#include "shell/settings_file.h"
#include "support.h"
#include "textui/builtin_set.h"
#include "textui/menuset.h"

namespace {

uint16_t largestFreeParagraphs() {
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    pc::int86(0x21, r);
    return r.bx;
}

void changeToFolder(const char* name) {
    // The test's own bytes for the path: a corner of the text memory that nothing shows.
    pc::FarPtr at{pc::TextSegment, 0x7F00};
    std::memcpy(pc::farPtr(at), name, std::strlen(name) + 1);
    pc::Regs r;
    r.ax = 0x3B00;
    r.ds = at.seg;
    r.dx = at.off;
    pc::int86(0x21, r);
    ASSERT_FALSE(r.carry());
}

TEST(ProgramMemory, FarBufferCallsWorkWithNoFreeDosMemory) {
    TempDir start;
    fs::create_directories(start.path() / "ART");
    SauceFields f;
    f.title = "Harbour at Dusk";
    start.write("ART/HARBOUR.ANS", "art\r\n\x1a" + sauceRecord(f));
    pc::testing::boot({"--free-memory=0"}, start.path().string());
    ASSERT_EQ(largestFreeParagraphs(), 0);
    changeToFolder("ART");

    char arg0[] = "D:\\OMBREL.EXE";
    char* argv[] = {arg0, nullptr};
    setUpSettings(1, argv);
    EXPECT_STREQ(viewerSettings.startDir + 1, ":\\ART") << "the start folder, read by DOS";

    scanFiles();
    ASSERT_EQ(fileCount, 1) << "the find record and the mask";
    EXPECT_STREQ(fileList[0], "HARBOUR.ANS");
    ASSERT_TRUE(readSauceSummary("HARBOUR.ANS", 0)) << "the name and the record";
    EXPECT_EQ(std::string(sauceSummaries.title[0]).substr(0, 16), "Harbour at Dusk ");

    EXPECT_EQ(detectVesa(), 1) << "the controller information block";
    viewerSettings.vesaPresent = 1;
    EXPECT_EQ(queryVesaMode(0x101), 0) << "the mode information block";

    applyMenuSet();
    loadMenuSetFont();
    EXPECT_EQ(std::memcmp(pc::screen::fontGlyph(0xC4), BuiltinFont + 0xC4 * 16, 16), 0);
    EXPECT_EQ(largestFreeParagraphs(), 0);
}

}  // namespace
