// Short names, aliases and masks.
#include <algorithm>
#include <map>

#include "dos_fixture.h"

using pc::detail::DosEntry;
using pc::detail::listFolder;
using pc::detail::matchesTemplate;
using pc::detail::searchTemplate;

namespace {

std::map<std::string, std::string> aliasesOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const DosEntry& e : listFolder(folder.string(), folder.string())) {
        out[e.hostName] = e.dosName;
    }
    return out;
}

}  // namespace

TEST_F(DosTest, HostNamesBecomeShortNamesOrStableAliases) {
    struct Case {
        const char* host;
        const char* dos;
    };
    const Case cases[] = {
        // Both are ART.ANS once upper-cased: the first in sorted order keeps it.
        {"Art.Ans", "ART.ANS"},
        {"art.ans", "ART~1.ANS"},
        {"README", "README"},
        {"LongFileName.ansi", "LONGFI~1.ANS"},
        {"LongFileNameTwo.ansi", "LONGFI~2.ANS"},
        {"my file.txt", "MYFILE~1.TXT"},
        {".profile", "PROFIL~1"},
        {"a.b.c", "AB~1.C"},
        {"x+y.ans", "X_Y~1.ANS"},
        {"\xc3\xbc"
         "ber.gif",
         "_BER~1.GIF"},
        {"name.", "NAME~1"},
        {"12345678.123", "12345678.123"},
        {"123456789", "123456~1"},
    };
    std::map<std::string, std::string> expected;
    for (const Case& c : cases) expected[c.host] = c.dos;

    // Made in two orders in two folders: the aliases depend on the names only.
    const fs::path one = base / "one", two = base / "two";
    for (const Case& c : cases) put(one / c.host, "x");
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) put(two / it->host, "x");
    EXPECT_EQ(aliasesOf(one), expected);
    EXPECT_EQ(aliasesOf(two), expected);
    EXPECT_EQ(aliasesOf(one), aliasesOf(one));
}

TEST_F(DosTest, AliasNumbersSkipNamesTakenAndShortenTheBase) {
    const fs::path folder = base / "many";
    put(folder / "LONGFI~2.ANS", "x");  // a real name that looks like an alias
    for (int i = 0; i < 11; ++i) {
        put(folder / ("longfilename" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ans"),
            "x");
    }
    const auto names = aliasesOf(folder);
    EXPECT_EQ(names.at("longfilename00.ans"), "LONGFI~1.ANS");
    EXPECT_EQ(names.at("longfilename01.ans"), "LONGFI~3.ANS");
    EXPECT_EQ(names.at("longfilename08.ans"), "LONGF~10.ANS");
    EXPECT_EQ(names.at("LONGFI~2.ANS"), "LONGFI~2.ANS");
}

TEST(DosMasks, MatchAsDos) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.ANS", "ART.ANS", true},
        {"*.ans", "ART.ANS", true},
        {"*.ANS", "ART.AN", false},
        {"*", "README", true},
        {"*", "ART.ANS", false},
        {"*.", "README", true},
        {"*.*", "ART.ANS", true},
        {"*.*", "README", true},
        {"A?T.ANS", "ART.ANS", true},
        {"ART?.ANS", "ART.ANS", true},  // "?" matches nothing at the end of a part
        {"AR??????.A??", "ART.A", true},
        {"?RT.ANS", "RT.ANS", false},    // but not in the middle
        {"AR*X.ANS", "ARBC.ANS", true},  // what follows "*" in a part is ignored
        {"*.A*", "ART.ANS", true},
        {"*.A*", "ART", false},
        {"ART", "ART.ANS", false},
        {"ART.ANS", "ART.ANS", true},
        {"LONGFILENAME.ANS", "LONGFILE.ANS", true},  // cut to 8.3 as DOS cuts it
        {"????????.???", "12345678.123", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesTemplate(searchTemplate(c.mask), c.name), c.match)
            << c.mask << " against " << c.name;
    }
}

// A folder is listed through the drive's root as a file is opened: a folder that is a link out
// of the drive (swapped in after its path was found) lists nothing, one inside it lists.
TEST_F(DosTest, AFolderLeadingOutOfTheDriveListsNothing) {
    put(base / "outside" / "secret.ans", "outside");
    put(startDir / "inner" / "art.ans", "inside");
    fs::create_directory_symlink(base / "outside", startDir / "away");
    fs::create_directory_symlink("inner", startDir / "near");
    const std::string root = startDir.string();
    EXPECT_TRUE(listFolder(root, root + "/away").empty());
    const auto near = listFolder(root, root + "/near");
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].dosName, "ART.ANS");
}
