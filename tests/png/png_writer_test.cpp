// The PNG writer, read back through libspng: indexed pictures at each bit depth, truecolour,
// animated PNGs, frames compressed whole and streamed, and the pictures it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "png/writer.h"
#include "png_decode.h"

namespace {

using exporttest::chunksOf;
using exporttest::decodePng;

png::ByteSink into(std::string& out) {
    return [&out](const uint8_t* d, size_t n) {
        out.append(reinterpret_cast<const char*>(d), n);
        return true;
    };
}

std::vector<png::Rgb> palette(size_t n) {
    std::vector<png::Rgb> p;
    for (size_t i = 0; i < n; ++i) p.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    return p;
}

uint32_t packed(png::Rgb c) {
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// A palette index that looks random: data no compressor can shorten much.
uint8_t noise(uint32_t frame, uint32_t x, uint32_t y) {
    uint32_t v = (x * 2654435761u) ^ (y * 40503u) ^ (frame * 97u);
    v ^= v >> 13;
    return uint8_t(v * 0x5bd1e995u >> 24);
}

// An animation of two frames of 256 colours.
png::Picture twoFrames(uint32_t width, uint32_t height) {
    png::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.frames = 2;
    picture.palette = palette(256);
    return picture;
}

// Every pixel of each frame of `out` reads back as index(frame, x, y) picks it.
template <typename Index>
void expectFrames(const std::string& out, const png::Picture& picture, const Index& index,
                  const std::string& what) {
    for (uint32_t frame = 0; frame < picture.frames; ++frame) {
        const exporttest::Decoded d = exporttest::decodeFrame(out, int(frame));
        ASSERT_EQ(d.error, "") << what;
        for (uint32_t y = 0; y < picture.height; ++y)
            for (uint32_t x = 0; x < picture.width; ++x)
                ASSERT_EQ(d.pixel(x, y), packed(picture.palette[index(frame, x, y)]))
                    << what << ", frame " << frame << " at " << x << "," << y;
    }
}

struct DepthCase {
    size_t colours;
    int depth;
};

class IndexedDepth : public testing::TestWithParam<DepthCase> {};

// Widths that end inside a byte and pass the eight pixels packed at a time; frames held whole
// and streamed.
TEST_P(IndexedDepth, RowsComeBackAtTheSmallestDepth) {
    const DepthCase c = GetParam();
    for (size_t limit : {png::WholeFrameLimit, size_t(0)})
        for (uint32_t width : {1u, 7u, 37u}) {
            png::Picture picture;
            picture.width = width;
            picture.height = 5;
            picture.palette = palette(c.colours);
            auto index = [&](uint32_t x, uint32_t y) { return uint8_t((x * 3 + y) % c.colours); };
            std::string out;
            std::string error;
            ASSERT_TRUE(png::writePng(
                picture,
                [&](uint32_t, uint32_t y, uint8_t* row) {
                    for (uint32_t x = 0; x < width; ++x) row[x] = index(x, y);
                },
                into(out), error, limit))
                << error;
            const exporttest::Decoded d = decodePng(out);
            ASSERT_EQ(d.error, "");
            EXPECT_EQ(d.bitDepth, c.depth);
            EXPECT_EQ(d.colourType, SPNG_COLOR_TYPE_INDEXED);
            EXPECT_EQ(d.paletteSize, c.colours);
            for (uint32_t y = 0; y < 5; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    ASSERT_EQ(d.pixel(x, y), packed(picture.palette[index(x, y)]))
                        << "width " << width << " at " << x << "," << y << ", limit " << limit;
        }
}

INSTANTIATE_TEST_SUITE_P(Palettes, IndexedDepth,
                         testing::Values(DepthCase{1, 1}, DepthCase{2, 1}, DepthCase{3, 2},
                                         DepthCase{4, 2}, DepthCase{5, 4}, DepthCase{16, 4},
                                         DepthCase{17, 8}, DepthCase{256, 8}));

TEST(PngWriter, TruecolourWithoutAPalette) {
    png::Picture picture;
    picture.width = 3;
    picture.height = 2;
    std::string out, error;
    ASSERT_TRUE(png::writePng(
        picture,
        [](uint32_t, uint32_t y, uint8_t* row) {
            for (int i = 0; i < 9; ++i) row[i] = uint8_t(i * 20 + y);
        },
        into(out), error));
    const exporttest::Decoded d = decodePng(out);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.colourType, SPNG_COLOR_TYPE_TRUECOLOR);
    EXPECT_EQ(d.pixel(1, 1), uint32_t(61) << 16 | uint32_t(81) << 8 | 101);
}

TEST(PngWriter, AnimationFramesAreNumberedAndReadBack) {
    png::Picture picture;
    picture.width = 4;
    picture.height = 3;
    picture.palette = palette(2);
    picture.frames = 2;
    picture.delayNumerator = 8000;
    picture.delayDenominator = 35043;
    std::string out, error;
    ASSERT_TRUE(png::writePng(
        picture,
        [](uint32_t frame, uint32_t, uint8_t* row) {
            for (int x = 0; x < 4; ++x) row[x] = uint8_t(frame == 0 ? x & 1 : 1);
        },
        into(out), error));

    std::vector<std::string> types;
    std::vector<uint32_t> sequence;
    for (const exporttest::Chunk& c : chunksOf(out)) {
        if (types.empty() || types.back() != c.type) types.push_back(c.type);
        if (c.type == "acTL") {
            EXPECT_EQ(exporttest::be32(c.body, 0), 2u);  // frames
            EXPECT_EQ(exporttest::be32(c.body, 4), 0u);  // plays for ever
        }
        if (c.type == "fcTL") {
            EXPECT_EQ(exporttest::be32(c.body, 4), 4u);
            EXPECT_EQ(exporttest::be32(c.body, 8), 3u);
            EXPECT_EQ(uint8_t(c.body[20]) << 8 | uint8_t(c.body[21]), 8000);
            EXPECT_EQ(uint8_t(c.body[22]) << 8 | uint8_t(c.body[23]), 35043);
        }
        if (c.type == "fcTL" || c.type == "fdAT") sequence.push_back(exporttest::be32(c.body, 0));
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "acTL", "fcTL", "IDAT", "fcTL",
                                               "fdAT", "IEND"}));
    for (size_t i = 0; i < sequence.size(); ++i) EXPECT_EQ(sequence[i], i);

