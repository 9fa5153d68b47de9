// The archive reader over small archives the tests make: the tree and bytes of each format,
// hostile names and links, damaged and undecodable entries, and the bounds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive_recipes.h"
#include "archives/reader.h"
#include "temp_dir.h"
#include "test_names.h"

namespace {

using archives::Archive;
using archives::ReadStatus;
using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::makeArchive;
using testsupport::withZipMethod;
using testsupport::withZipSize;

std::unique_ptr<Archive> fromBytes(const std::string& bytes, std::string& error) {
    return Archive::open(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()),
                         error);
}

// Every entry as "path" (files) or "path/" (folders), with a file's bytes as read.
std::map<std::string, std::string> contents(Archive& a) {
    std::map<std::string, std::string> out;
    for (size_t i = 0; i < a.entries().size(); ++i) {
        if (a.entries()[i].folder) {
            out[a.path(int(i)) + "/"] = "";
            continue;
        }
        std::vector<uint8_t> bytes;
        std::string reason;
        const ReadStatus s = a.read(int(i), bytes, reason);
        out[a.path(int(i))] =
            s == ReadStatus::Ok ? std::string(bytes.begin(), bytes.end()) : "error: " + reason;
    }
    return out;
}

const std::vector<ArchiveItem> PackItems = {
    {"FILE_ID.DIZ", "An art pack\r\n"}, {"BLUE.ANS", "\x1b[1;34mblue\r\n"},
    {"old/", "", ArchiveItem::Folder},  {"old/GREEN.ANS", std::string(3000, 'g')},
    {"new/deep/RED.ANS", "red"},
};

const std::map<std::string, std::string> PackContents = {
    {"FILE_ID.DIZ", "An art pack\r\n"},
    {"BLUE.ANS", "\x1b[1;34mblue\r\n"},
    {"old/", ""},
    {"old/GREEN.ANS", std::string(3000, 'g')},
    {"new/", ""},
    {"new/deep/", ""},
    {"new/deep/RED.ANS", "red"},
};

class Formats : public ::testing::TestWithParam<ArchiveFormat> {};

TEST_P(Formats, GiveTheTreeAndTheBytesOfEveryFile) {
    std::string error;
    auto a = fromBytes(makeArchive(GetParam(), PackItems), error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_EQ(a->broken(), "");
    EXPECT_EQ(contents(*a), PackContents);
    // Folders before what they hold, and the children of a folder are what lies in it.
    for (size_t i = 0; i < a->entries().size(); ++i) EXPECT_LT(a->entries()[i].parent, int(i));
    std::vector<std::string> top;
    for (int c : a->children(-1)) top.push_back(a->entries()[size_t(c)].name);
    EXPECT_EQ(top, (std::vector<std::string>{"FILE_ID.DIZ", "BLUE.ANS", "old", "new"}));
    EXPECT_EQ(a->entries()[size_t(a->children(-1)[1])].modified, 760000000);
    // Files read in any order, again and again.
    const auto again = contents(*a);
    EXPECT_EQ(again, PackContents);
}

INSTANTIATE_TEST_SUITE_P(Archives, Formats,
                         ::testing::Values(ArchiveFormat::ZipStore, ArchiveFormat::ZipDeflate,
                                           ArchiveFormat::SevenZip, ArchiveFormat::TarGz),
                         [](const auto& p) { return testsupport::formatName(p.param); });

TEST_P(Formats, HandOverTheFilesPassedOnTheWayThatAreWanted) {
    std::string error;
    auto a = fromBytes(makeArchive(GetParam(), PackItems), error);
    ASSERT_NE(a, nullptr) << error;
    int last = -1;
    for (size_t i = 0; i < a->entries().size(); ++i) {
        if (!a->entries()[i].folder) last = int(i);
    }
    std::map<std::string, std::string> passed;
    const Archive::PassedFile keep = [&](int entry, std::vector<uint8_t>& bytes) {
        passed[a->path(entry)] = std::string(bytes.begin(), bytes.end());
    };
    const Archive::WantedFile notGreen = [&](int entry) {
        return a->path(entry) != "old/GREEN.ANS";
    };
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_EQ(a->read(last, bytes, reason, archives::EntryLimit, keep, notGreen), ReadStatus::Ok)
        << reason;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "red");
    EXPECT_EQ(passed, (std::map<std::string, std::string>{{"FILE_ID.DIZ", "An art pack\r\n"},
                                                          {"BLUE.ANS", "\x1b[1;34mblue\r\n"}}));
}

