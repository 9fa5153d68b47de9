// The SAUCE reader: browser summaries and the information screen, over fixture files made
// here from readable recipes.
#include <gtest/gtest.h>

#include <cstring>

#include "pc/host/testing.h"
#include "sauce/sauce_screen.h"
#include "support.h"
#include "textui/menuset.h"
#include "textui/screen.h"

namespace {

const std::string art = "\x1b[1;34mHarbour\r\n\x1a";

class SauceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::testing::boot({}, dir.path().string());
        applyMenuSet();
    }
    TempDir dir;
};

struct SummaryCase {
    const char* name;
    std::string bytes;
    bool found;
    std::string title, author;
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

SauceFields harbour() {
    SauceFields f;
    f.title = "Harbour at Dusk";
    f.author = "Ilse Varn";
    f.group = "Nightfall Atelier";
    return f;
}

std::vector<SummaryCase> summaryCases() {
    SauceFields other = harbour();
    other.id = "SAUCX";
    SauceFields nul = harbour();
    nul.title = std::string("Ten chars!") + '\0' + "hidden";
    SauceFields full = harbour();
    full.title = std::string(35, 'T');
    full.author = std::string(20, 'A');
    return {
        {"WithRecord", art + sauceRecord(harbour()), true, "Harbour at Dusk" + std::string(20, ' '),
         "Ilse Varn" + std::string(11, ' ')},
        {"FullFieldsWithoutTerminator", art + sauceRecord(full), true, std::string(35, 'T'),
         std::string(20, 'A')},
        {"NulEndsTheTitle", art + sauceRecord(nul), true, "Ten chars!",
         "Ilse Varn" + std::string(11, ' ')},
        {"FifthLetterMustBeE", art + sauceRecord(other), false, "", ""},
        {"NoRecord", art + std::string(200, 'x'), false, "", ""},
        {"HundredBytesStartingWithSauce", "SAUCE00" + std::string(93, 'x'), false, "", ""},
        {"RecordAloneIsEnough", sauceRecord(harbour()), true,
         "Harbour at Dusk" + std::string(20, ' '), "Ilse Varn" + std::string(11, ' ')},
        {"Empty", "", false, "", ""},
    };
}

class SauceSummaryTest : public SauceTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(SauceSummaryTest, FillsTheSlotOnlyForARecord) {
    const SummaryCase& c = GetParam();
    dir.write("ART.ANS", c.bytes);
    std::memset(&sauceSummaries, '#', sizeof sauceSummaries);
    EXPECT_EQ(readSauceSummary("ART.ANS", 7), c.found);
    if (c.found) {
        EXPECT_STREQ(sauceSummaries.name[7], "ART.ANS");
        EXPECT_EQ(std::string(sauceSummaries.title[7]), c.title);
        EXPECT_EQ(std::string(sauceSummaries.author[7]), c.author);
    } else {
        for (char b : sauceSummaries.name[7]) ASSERT_EQ(b, '#');
        for (char b : sauceSummaries.title[7]) ASSERT_EQ(b, '#');
    }
    for (char b : sauceSummaries.title[6]) ASSERT_EQ(b, '#');
}

INSTANTIATE_TEST_SUITE_P(Cases, SauceSummaryTest, ::testing::ValuesIn(summaryCases()),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(SauceTest, MissingFileHasNoSummary) {
    EXPECT_FALSE(readSauceSummary("NONE.ANS", 0));
}

// The value column of a row of the information screen, up to its last non-blank.
std::string valueAt(int row) {
    std::string s = textRow(row).substr(29, 36);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(SauceTest, InformationScreenShowsEveryField) {
    SauceFields f = harbour();
    f.fileSize = 70000;
    f.tFlags = 1;
    f.version = "00";
    dir.write("HARBOUR.ANS", art + sauceRecord(f));
    drawSauceInfo("HARBOUR.ANS");
    EXPECT_EQ(charAt(15, 29), menuSet.frameChars[4]);
    EXPECT_EQ(charAt(65, 39), menuSet.frameChars[7]);
    EXPECT_EQ(textRow(30).substr(32, 16), "SAUCE Version 00");
    EXPECT_EQ(attrAt(32, 30), menuSet.highlightAttr);
    const char* labels[] = {"Title",     "Author",    "Group", "File Name",
                            "File Type", "File Size", "Date",  "ICE Color"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(textRow(31 + i).substr(17, std::strlen(labels[i])), labels[i]);
        EXPECT_EQ(attrAt(17, 31 + i), menuSet.normalAttr);
        EXPECT_EQ(attrAt(29, 31 + i), menuSet.highlightAttr);
    }
    EXPECT_EQ(valueAt(31), "Harbour at Dusk");
    EXPECT_EQ(valueAt(32), "Ilse Varn");
    EXPECT_EQ(valueAt(33), "Nightfall Atelier");
    EXPECT_EQ(valueAt(34), "HARBOUR.ANS");
    EXPECT_EQ(valueAt(35), "ANSI");
    EXPECT_EQ(valueAt(36), "70000");
    EXPECT_EQ(valueAt(37), "10/01/94");
    EXPECT_EQ(valueAt(38), "Active");
    // Page 0 is untouched.
    EXPECT_EQ(charAt(29, 10), ' ');
}

TEST_F(SauceTest, InformationScreenTypeNamesAndFlags) {
    struct Case {
        uint8_t dataType, fileType, tFlags;
        const char* type;
        const char* ice;
    } cases[] = {
        {1, 1, 0, "ANSI", "Not Active"}, {0, 0, 0, "None", "Not Active"},
        {0, 1, 0, "", "Not Active"},     {1, 6, 0, "", "Not Active"},
        {2, 0, 0, "GIF", "Not Active"},  {4, 21, 0, "Patch16", "Not Active"},
        {5, 0, 1, "Binary", "Active"},   {6, 0, 0, "", "Not Active"},
        {255, 255, 3, "", "Active"},     {1, 22, 2, "", "Not Active"},
    };
    for (const Case& c : cases) {
        SauceFields f = harbour();
        f.dataType = c.dataType;
        f.fileType = c.fileType;
        f.tFlags = c.tFlags;
        dir.write("T.ANS", art + sauceRecord(f));
        drawSauceInfo("T.ANS");
        EXPECT_EQ(valueAt(35), c.type) << int(c.dataType) << "/" << int(c.fileType);
        EXPECT_EQ(valueAt(38), c.ice) << int(c.tFlags);
    }
}

TEST_F(SauceTest, InformationScreenAcceptsAnyFifthLetter) {
    SauceFields f = harbour();
    f.id = "SAUCX";
    dir.write("X.ANS", art + sauceRecord(f));
    drawSauceInfo("X.ANS");
    EXPECT_EQ(valueAt(31), "Harbour at Dusk");
    EXPECT_FALSE(readSauceSummary("X.ANS", 0));
}

TEST_F(SauceTest, WithoutRecordTheSmallBoxIsShown) {
    for (const char* name : {"SHORT.ANS", "NONE.ANS"}) {
        dir.write("SHORT.ANS", "SAUCE00" + std::string(93, ' '));
        drawSauceInfo(name);
        EXPECT_EQ(charAt(24, 35), menuSet.frameChars[4]) << name;
        EXPECT_EQ(charAt(56, 37), menuSet.frameChars[7]) << name;
        EXPECT_EQ(textRow(36).substr(26, 29), "No SAUCE information for file") << name;
        EXPECT_EQ(charAt(17, 31), ' ') << name;
    }
}

TEST_F(SauceTest, ReadingClosesTheFile) {
    // DOS has a limited number of handles: reading many times must not use them up.
    dir.write("ART.ANS", art + sauceRecord(harbour()));
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(readSauceSummary("ART.ANS", 0)) << "read " << i;
    dir.write("NO.ANS", art);
    for (int i = 0; i < 300; ++i) ASSERT_FALSE(readSauceSummary("NO.ANS", 0)) << "read " << i;
    EXPECT_TRUE(readSauceSummary("ART.ANS", 1));
}

}  // namespace
