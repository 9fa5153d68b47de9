// Pieces played into animated pictures, read back frame by frame: the frame shown at a chosen
// virtual time is the still picture of the bytes that arrived by then, the delays add up to
// the time played, frames that change nothing are merged, each frame covers only what changed,
// the GIF read back through giflib shows the same, the frame cap and the screen's size.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "format_recipes.h"
#include "options.h"
#include "png_decode.h"
#include "render.h"

namespace {

using exporter::DrawOptions;
using exporttest::be32;
using exporttest::chunksOf;

constexpr double FrameSeconds = 0.014268123;  // a VGA frame, 70.086 Hz

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string exported(const std::string& art, const DrawOptions& options) {
    std::string out, error;
    std::vector<std::string> warnings;
    const png::ByteSink sink = [&out](const uint8_t* d, size_t n) {
        out.append(reinterpret_cast<const char*>(d), n);
        return true;
    };
    EXPECT_TRUE(exporter::exportArt(bytesOf(art), "ART.ANS", options, sink, warnings, error))
        << error;
    return out;
}

DrawOptions played(uint32_t rate, bool gif = false) {
    DrawOptions o;
    o.playRate = rate;
    if (gif) o.format = exporter::OutputFormat::Gif;
    return o;
}

// A frame of an animation as stored: where it lies, how long it shows, its pixels as colours.
struct Frame {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    double seconds = 0;
    std::vector<uint32_t> rgb;
};

struct Animation {
    uint32_t width = 0, height = 0;
    std::vector<Frame> frames;

    // The picture shown once frames 0 to `last` are drawn, each over the one before.
    std::vector<uint32_t> shownAfter(size_t last) const {
        std::vector<uint32_t> picture(size_t(width) * height);
        for (size_t k = 0; k <= last && k < frames.size(); ++k) {
            const Frame& f = frames[k];
            for (uint32_t y = 0; y < f.height; ++y)
                for (uint32_t x = 0; x < f.width; ++x)
                    picture[size_t(f.y + y) * width + f.x + x] = f.rgb[size_t(y) * f.width + x];
        }
        return picture;
    }
    // The picture shown at `seconds` from the start.
    std::vector<uint32_t> shownAt(double seconds) const {
        double end = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            end += frames[k].seconds;
            if (seconds < end) return shownAfter(k);
        }
        return shownAfter(frames.size() - 1);
    }
    double seconds() const {
        double total = 0;
        for (const Frame& f : frames) total += f.seconds;
        return total;
    }
};

uint32_t rgbOf(const std::string& palette, size_t index) {
    if (index * 3 + 2 >= palette.size()) return 0xFF00FF;
    return uint32_t(uint8_t(palette[index * 3])) << 16 |
           uint32_t(uint8_t(palette[index * 3 + 1])) << 8 | uint8_t(palette[index * 3 + 2]);
}

// An animated PNG of indexed, unfiltered rows, as the exporter writes them.
Animation readApng(const std::string& png) {
    Animation a;
    std::string palette;
    int depth = 8;
    std::vector<std::string> data;
    for (const exporttest::Chunk& c : chunksOf(png)) {
        if (c.type == "IHDR") {
            a.width = be32(c.body, 0);
            a.height = be32(c.body, 4);
            depth = uint8_t(c.body[8]);
        } else if (c.type == "PLTE") {
            palette = c.body;
        } else if (c.type == "fcTL") {
            Frame f;
            f.width = be32(c.body, 4);
            f.height = be32(c.body, 8);
            f.x = be32(c.body, 12);
            f.y = be32(c.body, 16);
            const uint16_t num = uint16_t(uint8_t(c.body[20]) << 8 | uint8_t(c.body[21]));
            const uint16_t den = uint16_t(uint8_t(c.body[22]) << 8 | uint8_t(c.body[23]));
            f.seconds = double(num) / double(den == 0 ? 100 : den);
            a.frames.push_back(f);
            data.emplace_back();
        } else if (c.type == "IDAT" && !data.empty()) {
            data.back() += c.body;
        } else if (c.type == "fdAT" && !data.empty()) {
            data.back() += c.body.substr(4);
        }
    }
    for (size_t k = 0; k < a.frames.size(); ++k) {
        Frame& f = a.frames[k];
        const size_t stride = (size_t(f.width) * size_t(depth) + 7) / 8;
        std::vector<uint8_t> raw(size_t(f.height) * (stride + 1));
        uLongf size = uLongf(raw.size());
        EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(data[k].data()),
                             uLong(data[k].size())),
                  Z_OK);
        for (uint32_t y = 0; y < f.height; ++y) {
            const uint8_t* row = raw.data() + size_t(y) * (stride + 1);
            EXPECT_EQ(row[0], 0) << "frame " << k << " row " << y;
            for (uint32_t x = 0; x < f.width; ++x) {
                const uint32_t bit = x * uint32_t(depth);
                const int shift = 8 - depth - int(bit % 8);
                f.rgb.push_back(rgbOf(palette, (row[1 + bit / 8] >> shift) & ((1u << depth) - 1)));
            }
        }
    }
    return a;
}

