// The LZW decoder over image data in memory, its rows caught as they are finished.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gif_recipes.h"
#include "graphics/gif.h"

using namespace gifrecipe;

namespace {

struct Row {
    uint16_t y;
    Bytes pixels;
};

std::vector<Row> rows;
uint16_t rowWidth = 0;

void catchRow(const uint8_t* row, uint16_t y) {
    uint16_t n = rowWidth < 1280 ? rowWidth : 1280;
    rows.push_back(Row{y, Bytes(row, row + n)});
}

class DecoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rows.clear();
        gifRowSink = catchRow;
    }
    void TearDown() override {
        gifRowSink = putPictureRow;
        sourceFromBytes(gifSource, nullptr, 0);
    }

    GifResult decode(uint16_t width, uint16_t height, int minCodeSize, const Bytes& data,
                     bool interlaced = false) {
        imageInfo = ImageInfo{width, height, uint8_t(interlaced ? 0x40 : 0)};
        rowWidth = width;
        data_ = data;
        sourceFromBytes(gifSource, data_.data(), data_.size());
        return decodeImage(uint16_t(minCodeSize));
    }

    size_t bytesRead() const { return size_t(gifSource.at - data_.data()); }

    // The picture the rows make, later rows over earlier ones.
    Bytes picture(uint16_t width, uint16_t height) const {
        Bytes out(size_t(width) * height, 0xEE);
        for (const Row& r : rows)
            if (r.y < height)
                std::copy(r.pixels.begin(), r.pixels.end(), out.begin() + long(r.y) * width);
        return out;
    }

    std::vector<uint16_t> rowOrder() const {
        std::vector<uint16_t> order;
        for (const Row& r : rows) order.push_back(r.y);
        return order;
    }

    Bytes data_;
};

struct RoundTrip {
    const char* name;
    uint16_t width;
    uint16_t height;
    int minCodeSize;
    int colours;
    int blockSize;
    EncodeOptions options;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class RoundTripTest : public DecoderTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTest, GivesBackTheEncodedPixels) {
    const RoundTrip& c = GetParam();
    Bytes pixels = patternPixels(c.width, c.height, c.colours);
    Bytes data = subBlocks(lzwEncode(c.minCodeSize, pixels, c.options), c.blockSize);
    ASSERT_EQ(decode(c.width, c.height, c.minCodeSize, data), GifOk);
    ASSERT_EQ(rows.size(), c.height);
    for (uint16_t y = 0; y < c.height; ++y) EXPECT_EQ(rows[y].y, y);
    EXPECT_EQ(picture(c.width, c.height), pixels);
}

