// The canvas of cells: the interpreter's terminal rules in small recipes, where the two rule
// sets part, its viewer rules against the viewer's own page buffer over the corpus, the SAUCE
// record and the width rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "art/art_file.h"
#include "art/sauce.h"
#include "files.h"
#include "test_names.h"
#include "textart/render.h"

namespace fs = std::filesystem;

namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

art::Canvas draw(const std::string& art, art::RuleSet set = art::RuleSet::Terminal,
                 int32_t columns = 0) {
    art::SpanInput input(bytesOf(art));
    const art::ArtFile file = art::open(input, "ART.ANS");
    art::Canvas canvas(art::drawingColumns(file, set, columns));
    art::CanvasSink sink(canvas);
    art::draw(file, input, set, sink);
    return canvas;
}

// Any ANSI file, for the width of its picture.
const art::ArtFile AnsiFile;

// 128 bytes of SAUCE record: data type 1 (character), the file type, TInfo1, the flags and
// the font name; `comments` comment lines announced.
std::string sauceRecord(uint8_t fileType, uint16_t width, uint8_t flags,
                        const std::string& font = "", uint8_t comments = 0) {
    std::string r(128, '\0');
    r.replace(0, 7, "SAUCE00");
    r.replace(7, 5, "Title");
    r[94] = 1;
    r[95] = char(fileType);
    r[96] = char(width & 0xFF);
    r[97] = char(width >> 8);
    r[104] = char(comments);
    r[105] = char(flags);
    r.replace(106, font.size(), font);
    return r;
}

struct Expect {
    int32_t row, column;
    uint8_t ch, attr;
};

struct TerminalCase {
    const char* name;
    std::string art;
    std::vector<Expect> cells;
    int32_t rows;
};

class TerminalRules : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalRules, CellsLandWhereATerminalPutsThem) {
    const TerminalCase& c = GetParam();
    const art::Canvas canvas = draw(c.art);
    EXPECT_EQ(canvas.rows(), c.rows);
    for (const Expect& e : c.cells) {
        ASSERT_LT(e.row, canvas.rows());
        const art::Cell got = canvas.at(e.row, e.column);
        EXPECT_EQ(got.ch, e.ch) << "row " << e.row << " column " << e.column;
        EXPECT_EQ(got.attr, e.attr) << "row " << e.row << " column " << e.column;
    }
}

const TerminalCase TerminalCases[] = {
    {"LF starts a new row", "ab\ncd", {{1, 0, 'c', 0x07}, {1, 1, 'd', 0x07}}, 2},
    {"CR LF is one new row", "ab\r\ncd", {{1, 0, 'c', 0x07}}, 2},
    {"CR goes to column 0", "abc\rX", {{0, 0, 'X', 0x07}, {0, 1, 'b', 0x07}}, 1},
    {"erase display starts afresh", "ab\r\ncd\x1b[2JX", {{0, 0, 'X', 0x07}}, 1},
    {"erase line takes the current colours",
     "abcd\x1b[3D\x1b[44m\x1b[K",
     {{0, 0, 'a', 0x07}, {0, 1, ' ', 0x17}, {0, 79, ' ', 0x17}},
     1},
    {"rows wrap at the width", std::string(81, 'w'), {{1, 0, 'w', 0x07}}, 2},
    {"a position past the width stays at the last column", "\x1b[1;85HX", {{0, 79, 'X', 0x07}}, 1},
    {"no row limit", "\x1b[600BX", {{600, 0, 'X', 0x07}}, 601},
    {"trailing line ends add no rows", "ab\r\n\r\n\r\n", {{0, 1, 'b', 0x07}}, 1},
    {"SAUCE without a Ctrl-Z is not drawn", "ab" + sauceRecord(1, 80, 0), {{0, 1, 'b', 0x07}}, 1},
    {"comment block is not drawn",
     "ab" + std::string("COMNT") + std::string(64, 'c') + sauceRecord(1, 80, 0, "", 1),
     {{0, 1, 'b', 0x07}},
     1},
    {"colours as the viewer's", "\x1b[1;5;37;44mX", {{0, 0, 'X', 0x9F}}, 1},
};

INSTANTIATE_TEST_SUITE_P(Recipes, TerminalRules, testing::ValuesIn(TerminalCases),
                         [](const testing::TestParamInfo<TerminalCase>& param) {
                             return testsupport::caseName(param.param.name);
                         });

