// Archives as folders of drive C:, once asked for through INT 21h AH=E5h: told by their
// contents, listed, entered, read and described as folders, nested, write-protected, within
// the limits of the open archives; and nothing of it while it is off.
#include <vector>

#include "archive_recipes.h"
#include "dos/dos_packs.h"
#include "dos_fixture.h"

using pc::Regs;
using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::makeArchive;

namespace {

class PackFolderTest : public DosTest {
  protected:
    static Regs archiveFolders(uint8_t al) {
        Regs r;
        r.ax = uint16_t(0xE500 | al);
        return call(r);
    }
    static Regs cd(const std::string& path) { return callWithText(0x3B00, path); }
    // The name and attributes of every entry find first gives for `mask`.
    static std::vector<std::string> entries(const std::string& mask, uint8_t attributes = 0x10) {
        std::vector<std::string> out;
        for (const Found& f : findAll(mask, attributes, nullptr))
            out.push_back(f.name + " " + std::to_string(f.attributes));
        return out;
    }
    static std::string readFile(const std::string& path) {
        const uint16_t h = openHandle(path);
        std::string bytes = readAll(h);
        closeHandle(h);
        return bytes;
    }
    struct Facts {
        uint16_t error;
        std::string kind;
        uint16_t files, folders;
    };
    static Facts describe(const std::string& path) {
        Regs r;
        r.es = ScratchSegment;
        r.di = 0x3000;
        r = callWithText(0xE502, path, r);
        if (r.carry()) return {r.ax, "", 0, 0};
        return {0, reinterpret_cast<const char*>(pc::farPtr(ScratchSegment, 0x3000)), r.cx, r.dx};
    }
    static pc::detail::DosPacks& packs() { return *pc::detail::machine().dos.packs; }

