// The kitty and sixel encoders and the pixel painter, read back by a small model of a
// terminal written here: it follows cursor moves, keeps kitty images by id where they were
// placed, and draws sixels into its pixels, checking each protocol's rules on the way.
#include "terminal_graphics.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "png_reader.h"
#include "terminal_keys.h"

namespace {

using namespace pc;
using namespace pc::term;

std::vector<uint8_t> fromBase64(const std::string& s) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        if (c == '=') break;
        int v = value(c);
        if (v < 0) {
            ADD_FAILURE() << "not base64: " << c;
            return out;
        }
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

std::map<std::string, std::string> keysOf(const std::string& control) {
    std::map<std::string, std::string> keys;
    size_t at = 0;
    while (at < control.size()) {
        size_t comma = control.find(',', at);
        if (comma == std::string::npos) comma = control.size();
        std::string item = control.substr(at, comma - at);
        size_t eq = item.find('=');
        keys[item.substr(0, eq)] = eq == std::string::npos ? "" : item.substr(eq + 1);
        at = comma + 1;
    }
    return keys;
}

int number(const std::map<std::string, std::string>& keys, const std::string& k, int fallback) {
    auto it = keys.find(k);
    return it == keys.end() ? fallback : std::stoi(it->second);
}

// A terminal of cells, with a canvas of pixels for sixels and kitty images above it.
class TerminalModel {
  public:
    TerminalModel(int columns, int rows, int cellWidth, int cellHeight)
        : columns_(columns),
          rows_(rows),
          cellWidth_(cellWidth),
          cellHeight_(cellHeight),
          canvas_(size_t(columns * cellWidth) * size_t(rows * cellHeight), 0) {}

    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) {
                ++i;
                continue;
            }
            const char kind = bytes[i + 1];
            if (kind == '[') {
                size_t end = i + 2;
                while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
                csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
            } else if (kind == '_' || kind == 'P') {
                size_t end = bytes.find("\x1b\\", i + 2);
                ASSERT_NE(end, std::string::npos) << "unterminated string";
                std::string body = bytes.substr(i + 2, end - i - 2);
                if (kind == '_') {
                    kitty(body);
                } else {
                    sixel(body);
                }
                i = end + 2;
            } else {
                i += 2;
            }
        }
    }

    // What the terminal shows: the canvas with the kitty images over it.
    std::vector<uint32_t> shown() const {
        std::vector<uint32_t> out = canvas_;
        const int w = columns_ * cellWidth_, h = rows_ * cellHeight_;
        for (const auto& [id, image] : images_) {
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    int px = image.x + x, py = image.y + y;
                    if (px < w && py < h)
                        out[size_t(py) * size_t(w) + size_t(px)] =
                            image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
                }
            }
        }
        return out;
    }

    size_t imageCount() const { return images_.size(); }
    int width() const { return columns_ * cellWidth_; }

  private:
    struct KittyImage {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };

    void csi(const std::string& params, char final) {
        if (final == 'H') {
            int row = 1, column = 1;
            if (!params.empty()) std::sscanf(params.c_str(), "%d;%d", &row, &column);
            row_ = row - 1;
            column_ = column - 1;
        } else if (final == 'J' && params == "2") {
            std::fill(canvas_.begin(), canvas_.end(), 0);
        }
    }

    void kitty(const std::string& body) {
        ASSERT_EQ(body[0], 'G');
        const size_t semi = body.find(';');
        const std::string control =
            body.substr(1, semi == std::string::npos ? std::string::npos : semi - 1);
        const std::string data = semi == std::string::npos ? "" : body.substr(semi + 1);
        auto keys = keysOf(control);
        if (pendingKeys_.empty()) {
            pendingKeys_ = keys;
        } else {
            // A chunk after the first says only whether more follow.
            EXPECT_EQ(keys.size(), 1u) << control;
        }
        EXPECT_LE(data.size(), KittyChunkBytes);
        // A command without m is whole; pictures always say whether more follow.
        if (!keys.count("m")) keys["m"] = "0";
        pendingData_ += data;
        if (keys["m"] == "1") {
            EXPECT_EQ(data.size() % 4, 0u);
            return;
        }
        auto k = pendingKeys_;
        pendingKeys_.clear();
        std::string payload = std::move(pendingData_);
        pendingData_.clear();
        if (k["a"] == "d") {
            images_.clear();
            return;
        }
        ASSERT_EQ(k["a"], "T");
        EXPECT_TRUE(k.count("m"));
        ASSERT_EQ(k["f"], "100");
        EXPECT_EQ(k["C"], "1");  // the cursor stays
        const std::vector<uint8_t> packed = fromBase64(payload);
        const testsupport::Png png =
            testsupport::readPngData(std::string(packed.begin(), packed.end()));
        ASSERT_EQ(png.error, "");
        KittyImage image;
        image.width = png.width;
        image.height = png.height;
        image.pixels = png.pixels;
        const int offsetX = number(k, "X", 0), offsetY = number(k, "Y", 0);
        EXPECT_LT(offsetX, cellWidth_);
        EXPECT_LT(offsetY, cellHeight_);
        image.x = column_ * cellWidth_ + offsetX;
        image.y = row_ * cellHeight_ + offsetY;
        images_[number(k, "i", 0)] = std::move(image);
        ++transmitted;
    }

    void sixel(const std::string& body) {
        ASSERT_EQ(body.rfind("0;1;0q", 0), 0u) << "P2=1 leaves undrawn pixels alone";
        size_t i = 6;
        int declaredWidth = 0, declaredHeight = 0;
        if (i < body.size() && body[i] == '"') {
            int pan = 0, pad = 0, n = 0;
            std::sscanf(body.c_str() + i + 1, "%d;%d;%d;%d%n", &pan, &pad, &declaredWidth,
                        &declaredHeight, &n);
            i += 1 + size_t(n);
        }
        std::map<int, uint32_t> registers;
        int colour = -1, x = 0, band = 0;
        const int left = column_ * cellWidth_, top = row_ * cellHeight_;
        auto readNumber = [&]() {
            int v = 0;
            while (i < body.size() && body[i] >= '0' && body[i] <= '9')
                v = v * 10 + (body[i++] - '0');
            return v;
        };
        while (i < body.size()) {
            const char c = body[i];
            if (c == '#') {
                ++i;
                colour = readNumber();
                if (i < body.size() && body[i] == ';') {
                    ++i;
                    EXPECT_EQ(readNumber(), 2) << "RGB registers";
                    int rgb[3];
                    for (int& v : rgb) {
                        ++i;
                        v = readNumber();
                        EXPECT_LE(v, 100);
                    }
                    auto to8 = [](int p) { return uint32_t((p * 255 + 50) / 100); };
                    registers[colour] = to8(rgb[0]) << 16 | to8(rgb[1]) << 8 | to8(rgb[2]);
                }
            } else if (c == '$') {
                x = 0;
                ++i;
            } else if (c == '-') {
                x = 0;
                ++band;
                ++i;
            } else {
                int run = 1;
                if (c == '!') {
                    ++i;
                    run = readNumber();
                }
                const int bits = body[i++] - '?';
                ASSERT_GE(bits, 0);
                ASSERT_LT(bits, 64);
                if (bits != 0) {
                    ASSERT_TRUE(registers.count(colour)) << "register " << colour;
                }
                for (int k = 0; k < run; ++k, ++x) {
                    for (int b = 0; b < 6; ++b) {
                        if (!(bits & (1 << b))) continue;
                        const int px = left + x, py = top + band * 6 + b;
                        EXPECT_LT(x, declaredWidth);
                        EXPECT_LT(band * 6 + b, declaredHeight);
                        if (px < width() && py < rows_ * cellHeight_)
                            canvas_[size_t(py) * size_t(width()) + size_t(px)] = registers[colour];
                    }
                }
            }
        }
        ++transmitted;
    }

    int columns_, rows_, cellWidth_, cellHeight_;
    std::vector<uint32_t> canvas_;
    int row_ = 0, column_ = 0;
    std::map<int, KittyImage> images_;
    std::map<std::string, std::string> pendingKeys_;
    std::string pendingData_;

  public:
    int transmitted = 0;  // images and sixels received
};

