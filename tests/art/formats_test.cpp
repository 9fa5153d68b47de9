// The readers of the formats: which format a file is taken for, the layout and cells of each
// format from recipes, the messages of broken files, and the real files of the corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "art/art_file.h"
#include "files.h"
#include "format_recipes.h"
#include "golden.h"
#include "test_names.h"

namespace fs = std::filesystem;

namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A file read as the exporter reads it: its format, layout, cells and messages.
struct Read {
    art::ArtFormat format = art::ArtFormat::Ansi;
    art::FormatLayout layout;
    std::string error;  // from the layout
    std::string note;   // from the cells
    art::Canvas canvas{1};

    // The characters of a row, the canvas width long.
    std::string text(int32_t row) const {
        std::string s;
        for (int32_t c = 0; c < canvas.columns(); ++c) s += char(canvas.at(row, c).ch);
        return s;
    }
    // The attributes of a row as hex digit pairs.
    std::string attrs(int32_t row) const {
        std::string s;
        char hex[3];
        for (int32_t c = 0; c < canvas.columns(); ++c) {
            std::snprintf(hex, sizeof hex, "%02X", canvas.at(row, c).attr);
            s += hex;
        }
        return s;
    }
};

Read readFile(const std::string& file, const std::string& name) {
    Read r;
    art::SpanInput input(bytesOf(file));
    const art::Sauce sauce = art::readSauce(input);
    r.format = art::chooseFormat(sauce, name, input);
    if (r.format == art::ArtFormat::Ansi) return r;
    if (!art::readLayout(input, sauce, r.format, r.layout, r.error)) return r;
    art::ArtFile opened;
    opened.sauce = sauce;
    opened.format = r.format;
    opened.layout = r.layout;
    r.canvas = art::Canvas(r.layout.columns);
    art::CanvasSink sink(r.canvas);
    r.note = art::draw(opened, input, art::RuleSet::Terminal, sink).note;
    return r;
}

std::string sauceOf(uint8_t dataType, uint8_t fileType, uint16_t tInfo1 = 0) {
    recipes::Sauce s;
    s.dataType = dataType;
    s.fileType = fileType;
    s.tInfo1 = tInfo1;
    return recipes::sauce(s);
}

// ---- Which format ----

struct ChoiceCase {
    const char* what;
    std::string file;
    const char* name;
    art::ArtFormat format;
};

class FormatChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FormatChoice, FollowsIdThenSauceThenExtension) {
    const ChoiceCase& c = GetParam();
    art::SpanInput input(bytesOf(c.file));
    EXPECT_EQ(art::chooseFormat(art::readSauce(input), c.name, input), c.format);
}

const std::string Text = "Hello\r\n";

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatChoice,
    ::testing::Values(
        ChoiceCase{"ansi by default", Text, "ART.ANS", art::ArtFormat::Ansi},
        ChoiceCase{"no extension", Text, "README", art::ArtFormat::Ansi},
        ChoiceCase{"bin extension", Text, "art.BIN", art::ArtFormat::Bin},
        ChoiceCase{"xb extension", Text, "ART.xb", art::ArtFormat::XBin},
        ChoiceCase{"adf extension", Text, "A.ADF", art::ArtFormat::ArtWorx},
        ChoiceCase{"idf extension", Text, "A.IDF", art::ArtFormat::IceDraw},
        ChoiceCase{"tnd extension", Text, "A.TND", art::ArtFormat::Tundra},
        ChoiceCase{"pcb extension", Text, "A.PCB", art::ArtFormat::PcBoard},
        ChoiceCase{"avt extension", Text, "A.AVT", art::ArtFormat::Avatar},
        ChoiceCase{"sauce binary text over the extension", Text + sauceOf(5, 40), "A.ANS",
                   art::ArtFormat::Bin},
        ChoiceCase{"sauce xbin", Text + sauceOf(6, 0), "A.TXT", art::ArtFormat::XBin},
        ChoiceCase{"sauce pcboard", Text + sauceOf(1, 4), "A.ANS", art::ArtFormat::PcBoard},
        ChoiceCase{"sauce avatar", Text + sauceOf(1, 5), "A.ANS", art::ArtFormat::Avatar},
        ChoiceCase{"sauce tundradraw", Text + sauceOf(1, 8), "A.ANS", art::ArtFormat::Tundra},
        ChoiceCase{"sauce ansi over the extension", Text + sauceOf(1, 1), "A.BIN",
                   art::ArtFormat::Ansi},
        ChoiceCase{"sauce of another type leaves the extension", Text + sauceOf(1, 3), "A.PCB",
                   art::ArtFormat::PcBoard},
        ChoiceCase{"xbin id over a sauce of ansi", "XBIN\x1A" + Text + sauceOf(1, 1), "A.ANS",
                   art::ArtFormat::XBin},
        ChoiceCase{"tundra id", "\x18TUNDRA24" + Text, "A.ANS", art::ArtFormat::Tundra},
        ChoiceCase{"ice draw id",
                   std::string("\x04"
                               "1.4") +
                       Text,
                   "A", art::ArtFormat::IceDraw}),
    [](const auto& p) { return testsupport::caseName(p.param.what); });