int readFromString(GifFileType* gif, GifByteType* out, int n) {
    auto* source = static_cast<std::pair<const std::string*, size_t>*>(gif->UserData);
    const size_t left = source->first->size() - source->second;
    const size_t take = std::min(left, size_t(n));
    std::memcpy(out, source->first->data() + source->second, take);
    source->second += take;
    return int(take);
}

// An animated GIF through giflib's decoder.
Animation readGif(const std::string& bytes) {
    Animation a;
    std::pair<const std::string*, size_t> source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readFromString, &error);
    EXPECT_NE(gif, nullptr);
    if (gif == nullptr) return a;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    a.width = uint32_t(gif->SWidth);
    a.height = uint32_t(gif->SHeight);
    const ColorMapObject* map = gif->SColorMap;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        Frame f;
        f.x = uint32_t(image.ImageDesc.Left);
        f.y = uint32_t(image.ImageDesc.Top);
        f.width = uint32_t(image.ImageDesc.Width);
        f.height = uint32_t(image.ImageDesc.Height);
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        f.seconds = gcb.DelayTime / 100.0;
        for (size_t p = 0; p < size_t(f.width) * f.height; ++p) {
            const GifColorType c = map->Colors[image.RasterBits[p]];
            f.rgb.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
        }
        a.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &error);
    return a;
}

// The top `rows` pixel rows of a still picture of `art`.
std::vector<uint32_t> stillTop(const std::string& art, uint32_t rows) {
    const exporttest::Decoded d = exporttest::decodePng(exported(art, {}));
    std::vector<uint32_t> top;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < d.width; ++x) top.push_back(d.pixel(x, y));
    return top;
}

std::vector<uint32_t> top(const std::vector<uint32_t>& picture, uint32_t width, uint32_t rows) {
    return {picture.begin(), picture.begin() + ptrdiff_t(width) * rows};
}

// Frames of 83 bytes: the cursor home, then a row of 80 of one digit, frame f's '0' + f % 10.
std::string digitFrames(int count) {
    std::string art;
    for (int f = 0; f < count; ++f) art += "\x1b[H" + std::string(80, char('0' + f % 10));
    return art;
}

// The bytes that arrived before frame `frame` + 1 is shown, at 2400 bps.
size_t arrivedBy(int frame) {
    return size_t(240.0 * (frame + 1) * FrameSeconds);
}

TEST(Play, EachFrameShowsTheBytesThatArrivedByThen) {
    const std::string art = digitFrames(20);
    const Animation a = readApng(exported(art, played(2400)));
    ASSERT_EQ(a.width, 720u);
    ASSERT_EQ(a.height, 400u);
    for (int frame : {1, 5, 35, 70, 71, 140, 300, 484}) {
        const size_t bytes = std::min(arrivedBy(frame), art.size());
        EXPECT_EQ(top(a.shownAt((frame + 0.5) * FrameSeconds), a.width, 16),
                  stillTop(art.substr(0, bytes), 16))
            << "frame " << frame << ", " << bytes << " bytes";
    }
}

TEST(Play, TheDelaysAddUpToThePlayedTimeAndTheHold) {
    // The 1,660th byte arrives in frame 484; then 3 s held, 210 frames.
    const Animation a = readApng(exported(digitFrames(20), played(2400)));
    EXPECT_NEAR(a.seconds(), (484 + 210) * FrameSeconds, 0.0005);
    DrawOptions o = played(2400);
    o.holdSeconds = 0.5;
    EXPECT_NEAR(readApng(exported(digitFrames(20), o)).seconds(), (484 + 35) * FrameSeconds,
                0.0005);
}

