// Drive C: on an archive, through INT 21h: the same names as a host folder of the same files,
// the bytes of every file, the errors of a write-protected disk, damaged and undecodable
// entries, the memory bound and hostile names.
#include <map>
#include <vector>

#include "archive_recipes.h"
#include "dos/dos_archive.h"
#include "dos_fixture.h"
#include "pc/host/open_files.h"

using pc::Regs;
using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::makeArchive;

namespace {

class ArchiveDriveTest : public DosTest {
  protected:
    // Drive C: on an archive of `items`, beside the start folder.
    void bootOn(const std::string& bytes) {
        archivePath = base / "pack.zip";
        put(archivePath, bytes);
        boot({archivePath.string()});
    }
    static pc::detail::ArchiveDrive& drive() {
        return *pc::detail::machine().dos.drives[2].archive;
    }
    // Opens with AL = `mode`: the handle, or the error with the carry.
    static Regs open(const std::string& name, uint8_t mode = 0) {
        return callWithText(uint16_t(0x3D00 | mode), name);
    }

    fs::path archivePath;
};

const std::vector<ArchiveItem> Tree = {
    {"Art.Ans", "one"},       {"long name.ans", "long"}, {"LONG NAME 2.ANS", "long 2"},
    {"art.ANS", "clash"},     {".hidden.ans", "h"},      {"readme", "r"},
    {"Sub/deep.txt", "deep"}, {"Sub/Inner/x.nfo", "x"},  {"empty/", "", ArchiveItem::Folder},
};

// Every entry of a folder and of the folders below it, with its size and attributes.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> out;
    for (const Found& f : findAll(folder + "*.*", 0x16, nullptr)) {
        out.push_back(folder + f.name + " " + std::to_string(f.size) + " " +
                      std::to_string(f.attributes));
        if ((f.attributes & 0x10) && f.name != "." && f.name != "..") {
            for (std::string& inner : listing(folder + f.name + "\\")) out.push_back(inner);
        }
    }
    return out;
}

}  // namespace

TEST_F(ArchiveDriveTest, NamesFoldersAndFilesAsAHostFolderOfTheSameFiles) {
    for (const ArchiveItem& item : Tree) {
        if (item.kind == ArchiveItem::Folder) {
            fs::create_directories(startDir / item.name);
        } else {
            put(startDir / item.name, item.data);
        }
    }
    const std::vector<std::string> host = listing("");
    for (ArchiveFormat format :
         {ArchiveFormat::ZipDeflate, ArchiveFormat::SevenZip, ArchiveFormat::TarGz}) {
        bootOn(makeArchive(format, Tree));
        EXPECT_EQ(listing(""), host) << testsupport::formatName(format);
    }
    EXPECT_EQ(host.size(), 17u);
    EXPECT_EQ(host[0], "ART.ANS 3 32");
}

TEST_F(ArchiveDriveTest, ReadsEveryFileAndItsFoldersAreDosFolders) {
    bootOn(makeArchive(ArchiveFormat::ZipDeflate, Tree));
    struct Case {
        const char* path;
        const char* bytes;
    };
    for (const Case& c :
         {Case{"art.ans", "one"}, Case{"C:\\LONGNA~2.ANS", "long"}, Case{"sub\\deep.txt", "deep"},
          Case{"/SUB/INNER/X.NFO", "x"}, Case{"sub\\inner\\..\\..\\readme", "r"}}) {
        const Regs r = open(c.path);
        ASSERT_FALSE(r.carry()) << c.path << ": error " << r.ax;
        EXPECT_EQ(readAll(r.ax), c.bytes) << c.path;
        closeHandle(r.ax);
    }
    // Two handles of one file keep their own positions; a seek from the end finds the size.
    const uint16_t a = openHandle("LONGNA~1.ANS"), b = openHandle("LONGNA~1.ANS");
    Regs seek;
    seek.ax = 0x4202;
    seek.bx = a;
    seek.cx = 0xFFFF;
    seek.dx = uint16_t(-2);
    seek = call(seek);
    ASSERT_FALSE(seek.carry());
    EXPECT_EQ(seek.ax, 4);
    EXPECT_EQ(readAll(a), " 2");
    EXPECT_EQ(readAll(b), "long 2");
    // A front end names the file by the archive and its long name there.
    const std::vector<pc::OpenFile> files = pc::openFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].dosPath, "C:\\LONGNA~1.ANS");
    EXPECT_EQ(files[0].hostPath, (archivePath / "LONG NAME 2.ANS").string());
    EXPECT_FALSE(files[0].writing);
    closeHandle(a);
    closeHandle(b);

    EXPECT_FALSE(callWithText(0x3B00, "SUB\\INNER").carry());
    EXPECT_EQ(currentFolder(0), "SUB\\INNER");
    EXPECT_EQ(namesOf(findAll("*.*", 0, nullptr)), (std::vector<std::string>{"X.NFO"}));
    EXPECT_FALSE(callWithText(0x3B00, "..\\..\\..").carry());
    EXPECT_EQ(currentFolder(0), "");
    EXPECT_EQ(callWithText(0x3B00, "README").ax, 3);
    EXPECT_EQ(open("sub").ax, 5);
    EXPECT_EQ(open("missing.ans").ax, 2);
    EXPECT_EQ(open("nowhere\\x.ans").ax, 3);
}

