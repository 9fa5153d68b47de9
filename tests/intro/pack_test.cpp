// The build's packer: what it packs, unpackBlock gives back; its escape byte and the end of
// its stream follow the rules the delivered blocks obey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "escape_pack.h"
#include "test_names.h"
#include "unpack.h"

namespace {

using testsupport::caseName;

using Bytes = std::vector<uint8_t>;

struct PackCase {
    const char* name;
    Bytes data;
    uint8_t escape;
};

void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes repeat(std::initializer_list<std::pair<uint8_t, size_t>> runs) {
    Bytes out;
    for (auto [value, count] : runs) out.insert(out.end(), count, value);
    return out;
}

// Every value but 7 once, then a 0 to end on.
Bytes allButSeven() {
    Bytes out;
    for (int v = 255; v >= 0; --v)
        if (v != 7) out.push_back(uint8_t(v));
    out.push_back(0);
    return out;
}

// Short runs mixed with literals: both modes and many switches.
Bytes mixed() {
    Bytes out;
    for (int i = 0; i < 400; ++i) {
        out.push_back(uint8_t(i % 5 + 1));
        if (i % 7 == 0) out.insert(out.end(), size_t(i % 9), uint8_t(200));
    }
    out.push_back(0);
    return out;
}

const PackCase packCases[] = {
    {"zeros", Bytes(768, 0), 1},
    {"one byte", {0}, 0},
    {"two bytes", {5, 0}, 0},
    {"run longer than a count", repeat({{4, 700}, {0, 1}}), 0},
    {"run ending on the last byte", repeat({{4, 10}, {9, 6}}), 0},
    {"literals only", {3, 1, 4, 1, 5, 9, 2, 6, 0}, 0},
    {"every value but one", allButSeven(), 7},
    {"mixed runs and literals", mixed(), 0},
};

class PackTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackTest, RoundTripsAndPicksTheSmallestFreeEscape) {
    const PackCase& c = GetParam();
    Bytes block = packEscapeRuns(c.data);
    ASSERT_GE(block.size(), 4u);
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(size_t(block[1] | (block[2] << 8)), block.size() - 4);
    EXPECT_EQ(block[3], c.escape);

    // The destination starts as the data's last byte, which the decoder leaves alone.
    Bytes destination(c.data.size(), c.data.back());
    unpackBlock(block, destination.data(), uint16_t(c.data.size()));
    EXPECT_EQ(destination, c.data);
}

TEST_P(PackTest, StreamEndsAtTheElementThatCompletesTheOutput) {
    const PackCase& c = GetParam();
    Bytes block = packEscapeRuns(c.data);
    if (c.data.size() < 2) {
        EXPECT_EQ(block.size(), 4u) << "nothing to produce: an empty stream";
        return;
    }
    // Without its last byte the stream falls short of size - 1 bytes. The bytes written are
    // those where two destinations of different content agree afterwards.
    Bytes cut(block.begin(), block.end() - 1);
    Bytes zeros(c.data.size(), 0x00), ones(c.data.size(), 0xFF);
    unpackBlock(cut, zeros.data(), uint16_t(c.data.size()));
    unpackBlock(cut, ones.data(), uint16_t(c.data.size()));
    size_t written = 0;
    while (written < zeros.size() && zeros[written] == ones[written]) ++written;
    EXPECT_LT(written, c.data.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Data, PackTest, ::testing::ValuesIn(packCases),
                         [](const auto& p) { return caseName(p.param.name); });

TEST(PackTest, RefusesDataWithoutAFreeEscapeByte) {
    Bytes data;
    for (int v = 0; v < 256; ++v) data.push_back(uint8_t(v));
    data.push_back(0);
    EXPECT_THROW(packEscapeRuns(data), PackError);
}

}  // namespace
