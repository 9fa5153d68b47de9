// readGif on the emulated machine: the block structure, colour tables, extensions, results,
// the pictures shown at each key wait and the keys taken.
#include <gtest/gtest.h>

#include <cstring>

#include "gif_machine.h"
#include "graphics/modes.h"
#include "pc/host/screen.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

using namespace gifrecipe;

namespace {

const Bytes pattern43 = patternPixels(4, 3, 4);

Bytes smallGif(const char* version = "89a") {
    return GifBuilder().header(version, 4, 3, 1).picture(4, 3, 2, pattern43).trailer().bytes();
}

Bytes firstBytes(const Bytes& b, size_t n) {
    return Bytes(b.begin(), b.begin() + long(n));
}

Bytes withCodes(std::initializer_list<int> codes, uint16_t width = 2, uint16_t height = 2) {
    return GifBuilder()
        .header("89a", width, height, 1)
        .image(width, height, 2, subBlocks(CodeWriter(2).put(codes).bytes()))
        .trailer()
        .bytes();
}

Bytes withCodeSize(int minCodeSize) {
    return GifBuilder()
        .header("89a", 4, 3, 1)
        .image(4, 3, minCodeSize, subBlocks(lzwEncode(2, pattern43)))
        .trailer()
        .bytes();
}

Bytes sized(uint16_t width, uint16_t height) {
    return GifBuilder()
        .header("89a", width, height, 1)
        .picture(width, height, 2, patternPixels(width, height, 4))
        .trailer()
        .bytes();
}

Bytes bitmap() {
    Bytes b = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0};
    b.resize(70, 0);
    return b;
}

Bytes extensionsFirst() {
    GifBuilder g;
    g.header("89a", 4, 3, 1);
    g.extension(0xFE, subBlocks(Bytes(300, 'c')));  // comment
    g.extension(0xFF, Bytes{11, 'E', 'X', 'A', 'M', 'P', 'L', 'E', '1', '1', '.', '0'})
        .raw(subBlocks(Bytes(20, 1)));  // application
    g.extension(0x01, Bytes{12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0})
        .raw(subBlocks(Bytes{'h', 'i'}));           // plain text
    g.extension(0xF9, Bytes{4, 0, 10, 0, 0, 0});    // graphic control
    g.extension(0x2A, subBlocks(Bytes(40, 0x2C)));  // unknown label
    return g.picture(4, 3, 2, pattern43).trailer().bytes();
}

Bytes strayZeros() {
    return GifBuilder()
        .header("89a", 4, 3, 1)
        .raw({0, 0})
        .picture(4, 3, 2, pattern43)
        .raw({0})
        .trailer()
        .bytes();
}

Bytes localTableCutShort() {
    Bytes b = GifBuilder().header("89a", 4, 3).picture(4, 3, 2, pattern43, false, 2).bytes();
    return firstBytes(b, 13 + 10 + 5);
}

Bytes twoImagesSecondBad() {
    return GifBuilder()
        .header("89a", 4, 3, 1)
        .picture(4, 3, 2, pattern43)
        .image(2, 2, 2, subBlocks(CodeWriter(2).put({4, 1, 2, 3, 9}).bytes()))
        .trailer()
        .bytes();
}

