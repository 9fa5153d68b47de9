// Text files read as numbers, and the run-time error exit.
#include <regex>
#include <variant>

#include "dos_fixture.h"
#include "pc/console.h"
#include "pc/host/screen.h"

using pc::con::TextFile;

namespace {

// One step of reading: a number (and the error it leaves), or the end of a line.
struct Int {
    int32_t value;
    int error = 0;
};
struct Int16 {
    int16_t value;
    int error = 0;
};
struct Line {};
using Step = std::variant<Int, Int16, Line>;

}  // namespace

TEST_F(DosTest, TextFileReadsNumbersAsPascalDoes) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"count line and points",
         "3 points\r\n1 2 3\r\n-4 +5 6\r\n",
         {Int{3}, Line{}, Int{1}, Int{2}, Int{3}, Int{-4}, Int{5}, Int{6}, Line{}, Int{0}}},
        {"blanks, tabs and control characters separate",
         "\t 7\x01\x02 8\n\n\n9",
         {Int{7}, Int{8}, Int{9}, Int{0}}},
        {"missing numbers read as 0", "1 2", {Int{1}, Int{2}, Int{0}, Int{0}}},
        {"Ctrl-Z ends the file", "1 2\x1a 3 4", {Int{1}, Int{2}, Int{0}, Int{0}}},
        {"Ctrl-Z ends a token", "12\x1a", {Int{12}, Int{0}}},
        {"empty file", "", {Int{0}}},
        {"a word is error 106", "5 abc 6", {Int{5}, Int{0, 106}}},
        {"digits then letters", "12abc", {Int{0, 106}}},
        {"a sign alone", "- 5", {Int{0, 106}}},
        {"a remark ends with its line",
         "1 2 3 remark here\r\n4 5 6 more\n7",
         {Int{1}, Int{2}, Int{3}, Line{}, Int{4}, Int{5}, Int{6}, Line{}, Int{7}}},
        {"line ends LF and CR alone", "1 x\n2 y\r3", {Int{1}, Line{}, Int{2}, Line{}, Int{3}}},
        {"reading a line at the end", "5", {Int{5}, Line{}, Line{}, Int{0}}},
        {"32-bit limits",
         "2147483647 -2147483648 2147483648",
         {Int{2147483647}, Int{-2147483647 - 1}, Int{0, 106}}},
        {"16-bit limits",
         "32767 -32768 32768 -40000",
         {Int16{32767}, Int16{-32768}, Int16{0, 106}, Int16{0, 106}}},
    };
    for (const Case& c : cases) {
        put(startDir / "points.dat", c.content);
        TextFile f;
        ASSERT_EQ(f.open("POINTS.DAT"), 0) << c.what;
        int step = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(c.what) + ", step " + std::to_string(step++));
            if (const Int* i = std::get_if<Int>(&s)) {
                EXPECT_EQ(f.readInt(), i->value);
                EXPECT_EQ(f.error(), i->error);
            } else if (const Int16* j = std::get_if<Int16>(&s)) {
                EXPECT_EQ(f.readInt16(), j->value);
                EXPECT_EQ(f.error(), j->error);
            } else {
                f.readLn();
            }
        }
    }
}

TEST_F(DosTest, TextFileReadsAcrossItsBuffer) {
    // Numbers of every width standing across the 512-byte refills.
    std::string content;
    int64_t sum = 0;
    for (int i = 0; i < 2000; ++i) {
        const int v = (i * 7919) % 100003 - 50000;
        content += std::to_string(v) + (i % 5 == 4 ? "\r\n" : " ");
        sum += v;
    }
    put(startDir / "many.dat", content);
    TextFile f;
    ASSERT_EQ(f.open("many.dat"), 0);
    int64_t back = 0;
    for (int i = 0; i < 2000; ++i) back += f.readInt();
    EXPECT_EQ(f.error(), 0);
    EXPECT_EQ(back, sum);
    f.readLn();
    EXPECT_EQ(f.readInt(), 0);
    EXPECT_EQ(f.error(), 0);
}

TEST_F(DosTest, TextFileOpenGivesDosErrors) {
    TextFile f;
    EXPECT_EQ(f.open("POINTS1.DAT"), 2);
    EXPECT_EQ(f.open("NOWHERE\\POINTS1.DAT"), 3);
    EXPECT_EQ(f.readInt(), 0);
    put(startDir / "POINTS1.DAT", "1");
    EXPECT_EQ(f.open("points1.dat"), 0);
    EXPECT_EQ(f.readInt(), 1);
    f.close();
    EXPECT_EQ(f.readInt(), 0);
}

TEST_F(DosTest, RuntimeErrorIsReportedAndEndsWithItsCode) {
    struct Case {
        int code;
        const char* where;
        const char* line;
    };
    for (const Case& c : {Case{2, "0001:0234", "Runtime error 2 at 0001:0234."},
                          Case{106, "0000:01A5", "Runtime error 106 at 0000:01A5."},
                          Case{203, "", "Runtime error 203 at "}}) {
        boot();
        pc::con::start();
        try {
            pc::con::runtimeError(c.code, c.where);
            ADD_FAILURE() << "runtimeError returned";
        } catch (const pc::testing::ProgramExit& e) {
            EXPECT_EQ(e.code, c.code);
        }
        std::string row;
        for (int col = 0; col < 80; ++col) row += char(pc::screen::cell(0, col).ch);
        if (*c.where != 0) {
            EXPECT_EQ(row.substr(0, std::strlen(c.line) + 1), std::string(c.line) + " ");
        } else {  // the place is where it was called from
            EXPECT_TRUE(std::regex_match(
                row.substr(0, 32), std::regex("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\. ")))
                << row;
        }
        EXPECT_EQ(pc::screen::cursorRow(), 1);
    }
}