IndexedImage picture(int width, int height, int seed) {
    IndexedImage p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < 256; ++i) {
        // Colours a sixel's percentages carry exactly: multiples of 51.
        p.palette.push_back(
            Rgb{uint8_t(51 * (i % 6)), uint8_t(51 * (i / 6 % 6)), uint8_t(51 * (i / 36 % 6))});
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.indexes.push_back(uint8_t((x / 3 + y * 7 + seed) % 200));
    return p;
}

// What the terminal should show: each shown pixel the source pixel the fit maps it to.
std::vector<uint32_t> expected(const IndexedImage& p, const PixelFit& fit, int areaWidth,
                               int areaHeight) {
    std::vector<uint32_t> out(size_t(areaWidth) * size_t(areaHeight), 0);
    for (int y = 0; y < fit.height; ++y) {
        for (int x = 0; x < fit.width; ++x) {
            const Rgb c = p.palette[p.indexes[size_t(fit.sourceRow[size_t(y)]) * size_t(p.width) +
                                              size_t(fit.sourceColumn[size_t(x)])]];
            out[size_t(fit.top + y) * size_t(areaWidth) + size_t(fit.left + x)] =
                uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
    }
    return out;
}

TEST(TerminalGraphics, Base64) {
    for (const auto& [text, encoded] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}}) {
        std::string out;
        appendBase64(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
        EXPECT_EQ(out, encoded);
    }
}

