// The outputs beyond PNG read back: UTF-8 and ANSI text through the exporter's own interpreter
// give the cells they were written from; the web page holds the text, its colours and its font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art/colours.h"
#include "html_output.h"
#include "pc/host/cp437.h"
#include "render.h"
#include "text_output.h"

namespace {

using exporter::CellLook;
using exporter::DrawnArt;
using exporter::DrawOptions;

void draw(const std::string& bytes, const std::string& name, const DrawOptions& options,
          DrawnArt& art) {
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(exporter::drawArt({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                                  name, options, art, warnings, error))
        << error;
}

// Every colour, bright and blinking backgrounds, 24-bit colours, the glyphs of control codes
// and of the upper half, a cursor move, and a row of the full width.
std::string fixture() {
    std::string art;
    for (int fg = 0; fg < 8; ++fg)
        for (int bold = 0; bold < 2; ++bold)
            art += "\x1b[" + std::to_string(bold) + ";3" + std::to_string(fg) + ";4" +
                   std::to_string(7 - fg) + "m#";
    art += "\x1b[0;5;44mblink\x1b[0m\x1b[5C\x01\x02\x0c\x7f\xb0\xb1\xb2\xdb\xc9\xcd\xbb\r\n";
    art += "\x1b[38;2;12;200;99;48;2;250;10;77mtrue\x1b[0m <&> \"quoted\"\r\n";
    for (int i = 0; i < 80; ++i) art += char('A' + i % 26);
    art += "\x1b[0mlast row\r\n";
    return art;
}

// UTF-8 text back to CP437 bytes, each character through the code page table.
std::string toCp437(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = uint8_t(utf8[i]);
        char32_t c = b;
        int n = 1;
        if (b >= 0xF0) {
            c = b & 0x07;
            n = 4;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            n = 2;
        }
        for (int k = 1; k < n; ++k) c = c << 6 | (uint8_t(utf8[i + size_t(k)]) & 0x3F);
        i += size_t(n);
        if (c < 0x80 && c != 0x7F) {
            out += char(c);
            continue;
        }
        int found = -1;
        for (int k = 1; k < 256 && found < 0; ++k)
            if (pc::Cp437ToUnicode[k] == c) found = k;
        out += char(found < 0 ? '?' : found);
    }
    return out;
}

// Both pieces show the same cells in their first `columns` columns.
enum class Compare { Exact, NoBlinking, Nearest16 };

// A colour as the nearest of the 16 standard ones.
png::Rgb nearest16(png::Rgb c) {
    return exporter::VgaColours[art::nearestStandardColour({c.r, c.g, c.b})];
}

void expectSameCells(const DrawnArt& want, const DrawnArt& got, int32_t columns,
                     const std::string& what, Compare how = Compare::Exact) {
    ASSERT_EQ(got.canvas->rows(), want.canvas->rows()) << what;
    for (int32_t r = 0; r < want.canvas->rows(); ++r)
        for (int32_t c = 0; c < columns; ++c) {
            CellLook a = exporter::cellLook(want, r, c), b = exporter::cellLook(got, r, c);
            if (how == Compare::Nearest16) {
                a.fg = nearest16(a.fg);
                a.bg = nearest16(a.bg);
            }
            // A blank with a black background is the same whatever its character and colour.
            auto blank = [](const CellLook& l) {
                return (l.ch == ' ' || l.ch == 0) && l.bg == png::Rgb{} && !l.blink;
            };
            if (blank(a) && blank(b)) continue;
            ASSERT_EQ(exporter::safeAnsiCharacter(a.ch), b.ch) << what << " at " << r << "," << c;
            ASSERT_TRUE(a.fg == b.fg && a.bg == b.bg &&
                        (how == Compare::NoBlinking || a.blink == b.blink))
                << what << " at " << r << "," << c;
        }
}

TEST(Outputs, Utf8TextReadsBackAsTheSameCells) {
    for (bool ice : {false, true}) {
        DrawOptions options;
        options.ice = ice;
        DrawnArt art;
        draw(fixture(), "a.ans", options, art);
        const std::string text =
            exporter::utf8Text(art, exporter::codePageOf(""), exporter::TextColours::True);
        // One line a row, each ending in a reset.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), art.canvas->rows());
        EXPECT_NE(text.find("\x1b[0m\n"), std::string::npos);
        // Today's terminals wrap only at the next character: a canvas one wider reads it so.
        // The interpreter keeps the nearest standard colour of a 24-bit background in the
        // attribute, where a bright one reads as blinking: read back in bright backgrounds,
        // with the blinking cells checked apart.
        DrawOptions wider;
        wider.columns = art.columns + 1;
        wider.ice = true;
        DrawnArt back;
        draw(toCp437(text), "a.txt", wider, back);
        expectSameCells(art, back, art.columns, ice ? "ice" : "blink", Compare::NoBlinking);
        EXPECT_EQ(text.find(";5mblink") != std::string::npos, !ice) << text;
    }
}

TEST(Outputs, Utf8TextInFewerColours) {
    DrawnArt art;
    draw("\x1b[0;31;44mR\x1b[1;33mY\x1b[38;2;255;135;0mO", "a.ans", {}, art);
    const std::string xterm =
        exporter::utf8Text(art, exporter::codePageOf(""), exporter::TextColours::Xterm256);
    EXPECT_NE(xterm.find("38;5;124;48;5;19m"), std::string::npos) << xterm;  // AA0000, 0000AA
    EXPECT_NE(xterm.find("38;5;208m"), std::string::npos) << xterm;          // FF8700 itself
    const std::string sixteen =
        exporter::utf8Text(art, exporter::codePageOf(""), exporter::TextColours::Sixteen);
    EXPECT_NE(sixteen.find("\x1b[31;44mR\x1b[93mY"), std::string::npos) << sixteen;
}

TEST(Outputs, CodePagesOfTheFontName) {
    const exporter::CodePage dos = exporter::codePageOf("IBM VGA");
    EXPECT_EQ(dos[0x9B], U'\u00A2');  // ¢
    EXPECT_EQ(dos[0x01], U'\u263A');  // ☺
    const exporter::CodePage latin = exporter::codePageOf("IBM VGA 850");
    EXPECT_EQ(latin[0x9B], U'\u00F8');  // ø
    EXPECT_EQ(latin[0x01], U'\u263A');
    EXPECT_EQ(exporter::codePageOf("IBM EGA43 866")[0x80], U'\u0410');  // А
    const exporter::CodePage amiga = exporter::codePageOf("Amiga Topaz 2+");
    EXPECT_EQ(amiga[0xE9], U'\u00E9');  // é
    EXPECT_EQ(amiga[0x85], U' ');
}

TEST(Outputs, AnsiTextReadsBackAsTheSameCellsAndKeepsTheRecord) {
    // A SAUCE record that asks for 100 columns and iCE colours.
    std::string art = fixture() + "\x1b[100C\x1b[20Dpast eighty\r\n";
    std::string sauce = "SAUCE00" + std::string("Title of it").append(24, ' ') +
                        std::string("Ansel Invent").append(8, ' ') + std::string(20, ' ') +
                        "19951231" + std::string(4, '\0') + "\x01\x01" + "\x64" +
                        std::string(7, '\0') + std::string("\x00\x01", 2) + std::string(22, '\0');
    DrawnArt original;
    draw(art + "\x1a" + sauce, "a.ans", {}, original);
    ASSERT_EQ(original.columns, 100);
    const std::string ansi = exporter::ansiText(original);
    DrawnArt back;
    draw(ansi, "a.ans", {}, back);
    EXPECT_EQ(back.columns, 80);
    EXPECT_TRUE(back.look.ice);
    EXPECT_EQ(back.sauce.title, "Title of it");
    EXPECT_EQ(back.sauce.author, "Ansel Invent");
    EXPECT_EQ(back.sauce.date, "19951231");
    EXPECT_EQ(back.sauce.tInfo1, 80);
    EXPECT_EQ(back.sauce.tInfo2, original.canvas->rows());
    EXPECT_EQ(back.sauce.fileSize + 1, back.sauce.artBytes);  // the art, then Ctrl-Z
    expectSameCells(original, back, 80, "ansi", Compare::Nearest16);
    // No cursor moves and nothing but the 16 colours.
    const std::string text = ansi.substr(0, back.sauce.artBytes);
    EXPECT_EQ(text.find("C"), text.find("CDEF"));
    EXPECT_EQ(text.find("38;"), std::string::npos);

    // Without a record and bright backgrounds, none is added.
    DrawnArt plain;
    draw("\x1b[31mplain", "b.ans", {}, plain);
    EXPECT_EQ(exporter::ansiText(plain), "\x1b[0m\x1b[31mplain\r\n\x1b[0m");
}

TEST(Outputs, ControlCodesOfADosTerminalAreDrawnAsTheirNearestGlyphs) {
    for (int ch : {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1A, 0x1B}) {
        const uint8_t safe = exporter::safeAnsiCharacter(uint8_t(ch));
        EXPECT_NE(safe, ch);
        EXPECT_TRUE(safe >= 0x20 || (safe != 0x07 && safe != 0x08 && safe != 0x09 && safe != 0x0A &&
                                     safe != 0x0D && safe != 0x1A && safe != 0x1B));
    }
    for (int ch = 0x20; ch < 0x100; ++ch) EXPECT_EQ(exporter::safeAnsiCharacter(uint8_t(ch)), ch);
}

TEST(Outputs, TheWebPageHoldsTextColoursAndFont) {
    DrawnArt art;
    draw(fixture(), "a.ans", {}, art);
    std::vector<std::string> warnings;
    const std::string page =
        exporter::htmlPage(art, exporter::codePageOf(""), "<Blue> & co", warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_NE(page.find("<title>&lt;Blue&gt; &amp; co</title>"), std::string::npos);
    EXPECT_NE(page.find("@font-face{font-family:\"IBM VGA 9x16\";src:url(data:font/ttf;base64,"),
              std::string::npos);
    EXPECT_NE(page.find("CC BY-SA 4.0"), std::string::npos);
    EXPECT_NE(page.find("&lt;&amp;&gt; &quot;quoted&quot;"), std::string::npos);
    EXPECT_NE(page.find("color:#0cc863;background:#fa0a4d"), std::string::npos);
    EXPECT_NE(page.find("animation:blink 0.45"), std::string::npos);
    EXPECT_NE(page.find("\u263a\u263b\u2640\u2302\u2591\u2592\u2593\u2588\u2554\u2550\u2557"),
              std::string::npos);
    // One line of the <pre> a row.
    const size_t pre = page.find("<pre"), end = page.find("</pre>");
    EXPECT_EQ(std::count(page.begin() + long(pre), page.begin() + long(end), '\n'),
              art.canvas->rows());
}

}  // namespace