// The files of a big archive read in the order of their names, which is not the archive's:
// with the files passed on the way kept, every header is read twice at most (the table, then
// the one pass), where starting again from the first header for each file read them all again
// and again.
TEST_P(Formats, ReadEveryFileInAnyOrderWithEachHeaderReadOnce) {
    std::vector<ArchiveItem> items;
    for (int i = 0; i < 600; ++i) {
        const int shuffled = (i * 389) % 600;
        items.push_back({"F" + std::to_string(1000 + shuffled) + ".ANS", std::to_string(i)});
    }
    std::string error;
    auto a = fromBytes(makeArchive(GetParam(), items), error);
    ASSERT_NE(a, nullptr) << error;
    std::map<std::string, int> byName;
    for (size_t i = 0; i < a->entries().size(); ++i) byName[a->entries()[i].name] = int(i);
    std::map<int, std::vector<uint8_t>> kept;
    const Archive::PassedFile keep = [&](int entry, std::vector<uint8_t>& bytes) {
        kept[entry] = std::move(bytes);
    };
    const Archive::WantedFile notRead = [&](int entry) { return kept.count(entry) == 0; };
    std::map<std::string, std::string> read;
    for (const auto& [name, entry] : byName) {
        std::vector<uint8_t> bytes;
        if (auto it = kept.find(entry); it != kept.end()) {
            bytes = std::move(it->second);
        } else {
            std::string reason;
            ASSERT_EQ(a->read(entry, bytes, reason, archives::EntryLimit, keep, notRead),
                      ReadStatus::Ok)
                << reason;
        }
        kept[entry] = {};
        read[name] = std::string(bytes.begin(), bytes.end());
    }
    ASSERT_EQ(read.size(), items.size());
    for (const ArchiveItem& item : items) EXPECT_EQ(read[item.name], item.data) << item.name;
    EXPECT_LE(a->headersRead(), 2 * items.size());
}