TEST(TerminalGraphics, KittyCommandsAreChunkedWithMoreFlags) {
    for (size_t n : {size_t(0), size_t(10), size_t(3072), size_t(3073), size_t(10000)}) {
        std::vector<uint8_t> payload(n);
        for (size_t i = 0; i < n; ++i) payload[i] = uint8_t(i * 31);
        std::string out;
        appendKittyCommand("a=t,i=5", payload, out);
        std::vector<std::string> chunks;
        for (size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
            size_t end = out.find("\x1b\\", at);
            chunks.push_back(out.substr(at + 3, end - at - 3));
            at = end;
        }
        ASSERT_EQ(chunks.size(), std::max<size_t>(1, (n + 3071) / 3072)) << n;
        std::string data;
        for (size_t c = 0; c < chunks.size(); ++c) {
            const std::string& chunk = chunks[c];
            const std::string control = chunk.substr(0, chunk.find(';'));
            const std::string base64 = chunk.substr(chunk.find(';') + 1);
            EXPECT_LE(base64.size(), KittyChunkBytes);
            EXPECT_EQ(control, std::string(c == 0 ? "a=t,i=5," : "") +
                                   (c + 1 == chunks.size() ? "m=0" : "m=1"));
            data += base64;
        }
        EXPECT_EQ(fromBase64(data), payload) << n;
    }
}

TEST(TerminalGraphics, SixelBandsRegistersAndRuns) {
    // Ten rows (two bands, the second of four rows), a run of one colour and a lone pixel.
    const int w = 12, h = 10;
    std::vector<uint8_t> indexes(size_t(w * h), 3), drawn(size_t(w * h), 1);
    indexes[size_t(7 * w + 5)] = 9;
    drawn[size_t(2 * w + 0)] = 0;  // left as it was
    std::vector<Rgb> palette(16, Rgb{255, 0, 0});
    palette[9] = Rgb{0, 0, 255};
    std::string out;
    appendSixel(indexes.data(), drawn.data(), w, h, palette, out);
    EXPECT_EQ(out,
              "\x1bP0;1;0q\"1;1;12;10#3;2;100;0;0#9;2;0;0;100"
              "#3z!11~-#3!5NL!6N$#9!5?A\x1b\\");
    TerminalModel t(2, 2, 8, 8);
    t.feed("\x1b[1;1H" + out);
    auto shown = t.shown();
    EXPECT_EQ(shown[0 * 16 + 0], 0xFF0000u);
    EXPECT_EQ(shown[2 * 16 + 0], 0u);
    EXPECT_EQ(shown[7 * 16 + 5], 0x0000FFu);
    EXPECT_EQ(shown[9 * 16 + 11], 0xFF0000u);
    EXPECT_EQ(shown[10 * 16 + 0], 0u);
}