TEST(Play, FramesThatChangeNothingAreMergedAndFramesCoverWhatChanged) {
    // "A", then 200 cursor homes (2.5 s at 2400 bps) that change nothing, then "B" beside it.
    std::string art = "A";
    for (int i = 0; i < 200; ++i) art += "\x1b[H";
    art += "\x1b[1;2HB";
    const Animation a = readApng(exported(art, played(2400)));
    // The 608th byte, the "B", arrives 2.533 s in, within a frame.
    ASSERT_EQ(a.frames.size(), 2u);
    EXPECT_NEAR(a.frames[0].seconds, 608 / 240.0, FrameSeconds);
    // The second frame is the cell of "B" alone.
    EXPECT_LE(a.frames[1].x, 9u);
    EXPECT_GE(a.frames[1].x + a.frames[1].width, 10u);
    EXPECT_LE(a.frames[1].x + a.frames[1].width, 18u);
    EXPECT_LE(a.frames[1].height, 16u);
    // The digits rewrite row 0 only.
    const Animation digits = readApng(exported(digitFrames(20), played(2400)));
    ASSERT_GT(digits.frames.size(), 100u);
    for (size_t k = 1; k < digits.frames.size(); ++k)
        ASSERT_LE(digits.frames[k].y + digits.frames[k].height, 16u) << "frame " << k;
}

TEST(Play, AGifShowsWhatTheApngShowsInHundredthsOfAtLeastTwo) {
    const std::string art = digitFrames(20);
    const Animation png = readApng(exported(art, played(2400)));
    const Animation gif = readGif(exported(art, played(2400, true)));
    ASSERT_EQ(gif.width, png.width);
    ASSERT_EQ(gif.height, png.height);
    ASSERT_GT(gif.frames.size(), 100u);
    for (const Frame& f : gif.frames) ASSERT_GE(f.seconds, 0.02);
    EXPECT_NEAR(gif.seconds(), png.seconds(), 0.005);
    // A GIF frame gathers the screens of 2 hundredths at least and shows the last of them, its
    // times rounded to hundredths: it shows what the APNG shows a little later or, by the
    // rounding, up to 15 ms earlier.
    for (double t : {0.05, 1.0, 3.3, 6.8}) {
        const std::vector<uint32_t> shown = gif.shownAt(t);
        bool found = false;
        for (int ms = -15; ms <= 30 && !found; ++ms) found = png.shownAt(t + ms / 1000.0) == shown;
        EXPECT_TRUE(found) << t << " s";
    }
    EXPECT_EQ(gif.shownAfter(gif.frames.size() - 1), png.shownAfter(png.frames.size() - 1));
}

TEST(Play, TheFrameCapDrawsTheRestAtOnceAndEndsOnTheFinishedScreen) {
    const std::string art = digitFrames(20);
    DrawOptions o = played(2400);
    o.maxFrames = 10;
    const Animation capped = readApng(exported(art, o));
    EXPECT_LE(capped.frames.size(), 10u);
    const Animation whole = readApng(exported(art, played(2400)));
    EXPECT_EQ(capped.shownAfter(capped.frames.size() - 1),
              whole.shownAfter(whole.frames.size() - 1));
}

TEST(Play, BlinkingCellsBlinkAsAnimateDrawsThemUnlessIce) {
    // The empty screen until the "X" arrives in frame 3, the "X" until the phase turns at
    // frame 16, then 16 frames of 70.086 Hz in each phase through the held screen's 3 s.
    const std::string art = "\x1b[5;31mX";
    const Animation blinking = readApng(exported(art, played(2400)));
    ASSERT_GT(blinking.frames.size(), 10u);
    EXPECT_NEAR(blinking.frames[0].seconds + blinking.frames[1].seconds, 16 * FrameSeconds, 0.001);
    for (size_t k = 2; k + 1 < blinking.frames.size(); ++k)
        EXPECT_NEAR(blinking.frames[k].seconds, 16 * FrameSeconds, 0.001) << "frame " << k;
    EXPECT_NE(blinking.shownAfter(1), blinking.shownAfter(2));
    EXPECT_EQ(blinking.shownAfter(1), blinking.shownAfter(3));
    EXPECT_EQ(blinking.shownAfter(0), blinking.shownAfter(2));
    DrawOptions ice = played(2400);
    ice.ice = true;
    EXPECT_EQ(readApng(exported(art, ice)).frames.size(), 2u);
}

