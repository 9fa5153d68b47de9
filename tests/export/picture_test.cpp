// Pictures of small recipes through the whole exporter, read back: glyph columns, blink
// phases and bright backgrounds, the palette's bit depth, the aspect's repeated rows, scaling
// and thumbnails, fonts, and the files it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts.h"
#include "picture.h"
#include "png_decode.h"
#include "render.h"

namespace {

using exporter::DrawOptions;
using exporttest::Decoded;
using exporttest::decodePng;

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct Output {
    bool ok = false;
    std::string png;
    std::string error;
    std::vector<std::string> warnings;
};

Output render(const std::string& art, const DrawOptions& options,
              const std::string& name = "ART.ANS") {
    Output out;
    const png::ByteSink sink = [&out](const uint8_t* d, size_t n) {
        out.png.append(reinterpret_cast<const char*>(d), n);
        return true;
    };
    out.ok = exporter::exportArt(bytesOf(art), name, options, sink, out.warnings, out.error);
    return out;
}

Decoded picture(const std::string& art, const DrawOptions& options = {}) {
    const Output out = render(art, options);
    EXPECT_TRUE(out.ok) << out.error;
    return decodePng(out.png);
}

uint32_t rgb(int vgaColour) {
    const png::Rgb c = exporter::VgaColours[size_t(vgaColour)];
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// The first glyph line of the VGA font that has its eighth dot set.
int lineWithEighthDot(uint8_t ch) {
    const exporter::Font& f = exporter::vgaFont();
    for (int line = 0; line < f.height; ++line)
        if (f.glyphs[ch * f.height + line] & 1) return line;
    return -1;
}

TEST(Picture, NineDotCellsRepeatTheEighthColumnForLineGraphicsOnly) {
    // C4h (a horizontal line) reaches across; B1h (a shade) and 'X' do not.
    DrawOptions four;
    four.columns = 4;
    const Decoded d = picture(
        "\xC4\xC4"
        "\xB1"
        "\x1b[1;37m\xDB",
        four);
    ASSERT_EQ(d.width, 4u * 9);
    ASSERT_EQ(d.height, 16u);
    const int line = lineWithEighthDot(0xC4);
    ASSERT_GE(line, 0);
    EXPECT_EQ(d.pixel(8, uint32_t(line)), rgb(7));
    EXPECT_EQ(d.pixel(17, uint32_t(line)), rgb(7));
    const int shade = lineWithEighthDot(0xB1);
    ASSERT_GE(shade, 0);
    EXPECT_EQ(d.pixel(7 + 18, uint32_t(shade)), rgb(7));
    EXPECT_EQ(d.pixel(8 + 18, uint32_t(shade)), rgb(0));
    EXPECT_EQ(d.pixel(8 + 27, 5), rgb(15));

    four.dots = 8;
    EXPECT_EQ(picture("\xC4\xC4", four).width, 32u);
    // Eighty columns unless asked: 720 pixels.
    EXPECT_EQ(picture("\xC4").width, 720u);
}

TEST(Picture, BlinkPhasesAndBrightBackgrounds) {
    // Bright white on blinking blue: a full block's left dots are ink, its ninth the paper.
    const std::string art = "\x1b[1;5;37;44m\xDB\x1b[0m ";
    const Decoded still = picture(art);
    EXPECT_EQ(still.pixel(0, 0), rgb(15));  // the visible phase
    EXPECT_EQ(still.pixel(10, 0), rgb(0));

    DrawOptions ice;
    ice.ice = true;
    const Decoded bright = picture("\x1b[5;44m ", ice);
    EXPECT_EQ(bright.pixel(0, 0), rgb(9));
    const Decoded blinking = picture("\x1b[5;44m ");
    EXPECT_EQ(blinking.pixel(0, 0), rgb(1));

    DrawOptions animate;
    animate.animate = true;
    const Output out = render(art, animate);
    ASSERT_TRUE(out.ok);
    const Decoded first = exporttest::decodeFrame(out.png, 0);
    const Decoded hidden = exporttest::decodeFrame(out.png, 1);
    ASSERT_EQ(hidden.error, "");
    EXPECT_EQ(first.pixel(0, 0), rgb(15));
    EXPECT_EQ(hidden.pixel(0, 0), rgb(1));  // the glyph in its background colour
    EXPECT_EQ(hidden.pixel(10, 0), rgb(0));
}

TEST(Picture, ThePaletteHoldsTheColoursShownAtTheSmallestDepth) {
    const Decoded two = picture("plain text");
    EXPECT_EQ(two.paletteSize, 2u);
    EXPECT_EQ(two.bitDepth, 1);
    // Blue paper under a full block shows only at the ninth column: it still counts.
    const Decoded three = picture("\x1b[44m\xDB\x1b[0m ab");
    EXPECT_EQ(three.paletteSize, 2u);  // the full block repeats its eighth dot: no blue
    const Decoded shaded = picture("\x1b[44m\xB1\x1b[0m ab");
    EXPECT_EQ(shaded.paletteSize, 3u);
    EXPECT_EQ(shaded.bitDepth, 2);
    std::string all;
    for (int c = 0; c < 8; ++c) all += "\x1b[0;" + std::to_string(30 + c) + "mX\x1b[1mX";
    const Decoded sixteen = picture(all);
    EXPECT_EQ(sixteen.paletteSize, 16u);
    EXPECT_EQ(sixteen.bitDepth, 4);
}

TEST(Picture, AspectRepeatsWholeRows) {
    std::string art;
    for (int r = 0; r < 25; ++r) art += std::string(size_t(r % 7 + 1), '\xDF') + "\r\n";
    DrawOptions flat;
    flat.aspect = false;
    DrawOptions stretched;
    stretched.aspect = true;
    const Decoded a = picture(art, flat);
    const Decoded b = picture(art, stretched);
    ASSERT_EQ(a.height, 400u);
    ASSERT_EQ(b.height, 540u);  // 400 lines of a 720-wide VGA picture on a 4:3 monitor
    // Stretched row y is source row y * 20 / 27: each source row once or twice, in order.
    for (uint32_t y = 0; y < b.height; ++y)
        for (uint32_t x = 0; x < a.width; x += 3)
            ASSERT_EQ(b.pixel(x, y), a.pixel(x, y * 20 / 27)) << "stretched row " << y;
    DrawOptions eight = stretched;
    eight.dots = 8;
    EXPECT_EQ(picture(art, eight).height, 480u);
}

TEST(Picture, ScaleAndThumbnail) {
    const std::string art = "\x1b[1;37m\xDB\x1b[0m ";
    DrawOptions two;
    two.columns = 2;
    const Decoded one = picture(art, two);
    DrawOptions scaled = two;
    scaled.scale = 3;
    const Decoded big = picture(art, scaled);
    ASSERT_EQ(big.width, one.width * 3);
    ASSERT_EQ(big.height, one.height * 3);
    for (uint32_t y = 0; y < big.height; y += 5)
        for (uint32_t x = 0; x < big.width; ++x)
            ASSERT_EQ(big.pixel(x, y), one.pixel(x / 3, y / 3));

    // 18x16 pixels, the left half white: three columns of six pixels average to white, half
    // white and black.
    DrawOptions small = two;
    small.thumbnailSize = 3;
    const Decoded thumb = picture(art, small);
    ASSERT_EQ(thumb.width, 3u);
    ASSERT_EQ(thumb.height, 3u);  // 16 * 3 / 18, rounded
    EXPECT_EQ(thumb.pixel(0, 1), 0xFFFFFFu);
    EXPECT_EQ(thumb.pixel(1, 1), 0x808080u);
    EXPECT_EQ(thumb.pixel(2, 1), 0u);
    EXPECT_EQ(thumb.colourType, SPNG_COLOR_TYPE_INDEXED);

    // A thumbnail no narrower than the picture leaves it as it is.
    small.thumbnailSize = 100;
    EXPECT_EQ(picture(art, small).width, 18u);
}

TEST(Picture, FontsByNameAndTheirFallback) {
    DrawOptions fifty;
    fifty.font = "ibm vga50 437";
    EXPECT_EQ(picture("ab", fifty).height, 8u);
    DrawOptions ega;
    ega.font = "IBM EGA";
    EXPECT_EQ(picture("ab", ega).height, 14u);
    // Topaz: 8 dots wide, no warning; a fallback SAUCE prescribes gives none either.
    for (const char* name : {"Amiga Topaz 1", "Amiga MicroKnight", "topaz+"}) {
        DrawOptions amiga;
        amiga.font = name;
        const Output out = render("ab", amiga);
        ASSERT_TRUE(out.ok) << name;
        EXPECT_TRUE(out.warnings.empty()) << name;
        EXPECT_EQ(decodePng(out.png).width, 80u * 8) << name;
        EXPECT_EQ(decodePng(out.png).height, 16u) << name;
    }
    DrawOptions unknown;
    unknown.font = "Comic Sans";
    const Output out = render("ab", unknown);
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_EQ(out.warnings[0], "no font \"Comic Sans\": drawn with IBM VGA");
    EXPECT_EQ(decodePng(out.png).height, 16u);
}

struct RefusedCase {
    const char* name;
    std::string art;
    const char* reason;
};

TEST(Picture, FilesThatCannotBeDrawnSayWhy) {
    const RefusedCase cases[] = {
        {"empty", "", "empty file"},
        {"only line ends", "\r\n\r\n\x1b[0m", "nothing to draw"},
        {"a picture", std::string("\x89PNG\r\n\x1a\n") + std::string(64, '\0'), "a PNG picture"},
        {"an archive", std::string("PK\x03\x04") + std::string(64, 'z'), "a zip archive"},
    };
    for (const RefusedCase& c : cases) {
        const Output out = render(c.art, {});
        EXPECT_FALSE(out.ok) << c.name;
        EXPECT_NE(out.error.find(c.reason), std::string::npos) << c.name << ": " << out.error;
        EXPECT_TRUE(out.png.empty()) << c.name;
    }
    // Art that passes the canvas's cells: a position far down, then a character.
    const Output tall = render(
        "\x1b[32000B\x1b[32000B\x1b[32000B\x1b[32000B\x1b[32000B"
        "\x1b[32000B\x1b[32000B\x1b[32000B\x1b[32000B\x1b[32000B"
        "\x1b[32000B\x1b[32000B\x1b[32000B\x1b[32000B\x1b[32000Bx",
        {});
    EXPECT_FALSE(tall.ok);
    EXPECT_NE(tall.error.find("too large"), std::string::npos) << tall.error;
}

}  // namespace