// ---- BIN ----

TEST(Bin, TakesItsWidthFromTheFileTypeFieldOfSauce) {
    // File type 2 is half the width: 4 columns. TInfo1 (80 here) is not BIN's width field.
    const std::string cells = recipes::pairs("ABCDEFGH", "07") + recipes::pairs("I", "4E");
    const Read r = readFile(cells + sauceOf(5, 2, 80), "ART.BIN");
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.layout.columns, 4);
    ASSERT_EQ(r.canvas.rows(), 3);
    EXPECT_EQ(r.text(0), "ABCD");
    EXPECT_EQ(r.text(1), "EFGH");
    EXPECT_EQ(r.canvas.at(2, 0), (art::Cell{'I', 0x4E}));
    EXPECT_TRUE(r.note.empty()) << r.note;
}

TEST(Bin, IsOneHundredSixtyColumnsWithoutAWidth) {
    std::string cells;
    for (int i = 0; i < 161; ++i) cells += recipes::pairs(std::string(1, char('A' + i % 26)), "1F");
    for (const std::string& file : {cells, cells + sauceOf(5, 0)}) {
        const Read r = readFile(file, "ART.BIN");
        EXPECT_EQ(r.layout.columns, 160);
        ASSERT_EQ(r.canvas.rows(), 2);
        EXPECT_EQ(r.canvas.at(1, 0), (art::Cell{'E', 0x1F}));
    }
}

// ---- XBin ----

TEST(XBin, PlainWithPaletteAndFont) {
    recipes::XBin x;
    x.width = 3;
    x.height = 2;
    x.fontHeight = 8;
    x.withPalette = x.withFont = true;
    x.cells = recipes::pairs("abcdef", "0718293A4B5C");
    const std::string file = recipes::xbin(x);
    const Read r = readFile(file, "ART.XB");
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.layout.columns, 3);
    EXPECT_EQ(r.layout.rows, 2);
    EXPECT_EQ(r.layout.glyphCount, 256);
    EXPECT_EQ(r.layout.fontHeight, 8);
    EXPECT_EQ(r.layout.fontAt, 11u + 48u);
    EXPECT_EQ(r.layout.dataAt, 11u + 48u + 256u * 8u);
    ASSERT_TRUE(r.layout.hasPalette);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(r.layout.palette.colour[i][c], recipes::paletteComponent(i, c));
    EXPECT_FALSE(r.layout.iceColours);
    EXPECT_EQ(r.text(0), "abc");
    EXPECT_EQ(r.attrs(0), "071829");
    EXPECT_EQ(r.attrs(1), "3A4B5C");
    EXPECT_TRUE(r.note.empty()) << r.note;
}

