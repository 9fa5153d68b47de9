// Messages shown on a terminal: control bytes and bytes that are not UTF-8 are shown as \xNN,
// everything else as it is.
#include <gtest/gtest.h>

#include <string>

#include "pc/host/printable.h"
#include "test_names.h"

namespace {

struct PrintableCase {
    const char* label;
    std::string text;
    std::string shown;
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, ShowsControlBytesEscaped) {
    EXPECT_EQ(pc::printable(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Printable,
    ::testing::Values(PrintableCase{"plain text", "PACK.ZIP/old/BLUE.ANS: damaged",
                                    "PACK.ZIP/old/BLUE.ANS: damaged"},
                      PrintableCase{"a title and an erased line", "\x1b]0;PWNED\x07\x1b[2K.ans",
                                    "\\x1b]0;PWNED\\x07\\x1b[2K.ans"},
                      PrintableCase{"line ends, tabs, NUL and DEL",
                                    std::string("a\nb\r\tc\0d\x7f", 9),
                                    "a\\x0ab\\x0d\\x09c\\x00d\\x7f"},
                      PrintableCase{"UTF-8 kept", "caf\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x8e\xa8",
                                    "caf\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x8e\xa8"},
                      PrintableCase{"C1 controls in UTF-8 and raw",
                                    "\xc2\x9b"
                                    "2J \x9b"
                                    "2J",
                                    "\\xc2\\x9b2J \\x9b2J"},
                      PrintableCase{"code page 437 bytes",
                                    "\x8e"
                                    "DITION.ANS",
                                    "\\x8eDITION.ANS"},
                      PrintableCase{"overlong, surrogate and cut sequences",
                                    "\xc0\xaf \xed\xa0\x80 \xe2\x96",
                                    "\\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x96"}),
    [](const auto& p) { return testsupport::caseName(p.param.label); });

TEST(Printable, KeepsTheLineEndsOfAMessageOfSeveralLinesWhenAsked) {
    EXPECT_EQ(pc::printable("one\ntwo\x1b[K", true), "one\ntwo\\x1b[K");
}

}  // namespace