    // The still picture is the first frame; each frame reads as written.
    const exporttest::Decoded still = decodePng(out);
    ASSERT_EQ(still.error, "");
    const exporttest::Decoded second = exporttest::decodeFrame(out, 1);
    ASSERT_EQ(second.error, "");
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(still.pixel(x, 2), packed(picture.palette[x & 1]));
        EXPECT_EQ(second.pixel(x, 2), packed(picture.palette[1]));
    }
}

// A streamed frame of noise spans several image data chunks; each frame still reads back whole
// and the frame data chunks stay numbered in order.
TEST(PngWriter, StreamedFramesSpanSeveralChunks) {
    const png::Picture picture = twoFrames(300, 300);
    const png::RowSource rows = [&](uint32_t frame, uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < picture.width; ++x) row[x] = noise(frame, x, y);
    };
    std::string out, error;
    ASSERT_TRUE(png::writePng(picture, rows, into(out), error, 0)) << error;
    size_t imageChunks = 0, frameChunks = 0;
    uint32_t expected = 0;
    for (const exporttest::Chunk& c : chunksOf(out)) {
        imageChunks += c.type == "IDAT";
        frameChunks += c.type == "fdAT";
        if (c.type == "fcTL" || c.type == "fdAT") {
            EXPECT_EQ(exporttest::be32(c.body, 0), expected++);
        }
    }
    EXPECT_GT(imageChunks, 1u);
    EXPECT_GT(frameChunks, 1u);
    expectFrames(out, picture, noise, "streamed");
}

// A frame of a megabyte or more with threads to spare goes in bands, each drawn from a row
// source of its own and primed with the rows before it; every frame reads back whole, the
// threads lent come back, and with too few lent the frame is compressed as without any.
TEST(PngWriter, LargeFramesGoInBandsOnTheThreadsLent) {
    const png::Picture picture = twoFrames(1200, 1000);
    // Runs of one colour and stretches of noise, the rows repeating every 37: matches that
    // reach back across a band's first row.
    auto index = [](uint32_t frame, uint32_t x, uint32_t y) {
        const uint32_t r = y % 37;
        return (x / 64 + r) % 3 == 0 ? uint8_t(r + frame) : noise(frame, x, r);
    };
    const png::RowSource rows = [&](uint32_t frame, uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < picture.width; ++x) row[x] = index(frame, x, y);
    };
    auto write = [&](unsigned lend, unsigned& lent, int& sources) {
        png::Spread spread;
        spread.takeThreads = [&, lend](unsigned most) {
            lent += std::min(lend, most);
            return std::min(lend, most);
        };
        spread.giveThreads = [&](unsigned n) { lent -= n; };
        spread.rowSource = [&] {
            ++sources;
            return rows;
        };
        std::string out, error;
        EXPECT_TRUE(png::writePng(picture, rows, into(out), error, png::WholeFrameLimit, spread))
            << error;
        return out;
    };
    std::string alone, error;
    ASSERT_TRUE(png::writePng(picture, rows, into(alone), error)) << error;
    for (unsigned lend : {2u, 3u, 7u}) {
        unsigned lent = 0;
        int sources = 0;
        const std::string out = write(lend, lent, sources);
        EXPECT_EQ(lent, 0u) << lend << " lent";
        if (lend < 3) {
            EXPECT_EQ(sources, 0);
            EXPECT_EQ(out, alone);
            continue;
        }
        EXPECT_GE(sources, 2 * 4) << "four bands a frame at least";
        expectFrames(out, picture, index, std::to_string(lend) + " lent");
    }
}

TEST(PngWriter, RefusesPicturesPngCannotHold) {
    std::string out, error;
    const png::RowSource rows = [](uint32_t, uint32_t, uint8_t*) {};
    png::Picture empty;
    EXPECT_FALSE(png::writePng(empty, rows, into(out), error));
    EXPECT_NE(error.find("0x0"), std::string::npos);
    png::Picture tall;
    tall.width = 1;
    tall.height = png::MaxDimension + 1u;
    EXPECT_FALSE(png::writePng(tall, rows, into(out), error));
    EXPECT_NE(error.find("beyond what PNG can hold"), std::string::npos);
    EXPECT_TRUE(out.empty());
}

TEST(PngWriter, ARefusingSinkEndsTheWriteWithoutAReasonOfItsOwn) {
    png::Picture picture;
    picture.width = 8;
    picture.height = 8;
    picture.palette = palette(2);
    for (size_t limit : {png::WholeFrameLimit, size_t(0)})
        for (uint32_t frames : {1u, 2u}) {
            picture.frames = frames;
            // Refused at the first byte, and at the first byte of the image data.
            for (size_t accepted : {size_t(0), size_t(60)}) {
                std::string error = "unchanged";
                size_t taken = 0;
                EXPECT_FALSE(png::writePng(
                    picture, [](uint32_t, uint32_t, uint8_t* row) { std::fill(row, row + 8, 0); },
                    [&](const uint8_t*, size_t n) { return (taken += n) <= accepted; }, error,
                    limit));
                EXPECT_EQ(error, "") << frames << " frames, refused after " << accepted;
            }
        }
}

}  // namespace