TEST_F(ArchiveDriveTest, WritesFailAsOnAWriteProtectedDisk) {
    const std::string bytes = makeArchive(ArchiveFormat::ZipStore, Tree);
    bootOn(bytes);
    for (const char* name : {"NEW.ANS", "ART.ANS", "SUB\\NEW.TXT", "EMPTY\\X"}) {
        const Regs created = callWithText(0x3C00, name);
        EXPECT_TRUE(created.carry()) << name;
        EXPECT_EQ(created.ax, 0x13) << name;
    }
    for (uint8_t mode : {1, 2}) {
        const Regs r = open("ART.ANS", mode);
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax, 0x13);
    }
    const uint16_t h = openHandle("ART.ANS");
    const Regs w = writeBytes(h, "x");
    EXPECT_TRUE(w.carry());
    EXPECT_EQ(w.ax, 5);
    closeHandle(h);
    // The archive is as it was, and nothing appeared beside it.
    EXPECT_EQ(get(archivePath), bytes);
    EXPECT_TRUE(fs::is_empty(startDir));
    EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator()), 2);
}

TEST_F(ArchiveDriveTest, ADamagedFileOpensAndItsReadsFailOthersRead) {
    std::string bytes =
        makeArchive(ArchiveFormat::ZipStore, {{"A.ANS", "aaaaaaaaaa"}, {"B.ANS", "bbbbbbbbbb"}});
    testsupport::patchBytes(bytes, "aaaaaaaaaa", "aaaaXaaaaa");
    bootOn(bytes);
    ::testing::internal::CaptureStderr();
    for (int pass = 0; pass < 2; ++pass) {
        const uint16_t h = openHandle("A.ANS");
        Regs r;
        r.ax = 0x3F00;
        r.bx = h;
        r.cx = 10;
        r.ds = ScratchSegment;
        r.dx = 0x1000;
        r = call(r);
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax, 0x1E);
        closeHandle(h);
    }
    const uint16_t b = openHandle("B.ANS");
    EXPECT_EQ(readAll(b), "bbbbbbbbbb");
    closeHandle(b);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("A.ANS: damaged"), std::string::npos) << err;
}

TEST_F(ArchiveDriveTest, AFileOfAnUndecodableMethodIsListedAndItsOpenFailsWithOneLine) {
    const std::string zip = testsupport::withZipMethod(
        makeArchive(ArchiveFormat::ZipStore, {{"OLD.ANS", "imploded art"}}), 6);
    bootOn(zip);
    EXPECT_EQ(namesOf(findAll("*.*", 0, nullptr)), (std::vector<std::string>{"OLD.ANS"}));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(open("OLD.ANS").ax, 5);
    EXPECT_TRUE(open("OLD.ANS").carry());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("pack.zip: OLD.ANS: cannot be decoded"), std::string::npos) << err;
    EXPECT_NE(err.find("imploded"), std::string::npos) << err;

    bootOn(makeArchive(ArchiveFormat::ZipEncrypted, {{"LOCKED.ANS", "secret"}}));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(open("LOCKED.ANS").ax, 5);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("LOCKED.ANS: encrypted"),
              std::string::npos);

    // A name that would set the terminal's title is shown, not acted on.
    bootOn(makeArchive(ArchiveFormat::ZipEncrypted, {{"\x1b]0;X\x07.ANS", "secret"}}));
    const std::vector<std::string> names = namesOf(findAll("*.*", 0, nullptr));
    ASSERT_EQ(names.size(), 1u);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(open(names[0]).ax, 5);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("pack.zip: \\x1b]0;X\\x07.ANS: encrypted"), std::string::npos) << shown;
}