// The pattern repeats with period `colours` along a row, so long strings and code sizes up to
// 12 come up; one-byte sub-blocks make codes span two and three sub-blocks.
INSTANTIATE_TEST_SUITE_P(
    Pictures, RoundTripTest,
    ::testing::Values(RoundTrip{"TwoColours", 37, 11, 2, 2, 255, {}},
                      RoundTrip{"FourColours", 64, 64, 2, 4, 255, {}},
                      RoundTrip{"SixteenColoursOneByteBlocks", 100, 100, 4, 16, 1, {}},
                      RoundTrip{"ByteColoursTwoByteBlocks", 320, 200, 8, 256, 2, {}},
                      RoundTrip{"NoLeadingClear", 50, 20, 3, 7, 255, {false, true, true}},
                      RoundTrip{
                          "FullTableKeptWithoutClear", 640, 300, 8, 251, 255, {true, true, false}},
                      RoundTrip{"WidestRow", 1280, 40, 7, 113, 255, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DecoderTest, FullTableKeepsTwelveBitCodesUntilAClear) {
    // Fill the table with codes of single pixels (each but the first adds an entry), go on
    // with 12-bit codes that add nothing, then clear and start again at three bits.
    CodeWriter w(2);
    w.clear();
    Bytes expected;
    while (w.nextCode() < 4096) {
        w.put(int(expected.size() % 4));
        expected.push_back(uint8_t(expected.size() % 4));
    }
    ASSERT_EQ(w.codeSize(), 12);
    w.put({3, 2, 1});
    w.clear();
    ASSERT_EQ(w.codeSize(), 3);
    w.put({0, 1, 6}).end();  // code 6 is "0 1" again after the clear
    for (int p : {3, 2, 1, 0, 1, 0, 1}) expected.push_back(uint8_t(p));

    const uint16_t height = uint16_t(expected.size());
    ASSERT_EQ(decode(1, height, 2, subBlocks(w.bytes())), GifOk);
    ASSERT_EQ(rows.size(), height);
    EXPECT_EQ(picture(1, height), expected);
}

TEST_F(DecoderTest, CodeEqualToTheNextFreeCodeRepeatsThePreviousStringAndItsFirstPixel) {
    // Code 6 is "2 1"; code 8 arrives while it is the next free code: "2 1" and then "2".
    Bytes data = subBlocks(CodeWriter(2).clear().put({2, 1, 6, 8}).end().bytes());
    ASSERT_EQ(decode(7, 1, 2, data), GifOk);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pixels, (Bytes{2, 1, 2, 1, 2, 1, 2}));
}

TEST_F(DecoderTest, LongestCodeChainFitsThePixelStack) {
    // Every code from 6 to 4095 arrives as the next free code: code c is c - 4 zeros, so the
    // last strings are 4091 pixels long, the most the table can chain.
    CodeWriter w(2);
    w.clear().put(0);
    uint64_t pixels = 1;
    for (int c = 6; c < 4096; ++c) {
        w.put(c);
        pixels += uint64_t(c - 4);
    }
    w.put(4095).end();
    pixels += 4091;
    ASSERT_EQ(decode(1000, 60000, 2, subBlocks(w.bytes())), GifOk);
    EXPECT_EQ(rows.size(), pixels / 1000);
    for (const Row& r : rows) ASSERT_EQ(r.pixels, Bytes(1000, 0));
}

struct Fault {
    const char* name;
    Bytes data;  // for a 2x2 image of minimum code size 2
    GifResult result;
    size_t rowsDrawn;
};

void PrintTo(const Fault& c, std::ostream* os) {
    *os << c.name;
}

class FaultTest : public DecoderTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultTest, StopsWithItsResultKeepingTheRowsBefore) {
    const Fault& c = GetParam();
    EXPECT_EQ(decode(2, 2, 2, c.data), c.result);
    EXPECT_EQ(rows.size(), c.rowsDrawn);
}