TEST(TerminalGraphics, SixelStepsOverBandsWithNothingDrawn) {
    const int w = 4, h = 18;
    std::vector<uint8_t> indexes(size_t(w * h), 1), drawn(size_t(w * h), 0);
    for (int x = 0; x < w; ++x) drawn[size_t(13 * w + x)] = 1;  // the third band's second row
    std::string out;
    appendSixel(indexes.data(), drawn.data(), w, h, std::vector<Rgb>(2, Rgb{255, 255, 255}), out);
    EXPECT_EQ(out, "\x1bP0;1;0q\"1;1;4;18#1;2;100;100;100--#1!4A\x1b\\");
}

// The PNG reads back as what the fit shows, pixel for pixel: narrow and wide, long runs of one
// colour, two indexes of one colour, rows repeated, rows too wide to be copied whole.
TEST(TerminalGraphics, PngOfShownRowsReadsBackAsTheShownPixels) {
    struct Case {
        int width, height, areaWidth, areaHeight;
    };
    for (const Case& c :
         {Case{320, 200, 1700, 1250}, Case{1, 3, 7, 20}, Case{640, 480, 700, 500},
          Case{1200, 10, 12000, 9000}, Case{320, 200, 300, 200}, Case{5, 4, 23, 17}}) {
        IndexedImage frame = picture(c.width, c.height, 3);
        // A long run of one colour across the first rows.
        for (int x = 0; x < c.width; ++x) frame.indexes[size_t(x)] = 7;
        // Index 201 is colour 7 again.
        frame.palette[201] = frame.palette[7];
        for (int x = 0; x < c.width; x += 2) frame.indexes[size_t(x)] = 201;
        const PixelFit fit = fitPixels(c.width, c.height, c.areaWidth, c.areaHeight);
        ASSERT_GT(fit.height, 0);
        for (const auto& [y0, y1] :
             {std::pair{0, fit.height}, std::pair{fit.height / 3, fit.height}}) {
            std::vector<uint8_t> packed;
            pngOfShownRows(frame, fit, y0, y1, packed);
            const testsupport::Png png =
                testsupport::readPngData(std::string(packed.begin(), packed.end()));
            ASSERT_EQ(png.error, "") << c.width << "x" << c.height;
            ASSERT_EQ(png.width, fit.width);
            ASSERT_EQ(png.height, y1 - y0);
            std::vector<uint32_t> want;
            for (int y = y0; y < y1; ++y) {
                for (int x = 0; x < fit.width; ++x) {
                    const Rgb rgb =
                        frame.palette[frame.indexes[size_t(fit.sourceRow[size_t(y)]) *
                                                        size_t(c.width) +
                                                    size_t(fit.sourceColumn[size_t(x)])]];
                    want.push_back(uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b);
                }
            }
            EXPECT_TRUE(png.pixels == want) << c.width << "x" << c.height << " from " << y0;
            // Widened pixels and repeated rows cost far less than the pixels themselves.
            if (fit.scale >= 2 && want.size() >= 10000) {
                EXPECT_LT(packed.size() * 4, want.size());
            }
        }
    }
}

struct FitCase {
    int sourceWidth, sourceHeight, areaWidth, areaHeight;
    int scale, width, height, left, top;
};

class PixelFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(PixelFitTest, LargestWholeFactorIn43Centred) {
    const FitCase& c = GetParam();
    PixelFit fit = fitPixels(c.sourceWidth, c.sourceHeight, c.areaWidth, c.areaHeight);
    EXPECT_EQ(fit.scale, c.scale);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
    EXPECT_EQ(fit.left, c.left);
    EXPECT_EQ(fit.top, c.top);
    ASSERT_EQ(fit.sourceRow.size(), size_t(fit.height));
    // Every source row and column shows, in order, each within the picture.
    if (fit.width >= c.sourceWidth) {
        for (int x = 0; x < fit.width; ++x)
            EXPECT_EQ(fit.sourceColumn[size_t(x)], x * c.sourceWidth / fit.width);
    }
    if (fit.height >= c.sourceHeight) {
        EXPECT_EQ(fit.sourceRow.back(), c.sourceHeight - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelFitTest,
    ::testing::Values(
        // 320x200 in 1920x1080: five times wide, 1200 rows would not fit; four: 1280x960.
        FitCase{320, 200, 1920, 1080, 4, 1280, 960, 320, 60},
        // Five times wide and six times high: exactly 1600x1200.
        FitCase{320, 200, 1700, 1250, 5, 1600, 1200, 50, 25},
        FitCase{640, 480, 1400, 1000, 2, 1280, 960, 60, 20},
        // The text screen's 720x400 keeps 4:3 too.
        FitCase{720, 400, 1500, 1100, 2, 1440, 1080, 30, 10},
        // Smaller than the picture: narrowed to the 4:3 that fits.
        FitCase{1280, 1024, 800, 600, 0, 800, 600, 0, 0},
        FitCase{320, 200, 0, 600, 0, 0, 0, 0, 0}));

struct PainterCase {
    const char* name;
    GraphicsProtocol protocol;
};

class PixelPainterTest : public ::testing::TestWithParam<PainterCase> {};

TEST_P(PixelPainterTest, ShowsTheFrameAndSendsOnlyWhatChanged) {
    const GraphicsProtocol protocol = GetParam().protocol;
    const int columns = 100, rows = 40, cw = 9, ch = 17;
    const int areaHeight = (protocol == GraphicsProtocol::Sixel ? rows - 1 : rows) * ch;
    TerminalModel t(columns, rows, cw, ch);
    PixelPainter painter(protocol);
    painter.resize(columns, rows, cw, ch);
    IndexedImage frame = picture(320, 200, 0);
    std::string out;
    painter.paint(frame, out);
    t.feed(out);
    const size_t wholeFrame = out.size();
    const PixelFit fit = fitPixels(320, 200, columns * cw, areaHeight);
    ASSERT_EQ(fit.scale, 2);
    std::vector<uint32_t> want = expected(frame, fit, columns * cw, rows * ch);
    EXPECT_TRUE(t.shown() == want);

    // A still screen: nothing at all.
    out.clear();
    painter.paint(frame, out);
    EXPECT_EQ(out, "");

    // One changed row: kitty sends its strip, sixel the bands it covers.
    for (int x = 0; x < 320; ++x) frame.indexes[size_t(100 * 320 + x)] = 201;
    out.clear();
    t.transmitted = 0;
    painter.paint(frame, out);
    t.feed(out);
    EXPECT_TRUE(t.shown() == expected(frame, fit, columns * cw, rows * ch));
    EXPECT_EQ(t.transmitted, 1);
    if (protocol == GraphicsProtocol::Kitty) {
        EXPECT_NE(out.find("i=" + std::to_string(1000 + 100 / PixelPainter::StripRows)),
                  std::string::npos);
        EXPECT_EQ(t.imageCount(),
                  size_t((200 + PixelPainter::StripRows - 1) / PixelPainter::StripRows));
    } else {
        // Two shown rows at most span two bands, and only those are sent.
        EXPECT_LE(std::count(out.begin(), out.end(), '$'), 2 * 2);
    }
    EXPECT_LT(out.size() * 4, wholeFrame);

    // A palette change reaches every pixel of that colour.
    frame.palette[201] = Rgb{255, 255, 255};
    out.clear();
    painter.paint(frame, out);
    t.feed(out);
    EXPECT_TRUE(t.shown() == expected(frame, fit, columns * cw, rows * ch));

    // A new size draws everything again, the old images gone.
    painter.invalidate();
    IndexedImage big = picture(640, 480, 5);
    out.clear();
    painter.paint(big, out);
    t.feed(out);
    const PixelFit bigFit = fitPixels(640, 480, columns * cw, areaHeight);
    EXPECT_TRUE(t.shown() == expected(big, bigFit, columns * cw, rows * ch));
}

INSTANTIATE_TEST_SUITE_P(Protocols, PixelPainterTest,
                         ::testing::Values(PainterCase{"Kitty", GraphicsProtocol::Kitty},
                                           PainterCase{"Sixel", GraphicsProtocol::Sixel}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TerminalGraphics, ProtocolChoice) {
    using Choice = GraphicsSettings::Choice;
    const TerminalTraits none{};
    const TerminalTraits kitty{true, false, 9, 17, false};
    const TerminalTraits sixel{false, true, 9, 17, false};
    const TerminalTraits sixelNoSize{false, true, 0, 0, false};
    const TerminalTraits kittyInTmux{true, true, 9, 17, true};
    auto choose = [](Choice c, const TerminalTraits& t) { return chooseProtocol({c, false}, t); };
    EXPECT_EQ(choose(Choice::Auto, none), GraphicsProtocol::Text);
    EXPECT_EQ(choose(Choice::Auto, kitty), GraphicsProtocol::Kitty);
    EXPECT_EQ(choose(Choice::Auto, sixel), GraphicsProtocol::Sixel);
    EXPECT_EQ(choose(Choice::Auto, sixelNoSize), GraphicsProtocol::Text);
    EXPECT_EQ(choose(Choice::Auto, kittyInTmux), GraphicsProtocol::Sixel);
    EXPECT_EQ(choose(Choice::Kitty, kittyInTmux), GraphicsProtocol::Text);
    EXPECT_EQ(choose(Choice::Text, kitty), GraphicsProtocol::Text);
    EXPECT_EQ(choose(Choice::Sixel, kitty), GraphicsProtocol::Sixel);
    EXPECT_EQ(choose(Choice::Kitty, sixel), GraphicsProtocol::Kitty);

    EXPECT_TRUE(insideMultiplexer("tmux-socket,1,0", nullptr, "xterm"));
    EXPECT_TRUE(insideMultiplexer(nullptr, "123.pts", "xterm"));
    EXPECT_TRUE(insideMultiplexer(nullptr, nullptr, "screen-256color"));
    EXPECT_FALSE(insideMultiplexer("", nullptr, "xterm-kitty"));

    GraphicsSettings s =
        graphicsSettings({"scale=integer", "terminal-graphics=sixel", "text-as-pixels"});
    EXPECT_EQ(s.choice, Choice::Sixel);
    EXPECT_TRUE(s.textAsPixels);
    EXPECT_EQ(graphicsSettings({}).choice, Choice::Auto);
}

TEST(TerminalGraphics, RepliesAreReadAndAltUnderscoreStaysAKey) {
    SequenceDecoder d;
    SequenceDecoder::Output out;
    const std::string replies = "\x1b_Gi=31;OK\x1b\\\x1b[6;17;9t\x1b[4;680;720t\x1b[?63;1;2;4;6c";
    d.feed(replies.data(), replies.size(), 0, out);
    EXPECT_TRUE(out.kittyGraphicsReply);
    EXPECT_TRUE(out.sixelAttribute);
    EXPECT_TRUE(out.attributesReply);
    EXPECT_EQ(out.cellWidth, 9);
    EXPECT_EQ(out.cellHeight, 17);
    EXPECT_EQ(out.areaWidth, 720);
    EXPECT_EQ(out.areaHeight, 680);
    EXPECT_TRUE(out.keys.empty());

    SequenceDecoder::Output other;
    const std::string refused = "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;22c";
    d.feed(refused.data(), refused.size(), 0, other);
    EXPECT_FALSE(other.kittyGraphicsReply);
    EXPECT_FALSE(other.sixelAttribute);
    EXPECT_TRUE(other.keys.empty());

    // Alt+_ and Alt+_ then G typed: keys, the second once the sequence has waited.
    SequenceDecoder::Output typed;
    d.feed("\x1b_", 2, 0, typed);
    ASSERT_EQ(typed.keys.size(), 1u);
    EXPECT_EQ(typed.keys[0].modifiers & ModAlt, ModAlt);
    SequenceDecoder::Output later;
    d.feed("\x1b_G", 3, 0, later);
    EXPECT_TRUE(later.keys.empty());
    d.flush(SequenceDecoder::EscTimeoutNanos, later);
    ASSERT_EQ(later.keys.size(), 2u);
    EXPECT_EQ(later.keys[0].modifiers & ModAlt, ModAlt);
}

}  // namespace