TEST(XBin, CompressedWithTwoBanksAndItsPaletteGivesThePlainCells) {
    recipes::XBin x;
    x.width = 70;  // runs longer than a row, and of every kind
    x.height = 3;
    x.withPalette = x.withFont = x.twoBanks = x.nonBlink = true;
    x.cells = recipes::pairs(std::string(100, '#'), "1F") + recipes::pairs("ABABABAB", "8F") +
              recipes::pairs("QQQQQQ", "010203040506") + recipes::pairs("xyzw", "0E0F4E4F") +
              recipes::pairs(std::string(92, ' '), "07");
    ASSERT_EQ(x.cells.size(), size_t(70 * 3 * 2));
    const Read plain = readFile(recipes::xbin(x), "PLAIN.XB");
    x.compress = true;
    const std::string packed = recipes::xbin(x);
    const Read runs = readFile(packed, "RUNS.XB");
    ASSERT_TRUE(runs.error.empty()) << runs.error;
    EXPECT_TRUE(runs.layout.compressed);
    EXPECT_TRUE(runs.layout.iceColours);
    EXPECT_EQ(runs.layout.glyphCount, 512);
    EXPECT_EQ(runs.layout.dataAt, 11u + 48u + 512u * 16u);
    EXPECT_LT(packed.size(), 11u + 48u + 512u * 16u + x.cells.size());
    ASSERT_EQ(runs.canvas.rows(), 3);
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(runs.text(row), plain.text(row)) << "row " << row;
        EXPECT_EQ(runs.attrs(row), plain.attrs(row)) << "row " << row;
    }
    EXPECT_EQ(runs.canvas.at(1, 30), (art::Cell{'A', 0x8F}));
    EXPECT_EQ(runs.canvas.at(1, 38), (art::Cell{'Q', 0x01}));
    EXPECT_TRUE(runs.note.empty()) << runs.note;
}

TEST(XBin, StopsAtTheHeightOfItsHeader) {
    recipes::XBin x;
    x.width = 2;
    x.height = 1;
    x.cells = recipes::pairs("ABCD", "07");
    const Read r = readFile(recipes::xbin(x), "A.XB");
    EXPECT_EQ(r.canvas.rows(), 1);
    EXPECT_TRUE(r.note.empty()) << r.note;
}

// ---- ArtWorx ADF ----

TEST(Artworx, TakesTheTextColoursOfItsSixtyFourAndItsFont) {
    const std::string cells = recipes::pairs(std::string(80, '-') + "Z", "F1");
    const Read r = readFile(recipes::artworx(cells), "ART.ADF");
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.layout.columns, 80);
    EXPECT_TRUE(r.layout.iceColours);
    EXPECT_EQ(r.layout.fontAt, 193u);
    EXPECT_EQ(r.layout.fontHeight, 16);
    EXPECT_EQ(r.layout.dataAt, 4289u);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(r.layout.palette.colour[i][c], recipes::paletteComponent(i, c)) << i;
    ASSERT_EQ(r.canvas.rows(), 2);
    EXPECT_EQ(r.canvas.at(1, 0), (art::Cell{'Z', 0xF1}));
}

// ---- iCE Draw IDF ----

TEST(IceDraw, ExpandsRunsAndFindsTheFontAndPaletteAtTheEnd) {
    const std::string data =
        recipes::pairs("ab", "1E") + recipes::iceDrawRun(7, '=', 0x4F) + recipes::pairs("c", "07");
    const std::string file = recipes::iceDraw(5, data);
    const Read r = readFile(file, "ART.IDF");
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.layout.columns, 5);
    EXPECT_EQ(r.layout.fontAt, file.size() - 4096 - 48);
    EXPECT_EQ(r.layout.palette.colour[15][1], recipes::paletteComponent(15, 1));
    ASSERT_EQ(r.canvas.rows(), 2);
    EXPECT_EQ(r.text(0), "ab===");
    EXPECT_EQ(r.text(1), "====c");
    EXPECT_EQ(r.attrs(1), "4F4F4F4F07");
    EXPECT_TRUE(r.note.empty()) << r.note;
}

// ---- TundraDraw ----

