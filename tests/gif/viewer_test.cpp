// viewGif on files of drive C:, through the headless front end: each fault named in a message
// box after the pictures it let through, and the browser going on with the next file.
#include <gtest/gtest.h>

#include <cstring>

#include "base/settings.h"
#include "gif_machine.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "run_program.h"
#include "shell/browser.h"

using namespace gifrecipe;

namespace {

Bytes goodGif() {
    return GifBuilder()
        .header("89a", 4, 3, 1)
        .picture(4, 3, 2, patternPixels(4, 3, 4))
        .trailer()
        .bytes();
}

Bytes firstBytes(const Bytes& b, size_t n) {
    return Bytes(b.begin(), b.begin() + long(n));
}

Bytes withCodes(std::initializer_list<int> codes) {
    return GifBuilder()
        .header("89a", 2, 2, 1)
        .image(2, 2, 2, subBlocks(CodeWriter(2).put(codes).bytes()))
        .trailer()
        .bytes();
}

Bytes withCodeSize(int minCodeSize) {
    return GifBuilder()
        .header("89a", 2, 2, 1)
        .image(2, 2, minCodeSize, subBlocks(lzwEncode(2, {0, 1, 2, 3})))
        .trailer()
        .bytes();
}

struct Message {
    const char* name;
    Bytes file;
    int pictures;  // shown before the message
    const char* text;
};

void PrintTo(const Message& c, std::ostream* os) {
    *os << c.name;
}

class MessageTest : public GifMachineTest, public ::testing::WithParamInterface<Message> {};

TEST_P(MessageTest, NamesTheFaultAfterThePictures) {
    const Message& c = GetParam();
    boot();
    writeFile("FAULT.GIF", c.file);
    pc::testing::addKeys(pictureKeys(c.pictures) + "idle; snap message; key Enter");
    try {
        viewGif("FAULT.GIF");
    } catch (const pc::testing::ProgramExit& e) {
        FAIL() << "the machine ended with " << e.code;
    }
    EXPECT_EQ(pictures().size(), size_t(c.pictures));
    testsupport::Snapshot box = snap("message");
    ASSERT_TRUE(box.found) << "no message box";
    EXPECT_EQ(box.mode, 0x03);
    EXPECT_TRUE(box.shows(c.text)) << "no \"" << c.text << "\" on the screen";
    EXPECT_EQ(pc::screen::mode(), 0x03);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MessageTest,
    ::testing::Values(Message{"NotAGif", Bytes(40, 'x'), 0, "Bad file"},
                      Message{"CutInTheGlobalTable", firstBytes(goodGif(), 16), 0, "Bad read"},
                      Message{"NoEndCode", withCodes({4, 1, 2, 3, 0}), 1, "Unexpected end"},
                      Message{"CodeAboveTheTable", withCodes({4, 1, 2, 3, 9}), 1, "Bad LZW code"},
                      Message{"FirstCodeNotInTable", withCodes({4, 6, 5}), 1, "Bad first code"},
                      Message{"CodeSizeOne", withCodeSize(1), 1, "Bad symbol size"},
                      Message{"TooLarge",
                              GifBuilder()
                                  .header("89a", 1281, 1, 1)
                                  .picture(1281, 1, 2, Bytes(1281, 1))
                                  .trailer()
                                  .bytes(),
                              0, "Unsupported video mode"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GifMachineTest, MissingFileIsNamedInItsMessage) {
    boot();
    pc::testing::addKeys("idle; snap message; key Enter");
    try {
        viewGif("NOPE.GIF");
    } catch (const pc::testing::ProgramExit& e) {
        FAIL() << "the machine ended with " << e.code;
    }
    EXPECT_TRUE(snap("message").shows("Couldn't open NOPE.GIF"));
}

TEST_F(GifMachineTest, GoodFileShowsNoMessage) {
    boot();
    writeFile("GOOD.GIF", goodGif());
    // A message box would wait for a key the script does not have.
    pc::testing::addKeys(pictureKeys(1));
    try {
        viewGif("GOOD.GIF");
    } catch (const pc::testing::ProgramExit& e) {
        FAIL() << "the machine ended with " << e.code;
    }
    EXPECT_EQ(pictures().size(), 1u);
    EXPECT_EQ(pc::screen::mode(), 0x03);
}

TEST_F(GifMachineTest, BrowserGoesOnAfterABadFile) {
    boot();
    writeFile("BROKEN.GIF", Bytes(40, 'x'));
    writeFile("GOOD.GIF", goodGif());
    const char* masks[4] = {"*.GIF", "*.NO1", "*.NO2", "*.NO3"};
    for (int m = 0; m < 4; ++m) std::strcpy(viewerSettings.masks[m], masks[m]);
    pc::testing::addKeys(
        "idle; key Space; key Down; key Space; key Enter; "
        "idle; snap v0; key Enter; idle; snap v1; key Enter; idle; snap back");
    try {
        viewMarkedFiles();
        FAIL() << "the browser ended";
    } catch (const pc::testing::ProgramExit&) {
        // The script is used up while the browser waits for its next key.
    }
    testsupport::Snapshot v0 = snap("v0"), v1 = snap("v1"), back = snap("back");
    ASSERT_TRUE(v0.found && v1.found && back.found);
    const testsupport::Snapshot& message = v0.mode == 0x03 ? v0 : v1;
    const testsupport::Snapshot& picture = v0.mode == 0x03 ? v1 : v0;
    EXPECT_TRUE(message.shows("Bad file"));
    EXPECT_EQ(picture.mode, 0x13);
    EXPECT_EQ(back.mode, 0x03);
    EXPECT_TRUE(back.shows("GOOD.GIF"));
    EXPECT_FALSE(back.shows("Bad file"));
}

TEST_F(GifMachineTest, ProgramShowsAPictureFromItsBrowser) {
    // The program as built, not the library: the browser must reach this viewer.
    boot();
    writeFile("PIC.GIF", goodGif());
    const std::string keys =
        "idle; key Enter; idle; key Enter; idle; snap pic; key Enter; idle; snap back";
    const testsupport::RunResult run = testsupport::runProgram(
        {OMBREL_PROGRAM, "--display=none", "--home=" + (dir_ / "home").string(),
         "--snap-dir=" + dir_.string(), "--keys=" + keys},
        dir_);
    EXPECT_EQ(run.status, 124) << "the program should wait in its browser at the end\n" << run.err;
    testsupport::Snapshot pic = snap("pic"), back = snap("back");
    ASSERT_TRUE(pic.found && back.found);
    EXPECT_EQ(pic.mode, 0x13);
    EXPECT_EQ(pic.at(1, 0), pic.colourOf(patternPixels(4, 3, 4)[1]));
    EXPECT_EQ(back.mode, 0x03);
    EXPECT_TRUE(back.shows("PIC.GIF"));
}

}  // namespace