TEST_F(ArchiveDriveTest, DecodedFilesStayWithinTheBound) {
    bootOn(makeArchive(ArchiveFormat::ZipDeflate, {{"A.ANS", std::string(6000, 'a')},
                                                   {"B.ANS", std::string(6000, 'b')},
                                                   {"HUGE.ANS", std::string(65 << 20, 'h')}}));
    drive().memoryLimit = 10000;
    ::testing::internal::CaptureStderr();
    // A file no handle holds makes room for the next one.
    const uint16_t a = openHandle("A.ANS");
    closeHandle(a);
    const uint16_t b = openHandle("B.ANS");
    EXPECT_EQ(drive().decodedBytes, 6000u);
    // One held open does not: the open fails until it is closed.
    const Regs refused = open("A.ANS");
    EXPECT_TRUE(refused.carry());
    EXPECT_EQ(refused.ax, 8);
    closeHandle(b);
    const uint16_t again = openHandle("A.ANS");
    EXPECT_EQ(readAll(again), std::string(6000, 'a'));
    closeHandle(again);
    EXPECT_LE(drive().decodedBytes, 10000u);
    // A file over 64 MB is never decoded.
    drive().memoryLimit = pc::detail::ArchiveMemoryLimit;
    EXPECT_EQ(open("HUGE.ANS").ax, 8);
    EXPECT_LE(drive().decodedBytes, 10000u);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("HUGE.ANS: not opened: larger than 64 MB"), std::string::npos) << err;
}

TEST_F(ArchiveDriveTest, ASolidArchiveKeepsTheFilesDecodedOnTheWayWithinTheBound) {
    std::vector<ArchiveItem> items;
    for (char c = 'A'; c <= 'H'; ++c)
        items.push_back({std::string(1, c) + ".ANS", std::string(3000, c)});
    bootOn(makeArchive(ArchiveFormat::SevenZip, items));
    // Opening the last file decodes the seven before it, which are kept for their own opens.
    const uint16_t h = openHandle("H.ANS");
    closeHandle(h);
    EXPECT_EQ(drive().decoded.size(), 8u);
    EXPECT_EQ(drive().decodedBytes, 24000u);
    for (const ArchiveItem& item : items) {
        const uint16_t f = openHandle(item.name);
        EXPECT_EQ(readAll(f), item.data);
        closeHandle(f);
    }
    // With room for four, the ones passed are dropped before the one opened.
    bootOn(makeArchive(ArchiveFormat::SevenZip, items));
    drive().memoryLimit = 12000;
    const uint16_t g = openHandle("H.ANS");
    EXPECT_EQ(drive().decodedBytes, 12000u);
    EXPECT_EQ(drive().decoded.count(7), 1u);
    EXPECT_EQ(readAll(g), items.back().data);
    closeHandle(g);
}

// The browser opens every file in the order of the DOS names, which need not be the
// archive's: each header is read about once, where going back to the first header for each
// file read them all again and again (seconds for a few thousand files).
TEST_F(ArchiveDriveTest, FilesOpenedOutOfTheArchivesOrderReadEachHeaderOnce) {
    std::vector<ArchiveItem> items;
    std::map<std::string, std::string> bytesOf;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "F" + std::to_string(1000 + (i * 139) % 300) + ".ANS";
        items.push_back({name, std::to_string(i)});
        bytesOf[name] = std::to_string(i);
    }
    for (ArchiveFormat format :
         {ArchiveFormat::ZipDeflate, ArchiveFormat::SevenZip, ArchiveFormat::TarGz}) {
        bootOn(makeArchive(format, items));
        const std::vector<std::string> names = namesOf(findAll("*.*", 0, nullptr));
        ASSERT_EQ(names.size(), items.size());
        for (const std::string& name : names) {
            const uint16_t f = openHandle(name);
            EXPECT_EQ(readAll(f), bytesOf[name]) << name;
            closeHandle(f);
        }
        EXPECT_LE(drive().archive->headersRead(), 2 * items.size())
            << testsupport::formatName(format);
    }
}