TEST(Tundra, DrawsInItsColoursOfTwentyFourBitsAndMovesToPositions) {
    using recipes::tundraColour;
    const std::string data = std::string("\x06") + "A" + tundraColour(0xFF8000) +
                             tundraColour(0x102030) + "B" + "\x02" + "C" + tundraColour(0xFFFFFF) +
                             recipes::tundraPosition(2, 78) + "\x04" + "D" +
                             tundraColour(0x0000AA) + "EF";
    const Read r = readFile(recipes::tundra(data), "ART.TND");
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.layout.columns, 80);
    ASSERT_TRUE(r.canvas.hasTrueColours());
    ASSERT_EQ(r.canvas.rows(), 4);
    auto colours = [&](int32_t row, int32_t column) { return r.canvas.colourRow(row)[column]; };
    EXPECT_EQ(r.text(0).substr(0, 3), "ABC");
    EXPECT_EQ(colours(0, 0),
              (art::TrueColours{art::TrueColourBit | 0xFF8000, art::TrueColourBit | 0x102030}));
    EXPECT_EQ(colours(0, 1), colours(0, 0));
    EXPECT_EQ(colours(0, 2).fg, art::TrueColourBit | 0xFFFFFF);
    EXPECT_EQ(r.canvas.at(0, 2).attr, 0x0F);  // nearest: white on black
    EXPECT_EQ(r.canvas.at(2, 78).ch, 'D');
    EXPECT_EQ(colours(2, 78).bg, art::TrueColourBit | 0x0000AA);
    EXPECT_EQ(r.canvas.at(2, 78).attr, 0x1F);
    EXPECT_EQ(r.canvas.at(2, 79).ch, 'E');
    EXPECT_EQ(r.canvas.at(3, 0).ch, 'F');
    EXPECT_TRUE(r.note.empty()) << r.note;
}

// ---- PCBoard ----

TEST(PcBoard, SetsColoursWithAtXAndClearsWithCls) {
    const std::string file =
        "gone@CLS@@X1Fab@X4ec\r\n@XZZd@ e" + std::string(71, '.') + "fg\x1Ahidden";
    const Read r = readFile(file, "ART.PCB");
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.canvas.rows(), 3);
    EXPECT_EQ(r.text(0).substr(0, 4), std::string("abc") + '\0');
    EXPECT_EQ(r.attrs(0).substr(0, 6), "1F1F4E");
    // A code that is not one stays text; the row wraps at 80 columns; Ctrl-Z ends the file.
    EXPECT_EQ(r.text(1).substr(0, 8), "@XZZd@ e");
    EXPECT_EQ(r.canvas.at(1, 0).attr, 0x4E);
    EXPECT_EQ(r.text(2).substr(0, 3), std::string("g") + '\0' + '\0');
}

// ---- Avatar ----

TEST(Avatar, CarriesOutItsCommandsAndRepeats) {
    const std::string file = std::string("junk\x0C") + "\x16\x01\x1F" + "A" + "\x19-\x04" +
                             "\x16\x02" + "B" + "\x16\x08\x03\x05" + "C" + "\x16\x03" + "D" +
                             "\x16\x05\x16\x05" + "E" + "\x16\x19\x02xy\x03" + "\r\n\r\nrow" +
                             "\x16\x05\x16\x07";
    const Read r = readFile(file, "ART.AVT");
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.canvas.rows(), 4);
    EXPECT_EQ(r.text(0).substr(0, 7), "A----B" + std::string(1, '\0'));
    EXPECT_EQ(r.attrs(0).substr(0, 12), "1F1F1F1F1F9F");
    // ^V^H to row 3, column 5; ^V^C up; ^V^E twice left; the pattern "xy" three times.
    EXPECT_EQ(r.canvas.at(2, 4), (art::Cell{'C', 0x9F}));
    EXPECT_EQ(r.text(1).substr(4, 8), "Exyxyxy" + std::string(1, '\0'));
    // ^V^G clears the rest of the row in the attribute, from the cursor after "ro".
    EXPECT_EQ(r.text(3).substr(0, 4), "ro  ");
    EXPECT_EQ(r.canvas.at(3, 79), (art::Cell{' ', 0x9F}));
    EXPECT_TRUE(r.note.empty()) << r.note;
}

// ---- A sink that is full ----

// Full from a row on; counts the cells it is given after that.
class RowLimitSink final : public art::CellSink {
  public:
    explicit RowLimitSink(int32_t rows) : rows_(rows) {}
    int32_t columns() const override { return 80; }
    void put(int32_t row, int32_t, art::Cell) override { take(row); }
    void putTrue(int32_t row, int32_t, art::Cell, art::TrueColours) override { take(row); }
    void clear() override {}
    void eraseLine(int32_t row, int32_t, art::Cell) override { take(row); }
    bool stopRequested() override { return full_; }
    bool full() const { return full_; }
    int afterFull = 0;

  private:
    void take(int32_t row) {
        if (full_) ++afterFull;
        if (row >= rows_) full_ = true;
    }
    int32_t rows_;
    bool full_ = false;
};