// Where the cursor and the characters go under the two rule sets, on the bytes where they part:
// the edges of cursor moves, sequences and strings the viewer does not know, TAB.
// Every row of the canvas, an untouched cell as '.', without the untouched end of a row.
std::vector<std::string> rowsOf(const std::string& text, art::RuleSet rules) {
    const art::Canvas canvas = draw(text, rules);
    std::vector<std::string> rows;
    for (int32_t r = 0; r < canvas.rows(); ++r) {
        std::string row;
        for (int32_t c = 0; c < canvas.columns(); ++c) {
            const uint8_t ch = canvas.at(r, c).ch;
            row += ch == 0 ? '.' : char(ch);
        }
        row.erase(row.find_last_not_of('.') + 1);
        rows.push_back(row);
    }
    return rows;
}

struct RulesCase {
    const char* what;
    art::RuleSet rules;
    std::string text;
    std::vector<std::string> rows;
};

void PrintTo(const RulesCase& c, std::ostream* os) {
    *os << c.what;
}

class Placement : public ::testing::TestWithParam<RulesCase> {};

TEST_P(Placement, PutsTheCharactersWhereTheRulesSay) {
    const RulesCase& c = GetParam();
    EXPECT_EQ(rowsOf(c.text, c.rules), c.rows);
}

const std::string Dots79(79, '.');

constexpr art::RuleSet Terminal = art::RuleSet::Terminal;
constexpr art::RuleSet Viewer = art::RuleSet::Viewer;

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        // A DOS driver and terminals stop cursor moves at the edge; the viewer does not move.
        RulesCase{"back past column 0 stops there", Terminal, "\x1b[12C\x1b[13DX", {"X"}},
        RulesCase{"the bbs idiom 255D", Terminal, "abc\x1b[255DX", {"Xbc"}},
        RulesCase{"up past row 0 stops there", Terminal, "\x1b[5;5H\x1b[5AX", {"....X"}},
        RulesCase{"viewer back past column 0", Viewer, "\x1b[12C\x1b[13DX", {"............X"}},
        RulesCase{"viewer up past row 0", Viewer, "\x1b[5;5H\x1b[5AX", {"", "", "", "", "....X"}},
        // ECMA-48's grammar: what the terminal rules read and ignore.
        RulesCase{"dos driver mode", Terminal, "a\x1b[=7hb", {"ab"}},
        RulesCase{"private mode", Terminal, "a\x1b[?7hb", {"ab"}},
        RulesCase{"intermediate byte", Terminal, "a\x1b[1*zb", {"ab"}},
        RulesCase{"font selection", Terminal, "a\x1b[0;255 Db", {"ab"}},
        RulesCase{"colon sub-parameters", Terminal, "a\x1b[38:5:196mb", {"ab"}},
        RulesCase{"osc up to bel", Terminal, "a\033]0;title\007b", {"ab"}},
        RulesCase{"osc up to st", Terminal, "a\x1b]0;title\x1b\\b", {"ab"}},
        RulesCase{"dcs", Terminal, "a\x1bP1$r\x1b\\b", {"ab"}},
        RulesCase{"apc pm and sos", Terminal, "a\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\b", {"ab"}},
        RulesCase{"escape with an intermediate", Terminal, "a\x1b(Bb", {"ab"}},
        RulesCase{"unknown escape", Terminal, "a\x1bxb", {"ab"}},
        RulesCase{
            "escape inside a string starts a sequence", Terminal, "ab\x1b]0;t\x1b[1;1HX", {"Xb"}},
        RulesCase{"a glyph ends a string and is drawn", Terminal, "a\x1b]0;t\xdb", {"a\xdb"}},
        RulesCase{"a glyph ends a sequence and is drawn", Terminal, "a\x1b[1\xdb", {"a\xdb"}},
        RulesCase{"a line end inside a sequence acts", Terminal, "ab\x1b[1\r\nc", {"ab", "c"}},
        RulesCase{
            "escape inside a sequence starts the next", Terminal, "ab\x1b[2\x1b[1;1HX", {"Xb"}},
        RulesCase{
            "escape 7 and 8 save and restore", Terminal, "ab\0337\r\ncd\0338X", {"abX", "cd"}},
        RulesCase{"escape E next line", Terminal, "ab\033Ec", {"ab", "c"}},
        RulesCase{"escape D index", Terminal, "ab\033Dc", {"ab", "..c"}},
        RulesCase{"escape M reverse index", Terminal, "\r\nab\x1bMc", {"..c", "ab"}},
        // The viewer's own reading: any byte but a digit, "?" and ";" is a final byte, and ESC
        // drops the byte after it.
        RulesCase{"viewer dos driver mode", Viewer, "a\x1b[=7hb", {"a7hb"}},
        RulesCase{"viewer colon", Viewer, "a\x1b[38:5:196mb", {"a5:196mb"}},
        RulesCase{"viewer osc", Viewer, "a\033]0;t\007b", {"a0;t\007b"}},
        // TAB.
        RulesCase{"tab to the next multiple of 8", Terminal, "a\tb", {"a.......b"}},
        RulesCase{"tab from a multiple of 8", Terminal, "abcdefgh\tX", {"abcdefgh........X"}},
        RulesCase{"tab stops at the last column", Terminal, "\x1b[1;76H\tX", {Dots79 + "X"}},
        RulesCase{"viewer tab is a glyph", Viewer, "a\tb", {"a\tb"}}),
    [](const auto& p) { return testsupport::caseName(p.param.what); });