// A folder opened in an order other than the archive's, as the browser opens it by name: the
// small files passed on the way come along (and those of its folder, for a file behind the
// last one decoded), so the reader goes back to the archive's start once, not at every other
// file.
TEST_F(ArchiveDriveTest, AFolderOpenedOutOfTheArchivesOrderIsDecodedInOnePass) {
    std::vector<ArchiveItem> items;
    for (char c = 'H'; c >= 'A'; --c)
        items.push_back({std::string(1, c) + ".ANS", std::string(100, c)});
    items.push_back({"BIG.GIF", std::string(2 << 20, 'g')});
    items.push_back({"SUB/S.ANS", "sub"});
    bootOn(makeArchive(ArchiveFormat::ZipDeflate, items));
    const auto contents = [](char c) {
        const uint16_t h = openHandle(std::string(1, c) + ".ANS");
        std::string bytes = readAll(h);
        closeHandle(h);
        return bytes;
    };
    // The last of the eight: the seven passed on the way come along, not the large picture nor
    // the subfolder's file behind it.
    EXPECT_EQ(contents('A'), std::string(100, 'A'));
    EXPECT_EQ(drive().decoded.size(), 8u);
    EXPECT_EQ(contents('B'), std::string(100, 'B'));
    EXPECT_EQ(drive().decoded.size(), 8u);
    for (char c = 'C'; c <= 'H'; ++c) EXPECT_EQ(contents(c), std::string(100, c));
    EXPECT_EQ(drive().decoded.size(), 8u);
}

TEST_F(ArchiveDriveTest, HostileNamesGiveFilesOfTheArchiveOnly) {
    put(base / "OUTSIDE.ANS", "the host file");
    put(base / "etc" / "passwd", "the host file");
    bootOn(
        makeArchive(ArchiveFormat::TarGz, {{"../OUTSIDE.ANS", "from the archive"},
                                           {"/etc/passwd", "from the archive"},
                                           {"C:\\DOS\\X.ANS", "x"},
                                           {"link.ans", "../OUTSIDE.ANS", ArchiveItem::Symlink},
                                           {"hard.ans", "../OUTSIDE.ANS", ArchiveItem::Hardlink}}));
    EXPECT_EQ(namesOf(findAll("*.*", 0x10, nullptr)),
              (std::vector<std::string>{"DOS", "ETC", "OUTSIDE.ANS"}));
    for (const char* name :
         {"OUTSIDE.ANS", "..\\OUTSIDE.ANS", "ETC\\PASSWD", "\\..\\ETC\\PASSWD"}) {
        const uint16_t h = openHandle(name);
        EXPECT_EQ(readAll(h), "from the archive") << name;
        closeHandle(h);
    }
    EXPECT_EQ(open("LINK.ANS").ax, 2);
    EXPECT_EQ(open("HARD.ANS").ax, 2);
    EXPECT_EQ(get(base / "OUTSIDE.ANS"), "the host file");
}

TEST_F(ArchiveDriveTest, AFolderArgumentIsDriveCToo) {
    put(startDir / "START.ANS", "start");
    put(base / "art" / "Other.ans", "other");
    boot({(base / "art").string()});
    EXPECT_EQ(namesOf(findAll("*.*", 0, nullptr)), (std::vector<std::string>{"OTHER.ANS"}));
    const Regs created = callWithText(0x3C00, "NEW.ANS");
    ASSERT_FALSE(created.carry());
    closeHandle(created.ax);
    EXPECT_TRUE(fs::exists(base / "art" / "NEW.ANS"));
}