struct ReadCase {
    const char* name;
    Bytes bytes;
    GifResult result;
    int pictures;  // key waits, each with its picture on the screen
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTest : public GifMachineTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, EndsWithItsResultAfterItsPictures) {
    const ReadCase& c = GetParam();
    boot();
    EXPECT_EQ(readBytes(c.bytes, pictureKeys(c.pictures)), c.result);
    EXPECT_EQ(pictures().size(), size_t(c.pictures));
    EXPECT_EQ(pc::screen::mode(), 0x03);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadTest,
    ::testing::Values(
        ReadCase{"Bitmap", bitmap(), GifBadFile, 0},
        ReadCase{"TwelveBytes", firstBytes(smallGif(), 12), GifBadFile, 0},
        ReadCase{"Empty", {}, GifBadFile, 0},
        ReadCase{"AnyVersionLetters", smallGif("q!z"), GifOk, 1},
        ReadCase{"HeaderAndTrailer", GifBuilder().header("89a", 4, 3, 1).trailer().bytes(), GifOk,
                 0},
        ReadCase{"HeaderWithoutTrailer", GifBuilder().header("87a", 4, 3).bytes(), GifOk, 0},
        ReadCase{"GlobalTableCutShort", firstBytes(smallGif(), 13 + 5), GifBadRead, 0},
        ReadCase{"DescriptorCutShort", firstBytes(smallGif(), 13 + 12 + 6), GifBadRead, 0},
        ReadCase{"LocalTableCutShort", localTableCutShort(), GifBadRead, 0},
        ReadCase{"EndsWhereCodeSizeBelongs", firstBytes(smallGif(), 13 + 12 + 10), GifBadFile, 0},
        ReadCase{"StrayZeroBytes", strayZeros(), GifOk, 1},
        ReadCase{"ExtensionsBeforeTheImage", extensionsFirst(), GifOk, 1},
        ReadCase{"ExtensionCutShort",
                 concat(GifBuilder().header("89a", 4, 3, 1).bytes(), {0x21, 0xFF, 11, 'E'}), GifOk,
                 0},
        ReadCase{"BadFirstCode", withCodes({4, 6, 5}), GifBadFirstCode, 1},
        ReadCase{"BadLzwCode", withCodes({4, 1, 2, 3, 9}), GifBadLzwCode, 1},
        ReadCase{"NoEndCode", withCodes({4, 1, 2, 3, 0}), GifUnexpectedEnd, 1},
        ReadCase{"SecondImageBad", twoImagesSecondBad(), GifBadLzwCode, 2},
        ReadCase{"CodeSizeOne", withCodeSize(1), GifBadSymbolSize, 1},
        ReadCase{"CodeSizeNine", withCodeSize(9), GifBadSymbolSize, 1},
        ReadCase{"TooWide", sized(1281, 2), GifUnsupportedMode, 0},
        ReadCase{"TooHigh", sized(2, 1025), GifUnsupportedMode, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The text screen as it stands, to see that a refused file leaves it alone.
std::vector<uint8_t> textMemory() {
    const uint8_t* p = pc::farPtr(pc::TextSegment, 0);
    return std::vector<uint8_t>(p, p + 4000);
}

TEST_F(GifMachineTest, RefusedImageLeavesTheTextScreenAlone) {
    boot();
    std::memset(pc::farPtr(pc::TextSegment, 0), 0x41, 4000);
    std::vector<uint8_t> before = textMemory();
    for (const Bytes& b : {sized(1281, 1), sized(1, 1025)}) {
        EXPECT_EQ(readBytes(b, {}), GifUnsupportedMode);
        EXPECT_EQ(pc::screen::mode(), 0x03);
        EXPECT_EQ(textMemory(), before);
    }
}

TEST_F(GifMachineTest, PictureIsShownInTheTopLeftCornerUntilAKey) {
    boot();
    ASSERT_EQ(readBytes(smallGif(), pictureKeys(1)), GifOk);
    auto shown = pictures();
    ASSERT_EQ(shown.size(), 1u);
    const testsupport::Snapshot& s = shown[0];
    EXPECT_EQ(s.mode, 0x13);
    ASSERT_EQ(s.width, 320);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t index = x < 4 && y < 3 ? pattern43[size_t(y * 4 + x)] : 0;
            EXPECT_EQ(s.at(x, y), s.colourOf(index)) << x << "," << y;
        }
}

TEST_F(GifMachineTest, MissingEndCodeShowsTheWholePictureBeforeItsResult) {
    boot();
    Bytes pixels = patternPixels(6, 5, 4);
    Bytes data = subBlocks(lzwEncode(2, pixels, EncodeOptions{true, false, true}));
    Bytes file = GifBuilder().header("89a", 6, 5, 1).image(6, 5, 2, data).trailer().bytes();
    ASSERT_EQ(readBytes(file, pictureKeys(1)), GifUnexpectedEnd);
    auto shown = pictures();
    ASSERT_EQ(shown.size(), 1u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(shown[0].at(x, y), shown[0].colourOf(pixels[size_t(y * 6 + x)]));
}

TEST_F(GifMachineTest, BadSymbolSizeComesAfterAnEmptyScreen) {
    boot();
    ASSERT_EQ(readBytes(withCodeSize(9), pictureKeys(1)), GifBadSymbolSize);
    auto shown = pictures();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mode, 0x13);
    for (const testsupport::Rgb& p : shown[0].pixels) ASSERT_EQ(p, shown[0].colourOf(0));
}

TEST_F(GifMachineTest, InterlacedRowsLandInTheirPlaces) {
    boot();
    Bytes rowsInFileOrder = {1, 1, 1, 3, 3, 3, 2, 2, 2};  // rows 0, 2 and 1
    Bytes file = GifBuilder()
                     .header("89a", 3, 3, 1)
                     .image(3, 3, 2, subBlocks(lzwEncode(2, rowsInFileOrder)), true)
                     .trailer()
                     .bytes();
    ASSERT_EQ(readBytes(file, pictureKeys(1)), GifOk);
    auto shown = pictures();
    ASSERT_EQ(shown.size(), 1u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(shown[0].at(x, y), shown[0].colourOf(uint8_t(y + 1))) << x << "," << y;
}

TEST_F(GifMachineTest, TwoEntryGlobalTableReplacesOnlyEntriesZeroAndOne) {
    boot();
    std::memset(paletteBuffer, 0x55, sizeof paletteBuffer);
    Bytes file = GifBuilder().header("89a", 2, 1, 0).picture(2, 1, 2, {0, 1}).trailer().bytes();
    ASSERT_EQ(readBytes(file, pictureKeys(1)), GifOk);
    Bytes table = colourTable(0);
    EXPECT_EQ(Bytes(paletteBuffer, paletteBuffer + 6), table);
    EXPECT_EQ(Bytes(paletteBuffer + 6, paletteBuffer + 768), Bytes(762, 0x55));
    auto shown = pictures();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].dac[1], (testsupport::Rgb{uint8_t(table[3] >> 2), uint8_t(table[4] >> 2),
                                                 uint8_t(table[5] >> 2)}));
    EXPECT_EQ(shown[0].dac[2], (testsupport::Rgb{0x15, 0x15, 0x15}));
}

TEST_F(GifMachineTest, LocalTableStaysForLaterImages) {
    boot();
    Bytes file = GifBuilder()
                     .header("89a", 4, 3)
                     .picture(4, 3, 2, pattern43, false, 1)
                     .picture(4, 3, 2, pattern43)
                     .trailer()
                     .bytes();
    ASSERT_EQ(readBytes(file, pictureKeys(2)), GifOk);
    Bytes table = colourTable(1);
    EXPECT_EQ(Bytes(paletteBuffer, paletteBuffer + 12), table);
    auto shown = pictures();
    ASSERT_EQ(shown.size(), 2u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shown[1].dac[size_t(i)],
                  (testsupport::Rgb{uint8_t(table[size_t(i * 3)] >> 2),
                                    uint8_t(table[size_t(i * 3 + 1)] >> 2),
                                    uint8_t(table[size_t(i * 3 + 2)] >> 2)}));
}

TEST_F(GifMachineTest, EachImageGetsTheSmallestModeThatHoldsIt) {
    boot();
    Bytes file = GifBuilder()
                     .header("89a", 400, 300, 1)
                     .picture(320, 200, 2, patternPixels(320, 200, 4))
                     .picture(400, 300, 2, patternPixels(400, 300, 4))
                     .picture(2, 2, 2, patternPixels(2, 2, 4))
                     .trailer()
                     .bytes();
    ASSERT_EQ(readBytes(file, pictureKeys(3)), GifOk);
    auto shown = pictures();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].mode, 0x13);
    EXPECT_EQ(shown[1].mode, 0x101);
    EXPECT_EQ(shown[2].mode, 0x13);
}