// The viewer rules are the viewer's interpreter: cell for cell its page buffer, for every row
// the page buffer holds.
TEST(ViewerRules, EveryCorpusFileGivesTheViewersPage) {
    const std::vector<fs::path> files = testsupport::corpusFiles(fs::path(CORPUS_DIR) / "ansi");
    if (files.empty()) GTEST_SKIP() << "the shared art corpus is not there";
    std::vector<uint8_t> page(PageBufferBytes);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string art = testsupport::readBytes(file);
        std::fill(page.begin(), page.end(), uint8_t(0));
        renderAnsiBytes(reinterpret_cast<const uint8_t*>(art.data()), art.size(),
                        RenderTarget::PageText, page.data());
        const art::Canvas canvas = draw(art, art::RuleSet::Viewer);
        ASSERT_EQ(canvas.columns(), 80);
        int mismatches = 0;
        for (int32_t r = 0; r < PageRows && mismatches < 5; ++r) {
            for (int32_t c = 0; c < 80; ++c) {
                const art::Cell got = r < canvas.rows() ? canvas.at(r, c) : art::Cell{};
                const uint8_t* want = &page[size_t(r * 160 + c * 2)];
                if (got.ch != want[0] || got.attr != want[1]) {
                    ADD_FAILURE() << "row " << r << " column " << c << ": " << int(got.ch) << "/"
                                  << int(got.attr) << ", the viewer has " << int(want[0]) << "/"
                                  << int(want[1]);
                    ++mismatches;
                    break;
                }
            }
        }
    }
}

TEST(Sauce, RecordFieldsAndWhereTheArtEnds) {
    const std::string art = "art\x1a";
    const std::string comments = "COMNT" + std::string(128, 'c');
    {
        const art::Sauce s = art::readSauce(bytesOf(art));
        EXPECT_FALSE(s.present);
        EXPECT_EQ(s.artBytes, art.size());
    }
    {
        const std::string file =
            art + comments + sauceRecord(1, 160, 0x01 | 0x02 | 0x08, "IBM VGA  ", 2);
        const art::Sauce s = art::readSauce(bytesOf(file));
        ASSERT_TRUE(s.present);
        EXPECT_EQ(s.artBytes, art.size());
        EXPECT_EQ(s.width(), 160);
        EXPECT_TRUE(s.iceColours());
        EXPECT_EQ(s.letterSpacing(), art::LetterSpacing::EightDots);
        EXPECT_EQ(s.aspect(), art::AspectHint::Stretch);
        EXPECT_EQ(s.fontName, "IBM VGA");  // trailing spaces are not part of the name
        EXPECT_EQ(s.title, "Title");
    }
    {
        // A comment count without its block: the art runs up to the record.
        const std::string file = art + sauceRecord(1, 80, 0x04 | 0x10, "", 3);
        const art::Sauce s = art::readSauce(bytesOf(file));
        EXPECT_EQ(s.artBytes, art.size());
        EXPECT_EQ(s.letterSpacing(), art::LetterSpacing::NineDots);
        EXPECT_EQ(s.aspect(), art::AspectHint::Square);
    }
    {
        // Hints belong to character art: a bitmap's flags mean nothing here.
        std::string record = sauceRecord(1, 160, 0x01);
        record[94] = 2;
        const art::Sauce s = art::readSauce(bytesOf(art + record));
        EXPECT_FALSE(s.iceColours());
        EXPECT_EQ(s.width(), 0);
    }
}

