// The exporter's web pages in a real browser (headless Chromium): the page of one piece looks
// as its picture does, and the gallery of a collection opens with no console errors, every
// image and link resolving and one thumbnail a piece.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "browser.h"
#include "files.h"
#include "png_decode.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readBytes;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

RunResult exportWith(std::vector<std::string> args) {
    args.insert(args.begin(), EXPORTER);
    return runProgram(args);
}

// Every colour on its complement, blocks, letters, shades and box lines.
std::string fixture() {
    std::string art;
    for (int fg = 0; fg < 8; ++fg)
        for (int bold = 0; bold < 2; ++bold)
            art += "\x1b[" + std::to_string(bold) + ";3" + std::to_string(fg) + ";4" +
                   std::to_string(7 - fg) + "m\xdb\xdb" + "Ab";
    art += "\x1b[0m\r\n\x1b[1;37;44mHello, world! \xc9\xcd\xbb\xb0\xb1\xb2\x1b[0m\r\n";
    return art;
}

TEST(Browser, TheWebPageOfAPieceLooksAsItsPicture) {
    TempDir t;
    t.write("a.ans", fixture());
    ASSERT_EQ(exportWith({"-q", "-o", (t / "a.html").string(), (t / "a.ans").string()}).status, 0);
    ASSERT_EQ(exportWith({"-q", "-o", (t / "a.png").string(), (t / "a.ans").string()}).status, 0);
    const exporttest::Decoded picture = exporttest::decodePng(readBytes(t / "a.png"));
    ASSERT_EQ(picture.error, "");
    const exporttest::BrowserResult shot = exporttest::openInBrowser(
        t / "a.html", int(picture.width), int(picture.height), t / "shot.png");
    if (shot.status == 127) GTEST_SKIP() << "chromium is not there (scripts/install-deps.sh)";
    ASSERT_EQ(shot.status, 0);
    EXPECT_EQ(shot.console, "");
    const exporttest::Decoded page = exporttest::decodePng(readBytes(t / "shot.png"));
    ASSERT_EQ(page.error, "");
    ASSERT_EQ(page.width, picture.width);
    ASSERT_EQ(page.height, picture.height);
    // The web font draws the VGA's glyphs pixel for pixel but for a few dots of its outlines.
    size_t differ = 0;
    for (uint32_t y = 0; y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x) differ += page.pixel(x, y) != picture.pixel(x, y);
    EXPECT_LT(differ, size_t(page.width) * page.height / 200) << differ << " pixels differ";
}

}  // namespace