TEST(Archive, ReadsAHostFileAndKnowsWhatIsNoArchive) {
    testsupport::TempDir dir;
    dir.write("pack.zip", makeArchive(ArchiveFormat::ZipDeflate, PackItems));
    dir.write("ART.ANS", "\x1b[0mart\r\n\x1a");
    dir.write("empty", "");
    dir.write("PIC.GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
    EXPECT_TRUE(archives::isArchive((dir / "pack.zip").string()));
    std::string error;
    auto a = Archive::open((dir / "pack.zip").string(), error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_EQ(contents(*a), PackContents);
    for (const char* name : {"ART.ANS", "empty", "PIC.GIF", "missing", ""}) {
        EXPECT_FALSE(archives::isArchive((dir / name).string())) << name;
        EXPECT_EQ(Archive::open((dir / name).string(), error), nullptr) << name;
        EXPECT_NE(error, "") << name;
    }
    // A folder is no archive either, nor an empty zip's lack of entries an error.
    EXPECT_FALSE(archives::isArchive(dir.path().string()));
    auto empty = fromBytes(makeArchive(ArchiveFormat::ZipStore, {}), error);
    ASSERT_NE(empty, nullptr) << error;
    EXPECT_TRUE(empty->entries().empty());
}

struct HostileCase {
    const char* label;
    ArchiveFormat format;
    std::vector<ArchiveItem> items;
    std::map<std::string, std::string> expected;
    std::vector<std::string> leftOut = {};  // of the entries that name a path
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, NamesStayInsideAndLinksAreLeftOut) {
    std::string error;
    auto a = fromBytes(makeArchive(GetParam().format, GetParam().items), error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_EQ(contents(*a), GetParam().expected);
    std::vector<std::string> leftOut;
    for (const archives::LeftOut& l : a->leftOut()) leftOut.push_back(l.name + ": " + l.reason);
    EXPECT_EQ(leftOut, GetParam().leftOut);
    for (const archives::Entry& e : a->entries()) {
        EXPECT_TRUE(e.name != "" && e.name != "." && e.name != "..") << e.name;
        EXPECT_EQ(e.name.find_first_of("/\\"), std::string::npos) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, Hostile,
    ::testing::Values(
        HostileCase{
            "dot dot",
            ArchiveFormat::ZipDeflate,
            {{"../../etc/passwd", "a"}, {"x/../../y.ans", "b"}, {"x/./z.ans", "c"}},
            {{"etc/", ""}, {"etc/passwd", "a"}, {"y.ans", "b"}, {"x/", ""}, {"x/z.ans", "c"}}},
        HostileCase{
            "absolute and drive letters",
            ArchiveFormat::TarGz,
            {{"/abs/a.ans", "a"}, {"C:\\DOS\\b.ans", "b"}, {"d:c.ans", "c"}},
            {{"abs/", ""}, {"abs/a.ans", "a"}, {"DOS/", ""}, {"DOS/b.ans", "b"}, {"c.ans", "c"}}},
        HostileCase{"backslashes",
                    ArchiveFormat::ZipStore,
                    {{"ART\\OLD\\a.ans", "a"}, {"\\\\server\\share\\b.ans", "b"}},
                    {{"ART/", ""},
                     {"ART/OLD/", ""},
                     {"ART/OLD/a.ans", "a"},
                     {"server/", ""},
                     {"server/share/", ""},
                     {"server/share/b.ans", "b"}}},
        HostileCase{"symbolic links",
                    ArchiveFormat::TarGz,
                    {{"a.ans", "a"},
                     {"out.ans", "/etc/passwd", ArchiveItem::Symlink},
                     {"up", "..", ArchiveItem::Symlink},
                     {"up/b.ans", "b"}},
                    {{"a.ans", "a"}, {"up/", ""}, {"up/b.ans", "b"}}},
        HostileCase{"hard links",
                    ArchiveFormat::TarGz,
                    {{"a.ans", "a"},
                     {"b.ans", "a.ans", ArchiveItem::Hardlink},
                     {"c.ans", "/etc/passwd", ArchiveItem::Hardlink}},
                    {{"a.ans", "a"}}},
        HostileCase{
            "the same name twice",
            ArchiveFormat::ZipDeflate,
            {{"a.ans", "first"},
             {"a.ans", "second"},
             {"A.ANS", "upper"},
             {"d/x", "in d"},
             {"d", "a file where d is a folder"},
             {"f", "a file"},
             {"f/y", "in a folder where f is a file"}},
            {{"a.ans", "first"}, {"A.ANS", "upper"}, {"d/", ""}, {"d/x", "in d"}, {"f", "a file"}},
            {"a.ans: an earlier entry has its path, a.ans", "d: an earlier entry has its path, d",
             "f/y: it lies below f, which is a file"}},
        HostileCase{"one path spelt five ways",
                    ArchiveFormat::TarGz,
                    {{"a/b.ans", "1"},
                     {"a//b.ans", "2"},
                     {"./a/b.ans", "3"},
                     {"a\\b.ans", "4"},
                     {"x/../a/b.ans", "5"}},
                    {{"a/", ""}, {"a/b.ans", "1"}},
                    {"a//b.ans: an earlier entry has its path, a/b.ans",
                     "./a/b.ans: an earlier entry has its path, a/b.ans",
                     "a\\b.ans: an earlier entry has its path, a/b.ans",
                     "x/../a/b.ans: an earlier entry has its path, a/b.ans"}},
        HostileCase{"names of nothing",
                    ArchiveFormat::TarGz,
                    {{"/", "", ArchiveItem::Folder},
                     {"..", "x"},
                     {"./", "", ArchiveItem::Folder},
                     {"C:", "y"},
                     {"ok.ans", "ok"}},
                    {{"ok.ans", "ok"}}}),
    [](const auto& p) { return testsupport::caseName(p.param.label); });

// A stored zip of A.ANS and B.ANS, ten bytes each, for damaging by hand.
std::string twoStored() {
    return makeArchive(ArchiveFormat::ZipStore, {{"A.ANS", "aaaaaaaaaa"}, {"B.ANS", "bbbbbbbbbb"}});
}

struct DamageCase {
    const char* label;
    std::string bytes;
    ReadStatus a, b;     // of A.ANS and B.ANS
    const char* reason;  // in A.ANS's reason, or B.ANS's where A.ANS reads
};

class Damage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damage, IsSaidForTheEntryAndTheOthersStillRead) {
    std::string error;
    auto a = fromBytes(GetParam().bytes, error);
    ASSERT_NE(a, nullptr) << error;
    std::map<std::string, int> byName;
    for (size_t i = 0; i < a->entries().size(); ++i) byName[a->entries()[i].name] = int(i);
    ASSERT_EQ(byName.count("A.ANS"), 1u);
    std::vector<uint8_t> bytes;
    std::string reasonA, reasonB;
    EXPECT_EQ(a->read(byName["A.ANS"], bytes, reasonA), GetParam().a) << reasonA;
    if (GetParam().a != ReadStatus::Ok) {
        EXPECT_TRUE(bytes.empty());
    }
    if (byName.count("B.ANS")) {
        EXPECT_EQ(a->read(byName["B.ANS"], bytes, reasonB), GetParam().b) << reasonB;
    }
    const std::string& reason = GetParam().a != ReadStatus::Ok ? reasonA : reasonB;
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
}

std::string badChecksum() {
    std::string z = twoStored();
    testsupport::patchBytes(z, "aaaaaaaaaa", "aaaaXaaaaa");
    return z;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, Damage,
    ::testing::Values(
        DamageCase{"bad checksum", badChecksum(), ReadStatus::Damaged, ReadStatus::Ok, "CRC"},
        DamageCase{"wrong size", withZipSize(twoStored(), 11), ReadStatus::Damaged,
                   ReadStatus::Damaged, "11"},
        DamageCase{"truncated", twoStored().substr(0, twoStored().size() / 2), ReadStatus::Ok,
                   ReadStatus::Damaged, "runcated"},
        DamageCase{"imploded", withZipMethod(twoStored(), 6), ReadStatus::Undecodable,
                   ReadStatus::Undecodable, "implod"},
        DamageCase{"shrunk", withZipMethod(twoStored(), 1), ReadStatus::Undecodable,
                   ReadStatus::Undecodable, "shrinking"},
        DamageCase{"encrypted", makeArchive(ArchiveFormat::ZipEncrypted, {{"A.ANS", "secret art"}}),
                   ReadStatus::Encrypted, ReadStatus::Ok, "encrypted"}),
    [](const auto& p) { return testsupport::caseName(p.param.label); });

TEST(Archive, ATableThatBreaksOffKeepsTheEntriesBeforeTheBreak) {
    const std::string tar =
        makeArchive(ArchiveFormat::TarGz, {{"A.ANS", std::string(100000, 'a')}, {"B.ANS", "b"}});
    std::string error;
    auto a = fromBytes(tar.substr(0, tar.size() - 40), error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_NE(a->broken(), "");
    ASSERT_EQ(a->entries().size(), 1u);
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_EQ(a->read(0, bytes, reason), ReadStatus::Damaged);
}

TEST(Archive, RefusesFilesOverTheLimitWithoutDecodingThemWhole) {
    // 70 MB of zeros deflate to some 70 KB: the declared size refuses it, and a smaller limit
    // than a file's real size stops the decoding there.
    std::string error;
    auto a = fromBytes(makeArchive(ArchiveFormat::ZipDeflate,
                                   {{"BIG.ANS", std::string(70 << 20, '\0')}, {"SMALL.ANS", "s"}}),
                       error);
    ASSERT_NE(a, nullptr) << error;
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_EQ(a->read(0, bytes, reason), ReadStatus::TooLarge);
    EXPECT_NE(reason.find("64 MB"), std::string::npos) << reason;
    EXPECT_EQ(a->read(1, bytes, reason), ReadStatus::Ok);

    // A header that says 100 bytes is not believed: the stream of 2 MB behind it is cut at the
    // limit, and one within the limit reads as damaged.
    const std::string lying = withZipSize(
        makeArchive(ArchiveFormat::ZipDeflate, {{"MID.ANS", std::string(2 << 20, 'm')}}), 100);
    auto cut = fromBytes(lying, error);
    ASSERT_NE(cut, nullptr) << error;
    EXPECT_EQ(cut->read(0, bytes, reason, 4096), ReadStatus::TooLarge) << reason;
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(cut->read(0, bytes, reason), ReadStatus::Damaged) << reason;
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
