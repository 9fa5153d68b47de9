// unpackBlock against hand-made blocks of all four methods, and the three delivered blocks
// against the art they were packed from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "blocks.h"
#include "test_names.h"
#include "unpack.h"

namespace {

using testsupport::caseName;

using Bytes = std::vector<uint8_t>;

constexpr uint8_t fill = 0xEE;  // what the destination holds before unpacking

struct UnpackCase {
    const char* name;
    Bytes block;
    uint16_t length;
    Bytes expected;  // the whole destination afterwards
};

void PrintTo(const UnpackCase& c, std::ostream* os) {
    *os << c.name;
}

// Destination of exactly `length` bytes, so that a write past it is caught by the sanitizers.
Bytes unpack(const Bytes& block, uint16_t length) {
    Bytes destination(length, fill);
    unpackBlock(block, destination.data(), length);
    return destination;
}

Bytes filled(Bytes front, size_t total) {
    front.resize(total, fill);
    return front;
}

const UnpackCase unpackCases[] = {
    // Method 0, stored.
    {"stored copies length of ten", {0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, {1, 2, 3, 4}},
    {"stored copies all ten",
     {0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     20,
     filled({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 20)},
    {"stored with fewer bytes than N", {0, 10, 0, 1, 2, 3}, 8, filled({1, 2, 3}, 8)},
    {"stored header cut short", {0, 10}, 4, filled({}, 4)},
    // Method 1, pairs.
    {"pairs", {1, 0, 0, 7, 2, 8, 3}, 10, filled({7, 7, 8, 8, 8}, 10)},
    {"pairs cut below length", {1, 0, 0, 7, 2, 8, 3}, 4, {7, 7, 8, fill}},
    {"pairs write nothing once full", {1, 0, 0, 7, 3, 8, 3}, 4, {7, 7, 7, fill}},
    {"at most length pairs", {1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 1}, 3, filled({}, 3)},
    {"pairs with a count of 0", {1, 0, 0, 5, 0, 6, 1}, 4, {6, fill, fill, fill}},
    {"pairs ignore an odd last byte", {1, 0, 0, 7, 1, 9}, 4, {7, fill, fill, fill}},
    // Method 2, nibbles: table 10, 11, ... 25.
    {"nibbles three into five",
     {2, 3, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0x12, 0x34, 0xF0},
     5,
     {11, 12, 13, 14, fill}},
    {"nibbles three into six",
     {2, 3, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0x12, 0x34, 0xF0},
     6,
     {11, 12, 13, 14, 25, 10}},
    {"nibbles three into eight",
     {2, 3, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0x12, 0x34, 0xF0},
     8,
     {11, 12, 13, 14, 25, 10, fill, fill}},
    {"nibbles into one byte",
     {2, 1, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0x12},
     1,
     {fill}},
    {"nibbles with fewer bytes than N",
     {2, 4, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0x12},
     8,
     filled({11, 12}, 8)},
    {"nibbles table cut short", {2, 4, 0, 10, 11, 12}, 8, filled({}, 8)},
    // Method 3, escape runs.
    {"run of four into four writes three", {3, 3, 0, 1, 1, 7, 4}, 4, {7, 7, 7, fill}},
    {"run of zeros, then literals",
     {3, 6, 0, 1, 1, 0, 4, 1, 5, 9},
     768,
     filled({0, 0, 0, 0, 5, 9}, 768)},
    {"count equal to the escape byte",
     {3, 5, 0, 5, 5, 9, 5, 5, 3},
     10,
     filled({9, 9, 9, 9, 9, 3}, 10)},
    {"run with a count of 0", {3, 5, 0, 1, 1, 7, 0, 8, 2}, 5, {8, 8, fill, fill, fill}},
    {"read limit after whole elements", {3, 5, 0, 9, 1, 9, 9, 2, 3}, 5, filled({1, 2}, 5)},
    {"read limit reached by switches alone", {3, 5, 0, 9, 9, 9, 9, 9, 5}, 5, filled({}, 5)},
    {"stream longer than the block", {3, 100, 0, 1, 5, 6}, 10, filled({5, 6}, 10)},
    {"stream shorter than the block", {3, 2, 0, 1, 5, 6, 7}, 10, filled({5, 6}, 10)},
    {"run without its count byte", {3, 3, 0, 1, 4, 1, 9}, 10, filled({4}, 10)},
    {"escape runs header only", {3, 5, 0, 1}, 4, filled({}, 4)},
    // No defined content.
    {"method 4", {4, 3, 0, 1, 2, 3}, 4, filled({}, 4)},
    {"method 255", {255, 3, 0, 1, 2, 3}, 4, filled({}, 4)},
    {"empty block", {}, 4, filled({}, 4)},
};

class UnpackTest : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackTest, ProducesExpectedDestination) {
    const UnpackCase& c = GetParam();
    EXPECT_EQ(unpack(c.block, c.length), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Blocks, UnpackTest, ::testing::ValuesIn(unpackCases),
                         [](const auto& p) { return caseName(p.param.name); });

TEST(UnpackTest, LengthZeroWritesNothingWhateverTheMethod) {
    const Bytes blocks[] = {{0, 4, 0, 1, 2, 3, 4},
                            {1, 0, 0, 1, 2},
                            {2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x12},
                            {3, 2, 0, 9, 1, 2}};
    for (const Bytes& block : blocks) {
        uint8_t guard = fill;
        unpackBlock(block, &guard, 0);
        EXPECT_EQ(guard, fill) << "method " << int(block[0]);
    }
}

// ---- The delivered blocks ----

Bytes readArt(const char* name) {
    std::ifstream in(std::string(INTRO_ART_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct DeliveredCase {
    const char* name;
    std::span<const uint8_t> (*block)();
    const char* art;
    uint16_t length;
};

void PrintTo(const DeliveredCase& c, std::ostream* os) {
    *os << c.name;
}

// The escape byte of a delivered block: the smallest value its output does not contain.
int smallestAbsent(const Bytes& art) {
    std::vector<bool> seen(256, false);
    for (size_t i = 0; i + 1 < art.size(); ++i) seen[art[i]] = true;
    int v = 0;
    while (v < 256 && seen[size_t(v)]) ++v;
    return v;
}

class DeliveredBlockTest : public ::testing::TestWithParam<DeliveredCase> {};

TEST_P(DeliveredBlockTest, ProducesAllButTheLastByteOfItsArt) {
    const DeliveredCase& c = GetParam();
    Bytes art = readArt(c.art);
    ASSERT_EQ(art.size(), c.length);
    std::span<const uint8_t> block = c.block();
    ASSERT_GE(block.size(), 4u);
    EXPECT_EQ(block[0], 3) << "method 3";
    EXPECT_EQ(block[1] | (block[2] << 8), int(block.size()) - 4) << "S is the stream's length";
    EXPECT_EQ(block[3], smallestAbsent(art));

    Bytes destination(c.length, fill);
    unpackBlock(block, destination.data(), c.length);
    EXPECT_TRUE(std::equal(art.begin(), art.end() - 1, destination.begin()));
    EXPECT_EQ(destination.back(), fill) << "the last byte is never written";
    EXPECT_EQ(art.back(), 0) << "so the art's last byte is the 0 the buffer starts as";
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DeliveredBlockTest,
    ::testing::Values(DeliveredCase{"palette", paletteData, "palette.raw", 768},
                      DeliveredCase{"rampSets", rampSetData, "ramps.raw", 1440},
                      DeliveredCase{"picture", pictureData, "picture.raw", 64000}),
    [](const auto& p) { return caseName(p.param.name); });

TEST(DeliveredBlockTest, PaletteBlockIsTheShortestPackingOfThePalette) {
    std::span<const uint8_t> block = paletteData();
    const Bytes head = {0x03, 0x39, 0x00, 0x01, 0x01, 0x00, 0x04,
                        0x01, 0x05, 0x09, 0x00, 0x08, 0x0D, 0x00};
    ASSERT_EQ(block.size(), 61u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), block.begin()));
    EXPECT_EQ(block[59], 0x3F);
    EXPECT_EQ(block[60], 0x02);
}

TEST(DeliveredBlockTest, PaletteHoldsTheListedColours) {
    Bytes palette(768, 0);
    unpackBlock(paletteData(), palette.data(), 768);
    auto colour = [&](int i) {
        return Bytes(palette.begin() + 3 * i, palette.begin() + 3 * i + 3);
    };
    EXPECT_EQ(colour(0), (Bytes{0, 0, 0}));
    EXPECT_EQ(colour(1), (Bytes{0, 5, 9}));
    EXPECT_EQ(colour(5), (Bytes{0, 18, 25}));
    EXPECT_EQ(colour(9), (Bytes{0, 31, 41}));
    for (int i = 10; i <= 245; ++i) EXPECT_EQ(colour(i), (Bytes{0, 0, 0})) << i;
    const uint8_t greys[] = {7, 10, 14, 17, 21, 24, 28, 31, 35};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(colour(246 + i), Bytes(3, greys[i])) << 246 + i;
    EXPECT_EQ(colour(255), (Bytes{63, 63, 0}));
}

TEST(DeliveredBlockTest, PictureUsesTheGridAndLetteringColoursOnly) {
    Bytes picture(64000, 0);
    unpackBlock(pictureData(), picture.data(), 64000);
    std::vector<int> count(256, 0);
    for (uint8_t v : picture) ++count[v];
    for (int colour = 1; colour <= 240; ++colour) EXPECT_GT(count[size_t(colour)], 0) << colour;
    for (int colour = 241; colour <= 246; ++colour) EXPECT_EQ(count[size_t(colour)], 0) << colour;
    EXPECT_EQ(count[255], 0);
    for (int colour = 247; colour <= 254; ++colour) EXPECT_GT(count[size_t(colour)], 0) << colour;
    EXPECT_EQ(pictureData()[3], 0xF1) << "241, the first colour the picture leaves out";
}

TEST(DeliveredBlockTest, RampSetsUseColoursZeroToNine) {
    Bytes sets(1440, 0);
    unpackBlock(rampSetData(), sets.data(), 1440);
    for (uint8_t v : sets) ASSERT_LE(v, 9);
    // Six different letters.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_FALSE(std::equal(sets.begin() + 240 * a, sets.begin() + 240 * (a + 1),
                                    sets.begin() + 240 * b))
                << a + 1 << " and " << b + 1;
}

}  // namespace