TEST(Play, OnlyAnsiArtPlays) {
    std::string out, error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(exporter::exportArt(
        bytesOf(std::string(160, 'x')), "ART.BIN", played(2400),
        [](const uint8_t*, size_t) { return true; }, warnings, error));
    EXPECT_EQ(error, "--play plays ANSI art, and this file is not");
}

TEST(Play, TheScreenScrollsAsATerminalDoes) {
    // 30 lines on 25 rows: the last 24 stay, with the cursor's empty row below them.
    std::string art, kept;
    for (int i = 0; i < 30; ++i) {
        const std::string line = "line " + std::to_string(i) + "\r\n";
        art += line;
        if (i >= 6) kept += line;
    }
    const Animation a = readApng(exported(art, played(115200)));
    EXPECT_EQ(top(a.shownAfter(a.frames.size() - 1), a.width, 24 * 16), stillTop(kept, 24 * 16));
}

struct SizeCase {
    const char* name;
    std::string art;
    DrawOptions options;
    uint32_t width, height;
};

class PlaySize : public testing::TestWithParam<SizeCase> {};

TEST_P(PlaySize, FollowsTheSizingOfStillPictures) {
    const Animation a = readApng(exported(GetParam().art, GetParam().options));
    EXPECT_EQ(a.width, GetParam().width);
    EXPECT_EQ(a.height, GetParam().height);
    ASSERT_FALSE(a.frames.empty());
    EXPECT_EQ(a.frames[0].width, a.width);
}

DrawOptions with(void (*change)(DrawOptions&)) {
    DrawOptions o = played(28800);
    change(o);
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Play, PlaySize,
    testing::Values(
        SizeCase{"TwentyFiveRows", "x", played(28800), 720, 400},
        SizeCase{"AnsimationHeight",
                 "x" + recipes::sauce(recipes::Sauce{
                           .fileType = 2, .tInfo1 = 80, .tInfo2 = 10, .fontName = {}}),
                 played(28800), 720, 160},
        SizeCase{"RowsAsked", "x", with([](DrawOptions& o) { o.screenRows = 30; }), 720, 480},
        SizeCase{"Scaled", "x", with([](DrawOptions& o) { o.scale = 2; }), 1440, 800},
        SizeCase{"Thumbnail", "x", with([](DrawOptions& o) { o.thumbnailSize = 360; }), 360, 200}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Play, OptionsOfThePlayedPicture) {
    using exporter::OutputFormat;
    struct Case {
        std::vector<std::string> args;
        bool ok;
        uint32_t rate;
        OutputFormat format;
    };
    const OutputFormat Png = OutputFormat::Png, Gif = OutputFormat::Gif;
    for (const Case& c : {
             Case{{"--play", "A"}, true, 28800, Png},
             Case{{"--play=2400", "A"}, true, 2400, Png},
             Case{{"--play=600", "A"}, false, 0, Png},
             Case{{"--play=0", "A"}, false, 0, Png},
             Case{{"--format=gif", "A"}, false, 0, Gif},
             Case{{"--play", "--format=gif", "A"}, true, 28800, Gif},
             Case{{"--play", "-o", "movie.GIF", "A"}, true, 28800, Gif},
             Case{{"-o", "movie.gif", "A"}, false, 0, Gif},
             Case{{"--play", "--format=utf8", "A"}, false, 0, Png},
             Case{{"--play", "--gallery", "-o", "site", "A"}, false, 0, Png},
             Case{{"--play", "--hold=61", "A"}, false, 0, Png},
             Case{{"--play", "--max-frames=1", "A"}, false, 0, Png},
         }) {
        exporter::Options o;
        std::string error;
        const exporter::Command command = exporter::parseOptions(c.args, o, error);
        EXPECT_EQ(command == exporter::Command::Run, c.ok) << c.args[1] << " " << error;
        if (c.ok) {
            EXPECT_EQ(o.draw.playRate, c.rate) << c.args[1];
            EXPECT_EQ(o.draw.format, c.format) << c.args[1];
        }
    }
}

}  // namespace
