// Where the cursor and the characters go under the two rule sets, on the bytes where they part:
// the edges of cursor moves, sequences and strings the viewer does not know, TAB. Each case
// gives every row of the canvas, an untouched cell as '.', without the untouched end of a row.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "art/read.h"
#include "test_names.h"

namespace {

using art::RuleSet;

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::vector<std::string> rowsOf(const std::string& text, RuleSet rules) {
    art::Canvas canvas(80);
    art::readAnsi(bytesOf(text), art::readSauce(bytesOf(text)), rules, canvas);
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
    RuleSet rules;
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

constexpr RuleSet Terminal = RuleSet::Terminal;
constexpr RuleSet Viewer = RuleSet::Viewer;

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
        RulesCase{"osc up to bel",
                  Terminal,
                  "a\x1b]0;title\x07"
                  "b",
                  {"ab"}},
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
        RulesCase{"escape 7 and 8 save and restore",
                  Terminal,
                  "ab\x1b"
                  "7\r\ncd\x1b"
                  "8X",
                  {"abX", "cd"}},
        RulesCase{"escape E next line",
                  Terminal,
                  "ab\x1b"
                  "Ec",
                  {"ab", "c"}},
        RulesCase{"escape D index",
                  Terminal,
                  "ab\x1b"
                  "Dc",
                  {"ab", "..c"}},
        RulesCase{"escape M reverse index", Terminal, "\r\nab\x1bMc", {"..c", "ab"}},
        // The viewer's own reading: any byte but a digit, "?" and ";" is a final byte, and ESC
        // drops the byte after it.
        RulesCase{"viewer dos driver mode", Viewer, "a\x1b[=7hb", {"a7hb"}},
        RulesCase{"viewer colon", Viewer, "a\x1b[38:5:196mb", {"a5:196mb"}},
        RulesCase{"viewer osc",
                  Viewer,
                  "a\x1b]0;t\x07"
                  "b",
                  {"a0;t\x07"
                   "b"}},
        // TAB.
        RulesCase{"tab to the next multiple of 8", Terminal, "a\tb", {"a.......b"}},
        RulesCase{"tab from a multiple of 8", Terminal, "abcdefgh\tX", {"abcdefgh........X"}},
        RulesCase{"tab stops at the last column", Terminal, "\x1b[1;76H\tX", {Dots79 + "X"}},
        RulesCase{"viewer tab is a glyph", Viewer, "a\tb", {"a\tb"}}),
    [](const auto& p) { return testsupport::caseName(p.param.what); });

}  // namespace