Bytes codes(std::initializer_list<int> list) {
    return CodeWriter(2).put(list).bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Data, FaultTest,
    ::testing::Values(
        Fault{"Complete", subBlocks(codes({4, 1, 2, 3, 0, 5})), GifOk, 2},
        Fault{"EndCodeAlone", subBlocks(codes({5})), GifOk, 0},
        Fault{"FirstCodeIsNextFree", subBlocks(codes({4, 6, 5})), GifBadFirstCode, 0},
        Fault{"FirstCodeIsNextFreeWithoutClear", subBlocks(codes({6, 5})), GifBadFirstCode, 0},
        Fault{"CodeAboveNextFree", subBlocks(codes({4, 1, 2, 3, 0, 1, 11})), GifBadLzwCode, 2},
        Fault{"CodeAboveNextFreeMidRow", subBlocks(codes({4, 1, 2, 3, 9})), GifBadLzwCode, 1},
        Fault{"NoEndCode", subBlocks(codes({4, 1, 2, 3, 0})), GifUnexpectedEnd, 2},
        Fault{"NoData", {}, GifUnexpectedEnd, 0}, Fault{"OnlyTerminator", {0}, GifUnexpectedEnd, 0},
        // A sub-block that is shorter than its size byte says is not used at all.
        Fault{"SubBlockShorterThanItsSize",
              Bytes{3, codes({4, 1, 2, 3, 0, 5})[0], codes({4, 1, 2, 3, 0, 5})[1]},
              GifUnexpectedEnd, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DecoderTest, MinimumCodeSizeOutsideTwoToEightIsRefusedBeforeAnyRead) {
    for (int s : {0, 1, 9, 12, 255}) {
        SCOPED_TRACE(s);
        Bytes data = subBlocks(lzwEncode(2, {1, 2, 3, 0}));
        EXPECT_EQ(decode(2, 2, s, data), GifBadSymbolSize);
        EXPECT_EQ(bytesRead(), 0u);
        EXPECT_TRUE(rows.empty());
    }
}

TEST_F(DecoderTest, ReadsNoFurtherThanTheSubBlockWithTheEndCode) {
    Bytes data = subBlocks(lzwEncode(2, {1, 2, 3, 0}));
    data.insert(data.begin() + long(data.size()) - 1, {2, 0xAA, 0xBB});  // a sub-block after it
    ASSERT_EQ(decode(2, 2, 2, data), GifOk);
    EXPECT_EQ(bytesRead(), data.size() - 4);
}

struct Interlace {
    uint16_t height;
    std::vector<uint16_t> order;
};

void PrintTo(const Interlace& c, std::ostream* os) {
    *os << "height " << c.height;
}

class InterlaceTest : public DecoderTest, public ::testing::WithParamInterface<Interlace> {};

TEST_P(InterlaceTest, RowsComePassByPass) {
    const Interlace& c = GetParam();
    Bytes pixels = patternPixels(3, c.height, 4);
    ASSERT_EQ(decode(3, c.height, 2, subBlocks(lzwEncode(2, pixels)), true), GifOk);
    EXPECT_EQ(rowOrder(), c.order);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, InterlaceTest,
    ::testing::Values(Interlace{1, {0}}, Interlace{2, {0, 1}}, Interlace{3, {0, 2, 1}},
                      Interlace{5, {0, 4, 2, 1, 3}},
                      Interlace{12, {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9, 11}},
                      Interlace{17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}}));

TEST_F(DecoderTest, InterlacedSurplusRowsAllGoToRowZero) {
    Bytes pixels = patternPixels(2, 3 + 4, 4);
    ASSERT_EQ(decode(2, 3, 2, subBlocks(lzwEncode(2, pixels)), true), GifOk);
    EXPECT_EQ(rowOrder(), (std::vector<uint16_t>{0, 2, 1, 0, 0, 0, 0}));
}

TEST_F(DecoderTest, SurplusRowsCountOnWithoutWrappingOntoThePicture) {
    // A one-pixel image whose data holds 70000 rows: none of the surplus comes back as row 0.
    Bytes pixels(70000, 3);
    ASSERT_EQ(decode(1, 1, 2, subBlocks(lzwEncode(2, pixels))), GifOk);
    ASSERT_EQ(rows.size(), 70000u);
    std::map<uint16_t, int> seen;
    for (const Row& r : rows) ++seen[r.y];
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(rows.back().y, 0xFFFF);
}

TEST_F(DecoderTest, ZeroWidthImageWithPixelDataDrawsNothing) {
    Bytes pixels(5000, 1);
    EXPECT_EQ(decode(0, 4, 2, subBlocks(lzwEncode(2, pixels))), GifOk);
    EXPECT_TRUE(rows.empty());
}

TEST_F(DecoderTest, RowWiderThanTheBufferIsCutAtItsEnd) {
    Bytes pixels = patternPixels(2000, 3, 200);
    ASSERT_EQ(decode(2000, 3, 8, subBlocks(lzwEncode(8, pixels))), GifOk);
    ASSERT_EQ(rows.size(), 3u);
    for (uint16_t y = 0; y < 3; ++y)
        EXPECT_EQ(rows[y].pixels,
                  Bytes(pixels.begin() + y * 2000, pixels.begin() + y * 2000 + 1280));
}

TEST_F(DecoderTest, IncompleteLastRowIsNotDrawn) {
    Bytes pixels = patternPixels(4, 3, 4);
    pixels.resize(10);
    EXPECT_EQ(decode(4, 3, 2, subBlocks(lzwEncode(2, pixels))), GifOk);
    EXPECT_EQ(rowOrder(), (std::vector<uint16_t>{0, 1}));
}

}  // namespace