    // A collection: a pack with a subfolder and a DIZ, holding another pack; a 7z; a file
    // named as an archive that is none; an archive named as none; a cut zip.
    void makeTree() {
        const std::string inner = makeArchive(ArchiveFormat::ZipDeflate,
                                              {{"DEEP.ANS", "deep"}, {"Sub/X.ANS", "inner x"}});
        put(startDir / "1996" / "PACK.ZIP",
            makeArchive(ArchiveFormat::ZipDeflate, {{"FILE_ID.DIZ", "Pack line\r\nmore\r\n"},
                                                    {"A.ANS", "pack a"},
                                                    {"OLD/B.ANS", "pack old b"},
                                                    {"INNER.ZIP", inner}}));
        put(startDir / "1996" / "SOLID.7Z",
            makeArchive(ArchiveFormat::SevenZip, {{"S.ANS", "solid s"}}));
        put(startDir / "1996" / "FAKE.ZIP", "no archive at all");
        put(startDir / "1996" / "REALLY.DAT",
            makeArchive(ArchiveFormat::ZipStore, {{"R.ANS", "really"}}));
        std::string cut = makeArchive(ArchiveFormat::ZipStore,
                                      {{"C1.ANS", std::string(300, 'c')}, {"C2.ANS", "c2"}});
        put(startDir / "1996" / "CUT.ZIP", cut.substr(0, 330));
        put(startDir / "1996" / "TOP.ANS", "top");
        fs::create_directories(startDir / "1996" / "EMPTY");
    }
};

TEST_F(PackFolderTest, OffArchivesAreFilesAsBefore) {
    makeTree();
    EXPECT_EQ(
        entries("1996\\*.*", 0x10),
        (std::vector<std::string>{". 16", ".. 16", "CUT.ZIP 32", "EMPTY 16", "FAKE.ZIP 32",
                                  "PACK.ZIP 32", "REALLY.DAT 32", "SOLID.7Z 32", "TOP.ANS 32"}));
    EXPECT_EQ(cd("1996\\PACK.ZIP").ax, 3);
    EXPECT_EQ(callWithText(0x3D00, "1996\\PACK.ZIP\\A.ANS").ax, 3);
    EXPECT_EQ(pc::detail::machine().dos.packs, nullptr);
    // Asked once and turned off again, the same.
    EXPECT_EQ(archiveFolders(1).al(), 0);
    EXPECT_EQ(archiveFolders(0).al(), 1);
    EXPECT_EQ(cd("1996\\PACK.ZIP").ax, 3);
    EXPECT_EQ(readFile("1996\\FAKE.ZIP"), "no archive at all");
}

TEST_F(PackFolderTest, ArchivesToldByContentsAreReadOnlyFolders) {
    makeTree();
    archiveFolders(1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(
        entries("1996\\*.*", 0x10),
        (std::vector<std::string>{". 16", ".. 16", "CUT.ZIP 17", "EMPTY 16", "FAKE.ZIP 32",
                                  "PACK.ZIP 17", "REALLY.DAT 17", "SOLID.7Z 17", "TOP.ANS 32"}));
    // A search for plain files leaves them out, as it leaves folders out.
    EXPECT_EQ(entries("1996\\*.*", 0), (std::vector<std::string>{"FAKE.ZIP 32", "TOP.ANS 32"}));
    // The cut zip lists what it holds before the break, and says so once.
    EXPECT_EQ(entries("1996\\CUT.ZIP\\*.*", 0), (std::vector<std::string>{"C1.ANS 32"}));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("1996/CUT.ZIP: the archive breaks off"), std::string::npos) << err;

    // In and out by change of directory, with DOS's names on the way.
    ASSERT_FALSE(cd("1996\\pack.zip\\old").carry());
    EXPECT_EQ(currentFolder(0), "1996\\PACK.ZIP\\OLD");
    EXPECT_EQ(entries("*.*"), (std::vector<std::string>{". 16", ".. 16", "B.ANS 32"}));
    EXPECT_EQ(readFile("B.ANS"), "pack old b");
    EXPECT_EQ(readFile("..\\A.ANS"), "pack a");
    ASSERT_FALSE(cd("..\\..").carry());
    EXPECT_EQ(currentFolder(0), "1996");
    EXPECT_EQ(readFile("SOLID.7Z\\S.ANS"), "solid s");
    EXPECT_EQ(readFile("REALLY.DAT\\R.ANS"), "really");
    // A pack is a folder: opened as a file it is refused, as a folder would be.
    EXPECT_EQ(callWithText(0x3D00, "PACK.ZIP").ax, 5);
    EXPECT_EQ(cd("FAKE.ZIP").ax, 3);
}

TEST_F(PackFolderTest, AnArchiveInsideAnArchiveOpensTheSameWay) {
    makeTree();
    archiveFolders(1);
    EXPECT_EQ(entries("1996\\PACK.ZIP\\*.*"),
              (std::vector<std::string>{". 16", ".. 16", "A.ANS 32", "FILE_ID.DIZ 32",
                                        "INNER.ZIP 17", "OLD 16"}));
    ASSERT_FALSE(cd("\\1996\\PACK.ZIP\\INNER.ZIP\\SUB").carry());
    EXPECT_EQ(currentFolder(0), "1996\\PACK.ZIP\\INNER.ZIP\\SUB");
    EXPECT_EQ(readFile("X.ANS"), "inner x");
    EXPECT_EQ(readFile("..\\DEEP.ANS"), "deep");
    // The inner archive's folders go up to the outer one's.
    ASSERT_FALSE(cd("..\\..").carry());
    EXPECT_EQ(currentFolder(0), "1996\\PACK.ZIP");
}

TEST_F(PackFolderTest, AnArchiveInsideIsHeldToTheBoundOfTheOneItLiesIn) {
    const std::string inner =
        makeArchive(ArchiveFormat::ZipDeflate, {{"BIG.ANS", std::string(50000, 'b')}});
    put(startDir / "PACK.ZIP", makeArchive(ArchiveFormat::ZipStore, {{"INNER.ZIP", inner}}));
    archiveFolders(1);
    ASSERT_FALSE(cd("PACK.ZIP").carry());
    ASSERT_EQ(packs().open.size(), 1u);
    packs().open.begin()->second.drive->memoryLimit = 20000;
    ::testing::internal::CaptureStderr();
    const Regs refused = callWithText(0x3D00, "INNER.ZIP\\BIG.ANS");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(refused.carry());
    EXPECT_EQ(refused.ax, 8);
    EXPECT_NE(err.find("PACK.ZIP/INNER.ZIP: BIG.ANS: not opened: no room left"), std::string::npos)
        << err;
}

TEST_F(PackFolderTest, WritesInsideFailAsOnAWriteProtectedDisk) {
    makeTree();
    archiveFolders(1);
    const std::string before = get(startDir / "1996" / "PACK.ZIP");
    for (const char* name : {"1996\\PACK.ZIP\\NEW.ANS", "1996\\PACK.ZIP\\A.ANS",
                             "1996\\PACK.ZIP\\OLD\\N.ANS", "1996\\PACK.ZIP\\INNER.ZIP\\N.ANS"}) {
        const Regs created = callWithText(0x3C00, name);
        EXPECT_TRUE(created.carry()) << name;
        EXPECT_EQ(created.ax, 0x13) << name;
    }
    for (uint8_t mode : {1, 2})
        EXPECT_EQ(callWithText(uint16_t(0x3D00 | mode), "1996\\PACK.ZIP\\A.ANS").ax, 0x13);
    // Replacing the pack itself is refused as a folder's replacement is.
    EXPECT_EQ(callWithText(0x3C00, "1996\\PACK.ZIP").ax, 5);
    EXPECT_EQ(get(startDir / "1996" / "PACK.ZIP"), before);
}

TEST_F(PackFolderTest, HostileNamesStayInsideThePack) {
    put(base / "OUTSIDE.ANS", "the host file");
    put(startDir / "EVIL.TGZ",
        makeArchive(ArchiveFormat::TarGz, {{"../../OUTSIDE.ANS", "from the archive"},
                                           {"/etc/passwd", "from the archive"},
                                           {"link.ans", "../../OUTSIDE.ANS", ArchiveItem::Symlink},
                                           {"\x1b]0;PWNED\x07.ans", "control"}}));
    archiveFolders(1);
    ASSERT_FALSE(cd("EVIL.TGZ").carry());
    EXPECT_EQ(
        entries("*.*", 0x10),
        (std::vector<std::string>{". 16", ".. 16", "ETC 16", "OUTSIDE.ANS 32", "__0_PW~1.ANS 32"}));
    EXPECT_EQ(readFile("OUTSIDE.ANS"), "from the archive");
    EXPECT_EQ(readFile("..\\..\\EVIL.TGZ\\ETC\\PASSWD"), "from the archive");
    EXPECT_EQ(callWithText(0x3D00, "LINK.ANS").ax, 2);
    // Up from the pack is drive C:'s root and no further.
    ASSERT_FALSE(cd("..\\..\\..").carry());
    EXPECT_EQ(currentFolder(0), "");
    EXPECT_EQ(get(base / "OUTSIDE.ANS"), "the host file");
}

TEST_F(PackFolderTest, DescribesFoldersAndPacks) {
    makeTree();
    archiveFolders(1);
    struct Case {
        const char* path;
        const char* kind;
        uint16_t files, folders;
    };
    for (const Case& c :
         {Case{"1996\\PACK.ZIP", "ZIP", 4, 1}, Case{"1996\\SOLID.7Z", "7Z", 1, 0},
          Case{"1996\\PACK.ZIP\\INNER.ZIP", "ZIP", 2, 1}, Case{"1996\\PACK.ZIP\\OLD", "DIR", 1, 0},
          Case{"1996\\EMPTY", "DIR", 0, 0}, Case{"1996", "DIR", 6, 1}}) {
        const Facts f = describe(c.path);
        EXPECT_EQ(f.error, 0) << c.path;
        EXPECT_EQ(f.kind, c.kind) << c.path;
        EXPECT_EQ(f.files, c.files) << c.path;
        EXPECT_EQ(f.folders, c.folders) << c.path;
    }
    EXPECT_EQ(describe("1996\\NOWHERE").error, 3);
    EXPECT_EQ(describe("1996\\TOP.ANS").error, 3);
}

TEST_F(PackFolderTest, ListingsAreKeptWhileTheArchiveIsUnchanged) {
    makeTree();
    archiveFolders(1);
    entries("1996\\*.*");
    const uint64_t read = packs().tablesRead;
    EXPECT_EQ(read, 4u);  // PACK, SOLID, REALLY, CUT: the fake one is never opened
    entries("1996\\*.*");
    EXPECT_EQ(readFile("1996\\PACK.ZIP\\A.ANS"), "pack a");
    EXPECT_EQ(packs().tablesRead, read);
    // A pack written anew is read anew.
    put(startDir / "1996" / "PACK.ZIP",
        makeArchive(ArchiveFormat::ZipDeflate, {{"A.ANS", "new a, longer"}}));
    EXPECT_EQ(readFile("1996\\PACK.ZIP\\A.ANS"), "new a, longer");
    EXPECT_EQ(packs().tablesRead, read + 1);
}

TEST_F(PackFolderTest, OpenArchivesStayWithinTheirLimit) {
    const std::string zip = makeArchive(ArchiveFormat::ZipStore, {{"A.ANS", "a"}});
    const size_t count = pc::detail::PackLimit + 10;
    for (size_t i = 0; i < count; ++i)
        put(startDir / ("P" + std::to_string(1000 + i) + ".ZIP"), zip);
    archiveFolders(1);
    EXPECT_EQ(entries("*.ZIP").size(), count);
    EXPECT_LE(packs().open.size(), pc::detail::PackLimit);
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(readFile("P" + std::to_string(1000 + i) + ".ZIP\\A.ANS"), "a") << i;
    EXPECT_LE(packs().open.size(), pc::detail::PackLimit);
    size_t files = 0;
    for (const auto& [root, pack] : packs().open) files += pack.drive->decoded.size();
    EXPECT_LE(files, pc::detail::PackFileLimit);
}

}  // namespace