// An image of these pixels with a local table of two colours of its own.
Bytes withOwnColours(uint16_t width, uint16_t height, const Bytes& pixels) {
    Bytes out = {0x2C,
                 0,
                 0,
                 0,
                 0,
                 uint8_t(width),
                 uint8_t(width >> 8),
                 uint8_t(height),
                 uint8_t(height >> 8),
                 0x80};
    for (uint8_t b : {0x10, 0x20, 0x30, 0xFC, 0x80, 0x04}) out.push_back(b);
    out.push_back(2);
    return concat(out, subBlocks(lzwEncode(2, pixels)));
}

// An image in the mode of the one before keeps the mode: it must show exactly what it shows
// alone after a mode set, with nothing of the larger image before it and its own colours. The
// image before may have drawn every row, or (interlaced, its pixels ending after the first
// pass) every eighth.
TEST_F(GifMachineTest, ImageInTheModeOfTheOneBeforeShowsAsIfAlone) {
    struct Sizes {
        uint16_t firstWidth, firstHeight, width, height, mode;
        bool firstPassOnly;
    };
    for (const Sizes& c :
         {Sizes{300, 150, 5, 3, 0x13, false}, Sizes{600, 400, 330, 201, 0x101, false},
          Sizes{300, 150, 5, 3, 0x13, true}, Sizes{600, 400, 330, 201, 0x101, true}}) {
        const Bytes second = withOwnColours(c.width, c.height, patternPixels(c.width, c.height, 2));
        boot();
        const size_t firstRows = c.firstPassOnly ? (c.firstHeight + 7u) / 8u : c.firstHeight;
        Bytes both = GifBuilder()
                         .header("89a", c.firstWidth, c.firstHeight, 1)
                         .picture(c.firstWidth, c.firstHeight, 2,
                                  Bytes(size_t(c.firstWidth) * firstRows, 3), c.firstPassOnly)
                         .raw(second)
                         .trailer()
                         .bytes();
        ASSERT_EQ(readBytes(both, pictureKeys(2)), GifOk);
        const auto shown = pictures();
        ASSERT_EQ(shown.size(), 2u);
        boot();
        Bytes alone =
            GifBuilder().header("89a", c.width, c.height, 1).raw(second).trailer().bytes();
        ASSERT_EQ(readBytes(alone, "idle; snap alone; key Enter"), GifOk);
        const testsupport::Snapshot expected = snap("alone");
        ASSERT_TRUE(expected.found);
        EXPECT_EQ(shown[1].mode, c.mode);
        EXPECT_EQ(shown[1].mode, expected.mode);
        EXPECT_EQ(shown[1].dac, expected.dac) << "mode " << c.mode;
        EXPECT_NE(shown[1].dac, shown[0].dac);
        EXPECT_TRUE(shown[1].pixels == expected.pixels) << "mode " << c.mode;
        EXPECT_EQ(pc::screen::mode(), 0x03);
    }
}

TEST_F(GifMachineTest, ExtendedKeyCountsAsOneKey) {
    // An arrow key is 0 and its scan code: the first picture takes both, so the second one
    // still waits for a key of its own.
    boot();
    Bytes file = GifBuilder()
                     .header("89a", 4, 3, 1)
                     .picture(4, 3, 2, pattern43)
                     .picture(4, 3, 2, pattern43)
                     .trailer()
                     .bytes();
    ASSERT_EQ(readBytes(file, "idle; key Up; idle; snap second; key Enter"), GifOk);
    EXPECT_TRUE(snap("second").found);
    pc::Regs r;
    r.ax = 0x0B00;
    pc::int86(0x21, r);
    EXPECT_EQ(r.al(), 0) << "a key was left over";
}

}  // namespace