TEST(Width, TheSauceWidthOnlyWhenTheArtUsesIt) {
    const std::string wide = sauceRecord(1, 160, 0);
    const art::Canvas narrow = draw("\x1b[1;70Hlast" + std::string("\x1a") + wide);
    EXPECT_EQ(narrow.columns(), 160);
    EXPECT_EQ(art::pictureColumns(AnsiFile, narrow, 0), 80);
    const art::Canvas used = draw("\x1b[1;100Hpast" + std::string("\x1a") + wide);
    EXPECT_EQ(art::pictureColumns(AnsiFile, used, 0), 160);
    EXPECT_EQ(used.at(0, 99).ch, 'p');
    // A row of 81 in a 160-wide file does not wrap.
    const art::Canvas long81 = draw(std::string(81, 'x') + "\x1a" + wide);
    EXPECT_EQ(long81.rows(), 1);
    EXPECT_EQ(art::pictureColumns(AnsiFile, long81, 0), 160);
    // The viewer rules keep the viewer's 80; --columns overrides both.
    EXPECT_EQ(draw("\x1b[1;100Hx\x1a" + wide, art::RuleSet::Viewer).columns(), 80);
    const art::Canvas forced = draw("ab\x1a" + wide, art::RuleSet::Terminal, 40);
    EXPECT_EQ(forced.columns(), 40);
    EXPECT_EQ(art::pictureColumns(AnsiFile, forced, 40), 40);
    // A record narrower than 80 gives 80.
    EXPECT_EQ(draw("ab\x1a" + sauceRecord(1, 40, 0)).columns(), 80);
}

TEST(Canvas, ALimitEndsTheArtAndSaysSo) {
    art::Canvas canvas(80, 80 * 10);
    canvas.draw(9, 0, {'a', 7});
    EXPECT_FALSE(canvas.full());
    canvas.draw(10, 0, {'b', 7});
    EXPECT_TRUE(canvas.full());
    EXPECT_EQ(canvas.rows(), 10);
    // A row wider than the limit is never kept.
    art::Canvas wide(200, 160);
    wide.draw(0, 0, {'a', 7});
    EXPECT_TRUE(wide.full());
    EXPECT_EQ(wide.rows(), 0);
}

// A destination that is full once its second row is reached, and counts the cells it is
// handed.
class FullAtTheSecondRow final : public art::CellSink {
  public:
    int32_t columns() const override { return 80; }
    void put(int32_t row, int32_t, art::Cell) override {
        ++handed;
        full = full || row > 0;
    }
    void putTrue(int32_t row, int32_t column, art::Cell cell, art::TrueColours) override {
        put(row, column, cell);
    }
    void clear() override {}
    void eraseLine(int32_t, int32_t, art::Cell) override {}
    bool stopRequested() override { return full; }

    size_t handed = 0;
    bool full = false;
};

// A file in memory was drawn to its end after the destination was full: a file of 60 MB over
// the cell limit cost all of its 60 MB.
TEST(Canvas, AFullDestinationEndsAFileInMemoryWithinAChunk) {
    std::string text;
    while (text.size() < (1 << 20)) text += std::string(79, 'x') + "\r\n";
    art::SpanInput input(bytesOf(text));
    const art::ArtFile file = art::open(input, "A.ANS");
    FullAtTheSecondRow sink;
    art::draw(file, input, art::RuleSet::Terminal, sink);
    EXPECT_TRUE(sink.full);
    EXPECT_LE(sink.handed, 79 + art::detail::InputChunkBytes);
}

TEST(BinaryCheck, TextPassesAndOtherFilesAreNamed) {
    EXPECT_EQ(art::binaryReason(bytesOf("\x1b[0;1;33mHello\r\n")), "");
    EXPECT_EQ(art::binaryReason(bytesOf(std::string("GIF89a") + std::string(300, '\0'))),
              "a GIF picture");
    std::string records;
    for (int i = 0; i < 600; ++i) records += char(i % 5 == 0 ? 'A' : i % 7);
    EXPECT_NE(art::binaryReason(bytesOf(records)), "");
    std::string noise;
    uint32_t seed = 1;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise += char(seed >> 24);
    }
    EXPECT_NE(art::binaryReason(bytesOf(noise)), "");
    for (const fs::path& file : testsupport::corpusFiles(fs::path(CORPUS_DIR) / "ansi")) {
        const std::string art = testsupport::readBytes(file);
        const art::Sauce s = art::readSauce(bytesOf(art));
        EXPECT_EQ(art::binaryReason(bytesOf(art).first(s.artBytes)), "") << file.filename();
    }
}

}  // namespace
