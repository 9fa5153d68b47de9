// The colours of today's terminals in the terminal rules: 256-colour and 24-bit SGR and
// PabloDraw's 24-bit sequence, each cell with its colours and the nearest standard attribute;
// the viewer's rules read the same bytes as they always have.
#include <gtest/gtest.h>

#include <string>

#include "art/art_file.h"
#include "test_names.h"

namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

art::Canvas draw(const std::string& text, art::RuleSet rules = art::RuleSet::Terminal) {
    art::SpanInput input(bytesOf(text));
    art::Canvas canvas(80);
    art::CanvasSink sink(canvas);
    art::draw(art::open(input, "A.ANS"), input, rules, sink);
    return canvas;
}

constexpr uint32_t rgb(uint32_t c) {
    return art::TrueColourBit | c;
}

struct ColourCase {
    const char* what;
    const char* sequence;  // before the character X
    art::TrueColours colours;
    uint8_t attr;
};

class TerminalColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TerminalColours, GiveTheCellItsColours) {
    const ColourCase& c = GetParam();
    const art::Canvas canvas = draw(std::string(c.sequence) + "X");
    ASSERT_EQ(canvas.at(0, 0).ch, 'X');
    EXPECT_EQ(canvas.at(0, 0).attr, c.attr);
    const art::TrueColours got =
        canvas.hasTrueColours() ? canvas.colourRow(0)[0] : art::TrueColours{};
    EXPECT_EQ(got.fg, c.colours.fg);
    EXPECT_EQ(got.bg, c.colours.bg);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalColours,
    ::testing::Values(
        ColourCase{"cube red", "\x1b[38;5;196m", {rgb(0xFF0000), 0}, 0x04},
        ColourCase{"cube blue background", "\x1b[48;5;21m", {0, rgb(0x0000FF)}, 0x17},
        ColourCase{"grey", "\x1b[38;5;244m", {rgb(0x808080), 0}, 0x07},
        ColourCase{"low eight are the ansi colours", "\x1b[38;5;3m", {}, 0x06},
        ColourCase{"bold brightens them", "\x1b[1;38;5;3m", {}, 0x0E},
        ColourCase{"high eight are bright", "\x1b[38;5;9m", {rgb(0xFF5555), 0}, 0x0C},
        ColourCase{"background of the low eight", "\x1b[48;5;4m", {}, 0x17},
        ColourCase{"24-bit", "\x1b[38;2;1;2;3m", {rgb(0x010203), 0}, 0x00},
        ColourCase{"24-bit clamped", "\x1b[48;2;300;0;0m", {0, rgb(0xFF0000)}, 0x47},
        ColourCase{"both in one sequence",
                   "\x1b[1;38;2;10;20;30;48;2;40;50;60m",
                   {rgb(0x0A141E), rgb(0x28323C)},
                   0x80},
        ColourCase{"pablodraw foreground", "\x1b[1;255;0;255t", {rgb(0xFF00FF), 0}, 0x0D},
        ColourCase{"pablodraw background", "\x1b[0;0;0;64t", {0, rgb(0x000040)}, 0x07},
        ColourCase{"reset", "\x1b[38;5;196;48;5;21m\x1b[0m", {}, 0x07},
        ColourCase{"an ansi colour after a 24-bit one", "\x1b[38;2;9;9;9m\x1b[32m", {}, 0x02},
        ColourCase{"default colours", "\x1b[38;5;196;48;5;21m\x1b[39;49m", {}, 0x07},
        ColourCase{
            "blink with a 24-bit background", "\x1b[5;48;2;0;0;170m", {0, rgb(0x0000AA)}, 0x97},
        ColourCase{"a short form is ignored", "\x1b[38;5m", {}, 0x07},
        // Colon sub-parameters, with and without ITU T.416's colour space id.
        ColourCase{"colon cube red", "\x1b[38:5:196m", {rgb(0xFF0000), 0}, 0x04},
        ColourCase{"colon low eight", "\x1b[1;38:5:3m", {}, 0x0E},
        ColourCase{"colon 24-bit", "\x1b[48:2:1:2:3m", {0, rgb(0x010203)}, 0x07},
        ColourCase{"colon 24-bit with an empty id", "\x1b[38:2::1:2:3m", {rgb(0x010203), 0}, 0x00},
        ColourCase{"colon 24-bit with an id", "\x1b[38:2:0:9:9:9;44m", {rgb(0x090909), 0}, 0x10},
        ColourCase{"other sub-parameters are dropped whole", "\x1b[4:3;1:2;31m", {}, 0x04},
        // xterm's bright colours 8-15.
        ColourCase{"bright red", "\x1b[91m", {rgb(0xFF5555), 0}, 0x0C},
        ColourCase{"bright black", "\x1b[90m", {rgb(0x555555), 0}, 0x08},
        ColourCase{"bright white background", "\x1b[107m", {0, rgb(0xFFFFFF)}, 0xF7},
        ColourCase{"a standard colour after a bright one", "\x1b[94m\x1b[34m", {}, 0x01},
        // Reverse swaps the colours drawn; bold and blink stay where they are.
        ColourCase{"reverse swaps", "\x1b[31;44m\x1b[7m", {}, 0x41},
        ColourCase{"reverse keeps bold on the foreground", "\x1b[1;31;44;7m", {}, 0x49},
        ColourCase{"reverse keeps blink on the background", "\x1b[5;31;44;7m", {}, 0xC1},
        ColourCase{"a colour after reverse", "\x1b[7m\x1b[32m", {}, 0x20},
        ColourCase{"27 ends reverse", "\x1b[31;7;27m", {}, 0x04},
        ColourCase{"0 ends reverse", "\x1b[31;7;0m", {}, 0x07},
        ColourCase{"reverse swaps 24-bit colours",
                   "\x1b[38;2;1;2;3;48;5;21;7m",
                   {rgb(0x0000FF), rgb(0x010203)},
                   0x01},
        ColourCase{"22 and 25 end bold and blink", "\x1b[1;5;33;22;25m", {}, 0x06}),
    [](const auto& p) { return testsupport::caseName(p.param.what); });