TEST(FullSink, GetsNoMoreCellsFromAnyReader) {
    // Avatar's area fill and repeats, a long BIN and a run of iCE Draw, each well past 2 rows.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"A.AVT", std::string("\x16\x0D\x07#\x20\x50") + "\x19-\xFF\x19=\xFF"},
        {"A.PCB", std::string(500, 'p')},
        {"A.BIN", recipes::pairs(std::string(500, 'b'), "07")},
        {"A.IDF", recipes::iceDraw(10, recipes::iceDrawRun(300, 'i', 7))},
        {"A.TND", recipes::tundra(std::string(500, 't'))},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        art::SpanInput input(bytesOf(file));
        const art::ArtFile art = art::open(input, name);
        ASSERT_TRUE(art.drawable()) << art.refusal;
        RowLimitSink sink(2);
        art::draw(art, input, art::RuleSet::Terminal, sink);
        EXPECT_TRUE(sink.full());
        EXPECT_EQ(sink.afterFull, 0);
    }
}

// ---- Broken files ----

struct BrokenCase {
    const char* what;
    std::string file;
    const char* name;
    std::string message;  // a part of the layout's error, or of the cells' note
};

class BrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFile, SaysWhatIsWrong) {
    const BrokenCase& c = GetParam();
    const Read r = readFile(c.file, c.name);
    const std::string said = r.error.empty() ? r.note : r.error;
    EXPECT_NE(said.find(c.message), std::string::npos) << "said: " << said;
    // The viewer shows a layout's message in its one-row message box.
    EXPECT_LE(r.error.size(), 76u) << r.error;
}

recipes::XBin xbinWith(bool font, bool palette, bool compress, const std::string& cells) {
    recipes::XBin x;
    x.withFont = font;
    x.withPalette = palette;
    x.compress = compress;
    x.cells = cells;
    return x;
}

std::string cut(const std::string& s, size_t n) {
    return s.substr(0, s.size() - n);
}

const std::string EightCells = recipes::pairs("ABCDEFGH", "07");

INSTANTIATE_TEST_SUITE_P(
    Messages, BrokenFile,
    ::testing::Values(
        BrokenCase{"xbin header", "XBIN\x1A\x04", "A.XB",
                   "XBin: the header (11 bytes at 0) runs past the art's 6 bytes"},
        BrokenCase{"xbin without id", "XBAN\x1A" + std::string(20, '\0'), "A.XB",
                   "XBin: no XBin header"},
        BrokenCase{"xbin without image",
                   "XBIN\x1A" + recipes::word(0) + recipes::word(5) + "\x10" + '\0', "A.XB",
                   "no image: the header gives 0 columns and 5 rows"},
        BrokenCase{"xbin palette", cut(recipes::xbin(xbinWith(false, true, false, "")), 10), "A.XB",
                   "the palette (48 bytes at 11) runs past the art's 49 bytes"},
        BrokenCase{"xbin font", cut(recipes::xbin(xbinWith(true, true, false, "")), 1), "A.XB",
                   "the font (4096 bytes at 59) runs past the art's 4154 bytes"},
        BrokenCase{"xbin font height",
                   "XBIN\x1A" + recipes::word(1) + recipes::word(1) + char(33) + '\x02', "A.XB",
                   "the font's height is 33"},
        BrokenCase{"xbin two banks without a font",
                   "XBIN\x1A" + recipes::word(1) + recipes::word(1) + char(16) + '\x10', "A.XB",
                   "asks for 512 characters but holds no font"},
        BrokenCase{"xbin short data",
                   recipes::xbin(xbinWith(false, false, false, EightCells.substr(0, 10))), "A.XB",
                   "the cell data ends at row 2 of 2, column 2"},
        BrokenCase{"xbin run past the end",
                   cut(recipes::xbin(xbinWith(false, false, true, EightCells)), 3), "A.XB",
                   "runs past the end of the data, at row 2 of 2"},
        BrokenCase{"artworx font", std::string(1, '\x01') + std::string(192 + 100, '\0'), "A.ADF",
                   "ArtWorx ADF: the font (4096 bytes at 193) runs past the art's"},
        BrokenCase{"ice draw tail", recipes::iceDraw(80, "").substr(0, 100), "A.IDF",
                   "no room for the font and palette (4144 bytes) after the header"},
        BrokenCase{"ice draw columns",
                   std::string("\x04"
                               "1.4") +
                       recipes::word(9) + recipes::word(0) + recipes::word(3) + recipes::word(0) +
                       std::string(4200, '\0'),
                   "A.IDF", "the header's last column (3) lies before its first (9)"},
        BrokenCase{"ice draw width", recipes::iceDrawTo(0xFFFF, 0x3FFF, ""), "A.IDF",
                   "the header's width (65536 columns) is more than 65535"},
        BrokenCase{"ice draw run",
                   recipes::iceDraw(80, recipes::iceDrawRun(3, 'x', 7).substr(0, 4)), "A.IDF",
                   "the run at byte 12 runs past the end of the data"},
        BrokenCase{"tundra header", "\x18TUNDRA", "A.TND",
                   "TundraDraw: the header (9 bytes at 0) runs past the art's 7 bytes"},
        BrokenCase{"tundra position", recipes::tundra("ab" + recipes::tundraPosition(0, 80)),
                   "A.TND", "the position at byte 11 (row 0, column 80) lies outside the art"},
        BrokenCase{"tundra colour", recipes::tundra(std::string("\x06x\x00\x01", 4)), "A.TND",
                   "the colour at byte 9 runs past the end of the data"},
        BrokenCase{"avatar command", "ab\x16", "A.AVT", "the command at byte 2 runs past the end"},
        BrokenCase{"avatar unknown command", "\x16\x63", "A.AVT",
                   "an unknown command ^V 99 at byte 0"},
        BrokenCase{"avatar repeat", "\x19x", "A.AVT", "the repeat at byte 0 runs past the end"},
        BrokenCase{"bin without cells", std::string("A"), "A.BIN",
                   "BIN: no cells (the art is 1 byte)"}),
    [](const auto& p) { return testsupport::caseName(p.param.what); });

// ---- The real files ----

std::string corpusFile(const std::string& name) {
    return testsupport::readBytes(fs::path(CORPUS_DIR) / "formats" / name);
}

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, ReadsWithoutFault) {
    const Read r = readFile(corpusFile(GetParam()), GetParam());
    ASSERT_NE(r.format, art::ArtFormat::Ansi);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.note.empty()) << r.note;
    EXPECT_GT(r.canvas.rows(), 10);
    if (r.layout.rows > 0) {
        EXPECT_EQ(r.canvas.rows(), r.layout.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CorpusFile,
                         ::testing::ValuesIn(testsupport::corpusNames(fs::path(CORPUS_DIR) /
                                                                      "formats")),
                         [](const auto& p) { return testsupport::caseName(p.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);

// What a cell shows with the standard font: blanks (0, 32, 255) show no foreground, the full
// block no background.
std::string shown(const Read& r, int32_t row) {
    std::string s;
    char cell[8];
    for (int32_t c = 0; c < r.canvas.columns(); ++c) {
        const art::Cell k = r.canvas.at(row, c);
        const bool blank = k.ch == 0 || k.ch == 32 || k.ch == 255;
        std::snprintf(cell, sizeof cell, "%02X%c%c ", blank ? 32 : k.ch,
                      blank ? '.' : "0123456789ABCDEF"[k.attr & 15],
                      k.ch == 219 ? '.' : "0123456789ABCDEF"[k.attr >> 4]);
        s += cell;
    }
    return s;
}

TEST(Corpus, CompressedAndPlainXBinShowTheSame) {
    const std::string packed = corpusFile("om-nouchka2-compressed.xb");
    if (packed.empty()) GTEST_SKIP() << "the shared art corpus is not there";
    const Read a = readFile(packed, "a.xb");
    const Read b = readFile(corpusFile("om-nouchka2-plain.xb"), "b.xb");
    ASSERT_EQ(a.canvas.rows(), 138);
    ASSERT_EQ(b.canvas.rows(), 138);
    for (int32_t row = 0; row < a.canvas.rows(); ++row)
        ASSERT_EQ(shown(a, row), shown(b, row)) << "row " << row;
}

TEST(Corpus, TheSamePieceInBinXBinAndArtworxShowsTheSame) {
    const std::string bin = corpusFile("bs-alove.bin");
    if (bin.empty()) GTEST_SKIP() << "the shared art corpus is not there";
    const Read b = readFile(bin, "bs-alove.bin");
    const Read x = readFile(corpusFile("bs-alove.xb"), "bs-alove.xb");
    const Read a = readFile(corpusFile("bs-alove.adf"), "bs-alove.adf");
    ASSERT_EQ(x.layout.columns, 80);
    ASSERT_EQ(a.canvas.rows(), x.canvas.rows());
    for (int32_t row = 0; row < x.canvas.rows(); ++row)
        EXPECT_EQ(shown(a, row), shown(x, row)) << "row " << row;
    // The BIN holds the same pairs at 160 columns: two rows of the others a row.
    ASSERT_EQ(b.layout.columns, 160);
    for (int32_t row = 0; row + 1 < x.canvas.rows(); row += 2)
        EXPECT_EQ(shown(b, row / 2), shown(x, row) + shown(x, row + 1)) << "row " << row;
}

// ---- The seeds of the fuzz target ----

struct Seed {
    const char* name;
    std::string bytes;
    const char* error;  // what the layout says of a broken file; empty for a sound one
};

// Small files of every format, from the recipes above, as the fuzz target's seeds, and the
// broken files it found.
std::vector<Seed> seeds() {
    recipes::XBin x;
    x.width = 5;
    x.height = 3;
    x.fontHeight = 8;
    x.withPalette = x.withFont = x.twoBanks = x.compress = true;
    x.cells = recipes::pairs("AAAAABABABQQQQQ", "1F1F1F1F1F8F8F8F8F8F0102030405");
    recipes::XBin plain = x;
    plain.withFont = plain.twoBanks = plain.compress = false;
    recipes::Sauce binSauce;
    binSauce.dataType = 5;
    binSauce.fileType = 4;
    binSauce.flags = 0x03;
    binSauce.fontName = "IBM VGA";
    return {
        {"compressed.xb", recipes::xbin(x), ""},
        {"plain.xb", recipes::xbin(plain), ""},
        {"sauce.bin",
         recipes::pairs("ABCDEFGHIJKLMNOP", "071F2E3D4C5B6A7988F0E1D2C3B4A596") +
             recipes::sauce(binSauce),
         ""},
        {"art.adf", recipes::artworx(recipes::pairs("wxyz", "1E")), ""},
        {"runs.idf",
         recipes::iceDraw(4, recipes::pairs("ab", "07") + recipes::iceDrawRun(5, '#', 0x4E)), ""},
        // A width of 65536 columns by the header, no cells.
        {"wide.idf", recipes::iceDrawTo(0xFFFF, 0x3FFF, ""), "width (65536 columns)"},
        {"colours.tnd",
         recipes::tundra("\x06"
                         "A" +
                         recipes::tundraColour(0xFF8000) + recipes::tundraColour(0x000040) + "BC" +
                         recipes::tundraPosition(1, 2) +
                         "\x02"
                         "D" +
                         recipes::tundraColour(0x00FF00)),
         ""},
        {"codes.pcb", "@CLS@@X1FHello @X4eworld\r\n@XZZ@X07end\x1A", ""},
        {"commands.avt",
         std::string("\x0C\x16\x01\x1FHi\x19-\x05\x16\x08\x02\x03X\x16\x07") +
             "\x16\x19\x02"
             "ab\x03\x16\x0D\x4E*\x02\x02\r\n",
         ""},
    };
}

TEST(FuzzSeeds, AreTheRecipesOfToday) {
    for (const Seed& seed : seeds()) {
        const fs::path path = fs::path(SEEDS_DIR) / seed.name;
        if (testsupport::renewingGoldens()) {
            testsupport::writeBytes(path, seed.bytes);
            continue;
        }
        EXPECT_EQ(testsupport::readBytes(path), seed.bytes)
            << path << " differs from its recipe (make goldens renews the seeds)";
        const Read r = readFile(seed.bytes, seed.name);
        EXPECT_TRUE(r.note.empty()) << seed.name << ": " << r.note;
        if (*seed.error == '\0')
            EXPECT_TRUE(r.error.empty()) << seed.name << ": " << r.error;
        else
            EXPECT_NE(r.error.find(seed.error), std::string::npos) << seed.name << ": " << r.error;
    }
}

}  // namespace