TEST(ViewerColours, ReadTheSameBytesAsBefore) {
    // 38 means nothing to the viewer, 5 sets blink, 196 is ignored; t is no final it knows.
    const art::Canvas canvas = draw("\x1b[38;5;196mX\x1b[0;1;2;3tY", art::RuleSet::Viewer);
    EXPECT_FALSE(canvas.hasTrueColours());
    EXPECT_EQ(canvas.at(0, 0), (art::Cell{'X', 0x87}));
    EXPECT_EQ(canvas.at(0, 1), (art::Cell{'Y', 0x87}));
}

TEST(ViewerColours, KeepReverseFixedAndTheBrightColoursUnknown) {
    // 7 is black on grey whatever came before; 91 and 101 mean nothing to the viewer.
    const art::Canvas canvas = draw("\x1b[1;31;44;7mX\x1b[0;91;101mY", art::RuleSet::Viewer);
    EXPECT_EQ(canvas.at(0, 0), (art::Cell{'X', 0x70}));
    EXPECT_EQ(canvas.at(0, 1), (art::Cell{'Y', 0x07}));
}

TEST(ViewerColours, HoldSixParametersOnly) {
    // The seventh parameter, 31, is dropped: the foreground stays white.
    const art::Canvas canvas = draw("\x1b[0;0;0;0;0;0;31mX", art::RuleSet::Viewer);
    EXPECT_EQ(canvas.at(0, 0).attr, 0x07);
    EXPECT_EQ(draw("\x1b[0;0;0;0;0;0;31mX").at(0, 0).attr, 0x04);
}

TEST(TerminalColours, AreErasedWithTheirCells) {
    art::Canvas canvas = draw("\x1b[38;5;196mAB\x1b[1;1H\x1b[0mC\x1b[K");
    ASSERT_TRUE(canvas.hasTrueColours());
    EXPECT_EQ(canvas.colourRow(0)[0], art::TrueColours{});
    EXPECT_EQ(canvas.colourRow(0)[1], art::TrueColours{});
    EXPECT_EQ(canvas.at(0, 1).ch, ' ');
}

}  // namespace
