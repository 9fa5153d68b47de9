// Files, folders and finds through INT 21h, over temporary host folders.
#include <sys/stat.h>

#include <chrono>
#include <vector>

#include "dos_fixture.h"
#include "files.h"
#include "pc/files.h"
#include "pc/host/open_files.h"

using pc::Regs;

TEST_F(DosTest, OpensWhateverTheCaseAndDriveSpelling) {
    put(startDir / "Art.Ans", "one");
    put(startDir / "Sub" / "deep.txt", "two");
    for (const char* name : {"art.ans", "ART.ANS", "c:art.ans", "C:\\ART.ANS", "/Art.Ans",
                             ".\\art.ans", "sub\\..\\art.ans"}) {
        const uint16_t h = openHandle(name);
        EXPECT_EQ(readAll(h), "one") << name;
        closeHandle(h);
    }
    const uint16_t h = openHandle("SUB/Deep.TXT");
    EXPECT_EQ(readAll(h), "two");
    closeHandle(h);
}

TEST_F(DosTest, NoPathLeavesItsMount) {
    put(base / "secret.txt", "outside");
    put(base / "outside" / "x.txt", "outside");
    put(startDir / "sub" / "inner.txt", "inside");
    fs::create_symlink(base / "secret.txt", startDir / "link.txt");
    fs::create_symlink(startDir / "sub" / "inner.txt", startDir / "good.txt");
    fs::create_symlink(base / "outside", startDir / "away");
    fs::create_symlink(startDir / "sub", startDir / "near");

    struct Case {
        const char* path;
        uint16_t error;  // 0: opens
    };
    const std::string hostPath = (base / "secret.txt").string();
    const Case cases[] = {
        {"..\\secret.txt", 2},  // ".." stops at the root of C:
        {"sub\\..\\..\\secret.txt", 2},
        {"\\..\\..\\..\\secret.txt", 2},
        {hostPath.c_str(), 3},  // a host path is a path inside the mount
        {"link.txt", 2},        // a link out of the mount is no file at all
        {"away\\x.txt", 3},
        {"good.txt", 0},  // links inside the mount work
        {"near\\inner.txt", 0},
    };
    for (const Case& c : cases) {
        const Regs r = callWithText(0x3D00, c.path);
        if (c.error == 0) {
            EXPECT_FALSE(r.carry()) << c.path;
            EXPECT_EQ(readAll(r.ax), "inside") << c.path;
            closeHandle(r.ax);
        } else {
            EXPECT_TRUE(r.carry()) << c.path;
            EXPECT_EQ(r.ax, c.error) << c.path;
        }
    }
    EXPECT_EQ(namesOf(findAll("*.*", 0x10, nullptr)),
              (std::vector<std::string>{"GOOD.TXT", "NEAR", "SUB"}));

    // Nor can a changed folder or a created file go above the root.
    EXPECT_FALSE(callWithText(0x3B00, "..\\..").carry());
    EXPECT_EQ(currentFolder(0), "");
    const Regs c = callWithText(0x3C00, "..\\escaped.txt");
    ASSERT_FALSE(c.carry());
    closeHandle(c.ax);
    EXPECT_TRUE(fs::exists(startDir / "ESCAPED.TXT"));
    EXPECT_FALSE(fs::exists(base / "ESCAPED.TXT"));
}

// The front ends name the file being viewed by its host name: the open files give it beside the
// DOS path, the latest open last, and their count moves with every open and close.
TEST_F(DosTest, OpenFilesGiveTheirHostNames) {
    put(startDir / "art" / "zo - the long name.ans", "x");
    put(startDir / "short.txt", "y");
    ASSERT_FALSE(callWithText(0x3B00, "ART").carry());
    const uint64_t before = pc::openFilesChangeCount();
    const uint16_t view = openHandle("zo-the~1.ans");
    const uint16_t other = openHandle("..\\short.txt");
    const Regs created = callWithText(0x3C00, "d:new.cfg");
    ASSERT_FALSE(created.carry());
    const std::vector<pc::OpenFile> open = pc::openFiles();
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0].handle, view);
    EXPECT_EQ(open[0].dosPath, "C:\\ART\\ZO-THE~1.ANS");
    EXPECT_EQ(fs::path(open[0].hostPath), startDir / "art" / "zo - the long name.ans");
    EXPECT_FALSE(open[0].writing);
    EXPECT_EQ(open[1].dosPath, "C:\\SHORT.TXT");
    EXPECT_EQ(open[2].dosPath, "D:\\NEW.CFG");
    EXPECT_TRUE(open[2].writing);
    const uint64_t opened = pc::openFilesChangeCount();
    EXPECT_EQ(opened, before + 3);
    closeHandle(other);
    EXPECT_EQ(pc::openFilesChangeCount(), opened + 1);
    ASSERT_EQ(pc::openFiles().size(), 2u);
    EXPECT_EQ(pc::openFiles()[1].dosPath, "D:\\NEW.CFG");
    closeHandle(created.ax);
    closeHandle(view);
    EXPECT_TRUE(pc::openFiles().empty());
}

// Where a link leads is looked at when the file is opened, not when its folder was listed: a
// folder swapped for a link out of the drive after the listing leads nowhere, and a FIFO in
// the file's place is refused at once instead of holding the open for ever.
TEST_F(DosTest, AnOpenLooksAtTheLinksAsTheyAreThen) {
    put(startDir / "sub" / "deep" / "x.ans", "inside");
    put(base / "outside" / "x.ans", "outside");
    fs::create_symlink("sub/deep/x.ans", startDir / "LINK.ANS");
    // A listing trusted for long: the folder has not changed for an hour.
    fs::last_write_time(startDir, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(namesOf(findAll("*.ANS", 0, nullptr)), std::vector<std::string>{"LINK.ANS"});
    uint16_t h = openHandle("LINK.ANS");
    EXPECT_EQ(readAll(h), "inside");
    closeHandle(h);

    fs::rename(startDir / "sub" / "deep", startDir / "sub" / "old");
    fs::create_directory_symlink(base / "outside", startDir / "sub" / "deep");
    Regs r = callWithText(0x3D00, "LINK.ANS");
    EXPECT_TRUE(r.carry());
    if (!r.carry()) {
        EXPECT_NE(readAll(r.ax), "outside");
        closeHandle(r.ax);
    }
    EXPECT_TRUE(callWithText(0x3C00, "LINK.ANS").carry()) << "nor is it replaced";
    EXPECT_EQ(get(base / "outside" / "x.ans"), "outside");

    fs::remove(startDir / "sub" / "deep");
    fs::create_directory(startDir / "sub" / "deep");
    ASSERT_EQ(::mkfifo((startDir / "sub" / "deep" / "x.ans").c_str(), 0600), 0);
    ::alarm(10);  // an open that waits for a writer ends the test
    r = callWithText(0x3D00, "LINK.ANS");
    ::alarm(0);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 5);
}

// A host name keeps its DOS name for the whole run: a file added later takes the next free
// alias instead of the one another file had, so a name shown earlier still opens its own file.
TEST_F(DosTest, AliasesStayForTheRun) {
    put(startDir / "zo - the late one.ans", "late");
    put(startDir / "Long Folder" / "inner.txt", "inner");
    EXPECT_EQ(namesOf(findAll("*.*", 0x10, nullptr)),
              (std::vector<std::string>{"LONGFO~1", "ZO-THE~1.ANS"}));
    put(startDir / "zo - the early one.ans", "early");
    put(startDir / "Long Folder Too" / "inner.txt", "too");
    EXPECT_EQ(namesOf(findAll("*.*", 0x10, nullptr)),
              (std::vector<std::string>{"LONGFO~1", "LONGFO~2", "ZO-THE~1.ANS", "ZO-THE~2.ANS"}));
    uint16_t h = openHandle("ZO-THE~1.ANS");
    EXPECT_EQ(readAll(h), "late");
    closeHandle(h);
    h = openHandle("LONGFO~1\\INNER.TXT");
    EXPECT_EQ(readAll(h), "inner");
    closeHandle(h);
    // Gone and back, a name has its old alias again.
    fs::rename(startDir / "zo - the late one.ans", base / "away.ans");
    EXPECT_EQ(namesOf(findAll("ZO*.*", 0, nullptr)), std::vector<std::string>{"ZO-THE~2.ANS"});
    fs::rename(base / "away.ans", startDir / "zo - the late one.ans");
    EXPECT_EQ(namesOf(findAll("ZO*.*", 0, nullptr)),
              (std::vector<std::string>{"ZO-THE~1.ANS", "ZO-THE~2.ANS"}));
}

// Of two host names that differ in case only, a name opens the one spelt exactly as given; a
// spelling that matches neither opens the one whose DOS name it is.
TEST_F(DosTest, TheExactCaseMatchComesFirst) {
    put(startDir / "points2.dat", "lower");
    put(startDir / "POINTS2.DAT", "upper");
    put(startDir / "art" / "x.txt", "lower folder");
    put(startDir / "ART" / "x.txt", "upper folder");
    const std::pair<const char*, const char*> cases[] = {
        {"points2.dat", "lower"},       {"POINTS2.DAT", "upper"},
        {"Points2.Dat", "upper"},       {"art\\x.txt", "lower folder"},
        {"ART\\x.txt", "upper folder"}, {"Art\\x.txt", "upper folder"},
    };
    for (const auto& [name, content] : cases) {
        const uint16_t h = openHandle(name);
        EXPECT_EQ(readAll(h), content) << name;
        closeHandle(h);
    }
    ASSERT_FALSE(callWithText(0x3B00, "art").carry());
    const uint16_t h = openHandle("x.txt");
    EXPECT_EQ(readAll(h), "lower folder");
    closeHandle(h);
}

// A folder that just changed cannot be trusted by its time stamp yet; its listing still
// answers for the names it holds, so the browser's opens after a search list it no more, and a
// name it lacks lists it again.
TEST_F(DosTest, AFolderJustChangedIsListedOnceForARunOfOpens) {
    for (int i = 0; i < 20; ++i) put(startDir / ("art " + std::to_string(i) + ".ans"), "x");
    const std::vector<std::string> names = namesOf(findAll("*.ANS", 0, nullptr));
    ASSERT_EQ(names.size(), 20u);
    const uint64_t& listings = pc::detail::machine().dos.folderListings;
    const uint64_t before = listings;
    for (const std::string& name : names) closeHandle(openHandle(name));
    EXPECT_EQ(listings, before);

    // Added with the folder's time stamp put back: only the missing name shows the change.
    const auto stamp = fs::last_write_time(startDir);
    put(startDir / "new.ans", "new");
    fs::last_write_time(startDir, stamp);
    const uint16_t h = openHandle("NEW.ANS");
    EXPECT_EQ(readAll(h), "new");
    closeHandle(h);
    EXPECT_EQ(listings, before + 1);
}

TEST_F(DosTest, FindGivesPlainFilesInSortedOrderForAttributeZero) {
    put(startDir / "b.ans", "bb");
    put(startDir / "a.ans", "a");
    put(startDir / "C.ANS", "ccc");
    put(startDir / "readme", "r");
    put(startDir / ".hidden.ans", "h");
    put(startDir / "dir.ans" / "inside.ans", "x");
    put(startDir / "long name.ans", "long");

    uint16_t error = 0;
    const std::vector<Found> plain = findAll("*.ANS", 0, &error);
    EXPECT_EQ(namesOf(plain),
              (std::vector<std::string>{"A.ANS", "B.ANS", "C.ANS", "LONGNA~1.ANS"}));
    EXPECT_EQ(error, 0x12);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[2].size, 3u);
    EXPECT_EQ(plain[2].attributes, 0x20);

    EXPECT_EQ(namesOf(findAll("*.ans", 0x12, nullptr)),
              (std::vector<std::string>{"A.ANS", "B.ANS", "C.ANS", "DIR.ANS", "HIDDEN~1.ANS",
                                        "LONGNA~1.ANS"}));
    EXPECT_EQ(namesOf(findAll("*", 0, nullptr)), (std::vector<std::string>{"README"}));
    EXPECT_EQ(namesOf(findAll("dir.ans\\*.*", 0x10, nullptr)),
              (std::vector<std::string>{".", "..", "INSIDE.ANS"}));

    findAll("*.GIF", 0, &error);
    EXPECT_EQ(error, 0x12);
    findAll("nowhere\\*.*", 0, &error);
    EXPECT_EQ(error, 3);
}

TEST_F(DosTest, TwoSearchesRunSideBySide) {
    put(startDir / "a.ans", "");
    put(startDir / "b.ans", "");
    put(startDir / "c.gif", "");
    put(startDir / "d.gif", "");
    // The whole state of a search is in its DTA: switch DTAs between the calls.
    auto first = [](uint16_t dtaSeg, const char* mask) {
        Regs r;
        r.ax = 0x1A00;
        r.ds = dtaSeg;
        pc::int86(0x21, r);
        return callWithText(0x4E00, mask);
    };
    auto next = [](uint16_t dtaSeg) {
        Regs r;
        r.ax = 0x1A00;
        r.ds = dtaSeg;
        pc::int86(0x21, r);
        r.ax = 0x4F00;
        pc::int86(0x21, r);
        return std::string(r.carry() ? ""
                                     : reinterpret_cast<const char*>(pc::farPtr(dtaSeg, 0x1E)));
    };
    first(0x9100, "*.ANS");
    first(0x9200, "*.GIF");
    EXPECT_EQ(next(0x9100), "B.ANS");
    EXPECT_EQ(next(0x9200), "D.GIF");
    EXPECT_EQ(next(0x9100), "");
}

// A find by a name without wildcards gives that entry or nothing, as the folder is now: a
// file made or removed since the folder was last listed shows, and a find that fails leaves
// another search of the same folder going.
TEST_F(DosTest, AFindByNameSeesTheFolderAsItIsNow) {
    put(startDir / "a.ans", "");
    put(startDir / "b.ans", "");
    uint16_t error = 0;
    EXPECT_EQ(namesOf(findAll("A.ANS", 0, &error)), (std::vector<std::string>{"A.ANS"}));
    EXPECT_TRUE(findAll("NEW.ANS", 0, &error).empty());
    EXPECT_EQ(error, 0x12);
    put(startDir / "new.ans", "");
    fs::remove(startDir / "a.ans");
    EXPECT_EQ(namesOf(findAll("new.ans", 0, &error)), (std::vector<std::string>{"NEW.ANS"}));
    EXPECT_TRUE(findAll("A.ANS", 0, &error).empty());
    EXPECT_EQ(error, 0x12);

    EXPECT_FALSE(callWithText(0x4E00, "*.ANS").carry());
    Regs r;
    r.ax = 0x1A00;
    r.ds = 0x9100;
    pc::int86(0x21, r);
    EXPECT_TRUE(callWithText(0x4E00, "NONE.ANS").carry());
    r.ax = 0x1A00;
    r.ds = 0x9000;
    pc::int86(0x21, r);
    r.ax = 0x4F00;
    pc::int86(0x21, r);
    EXPECT_FALSE(r.carry()) << "the first search ended with the second";
}

TEST_F(DosTest, DrivesAndCurrentFolders) {
    put(startDir / "art" / "old" / "x.ans", "x");
    EXPECT_EQ(call(Regs{.ax = 0x1900}).al(), 2);  // C:
    EXPECT_FALSE(callWithText(0x3B00, "ART\\old").carry());
    EXPECT_EQ(currentFolder(0), "ART\\OLD");
    EXPECT_EQ(callWithText(0x3B00, "missing").ax, 3);
    EXPECT_EQ(callWithText(0x3B00, "x.ans").ax, 3);  // a file is no folder
    EXPECT_EQ(currentFolder(0), "ART\\OLD");

    // D: is the program's own folder; changing to it keeps C:'s current folder.
    Regs d = call(Regs{.ax = 0x0E00, .dx = 3});
    EXPECT_GE(d.al(), 4);
    EXPECT_EQ(call(Regs{.ax = 0x1900}).al(), 3);
    EXPECT_EQ(currentFolder(0), "");
    EXPECT_EQ(currentFolder(3), "ART\\OLD");
    EXPECT_EQ(currentFolder(9), "error 15");
    const uint16_t h = openHandle("C:x.ans");  // relative to C:'s current folder
    EXPECT_EQ(readAll(h), "x");
    closeHandle(h);

    call(Regs{.ax = 0x0E00, .dx = 7});  // no such drive: nothing changes
    EXPECT_EQ(call(Regs{.ax = 0x1900}).al(), 3);
    EXPECT_EQ(callWithText(0x3D00, "H:\\x.ans").ax, 3);
}

TEST_F(DosTest, WritesReplaceTheOldFileOnlyAtTheClose) {
    put(homeDir / "OM11.CFG", "old settings");
    const Regs c = callWithText(0x3C00, "D:\\om11.cfg");
    ASSERT_FALSE(c.carry());
    EXPECT_EQ(writeBytes(c.ax, "new").ax, 3);
    EXPECT_EQ(get(homeDir / "OM11.CFG"), "old settings");
    EXPECT_FALSE(closeHandle(c.ax).carry());
    EXPECT_EQ(get(homeDir / "OM11.CFG"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(homeDir), fs::directory_iterator()), 1);

    // Opened for writing, the old bytes are there to be overwritten in part.
    const uint16_t h = openHandle("d:\\OM11.CFG", 2);
    writeBytes(h, "N");
    EXPECT_EQ(get(homeDir / "OM11.CFG"), "new");
    pc::detail::dosCloseAll();  // the end of the program commits what is open
    EXPECT_EQ(get(homeDir / "OM11.CFG"), "New");
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode;
}

// A file written keeps only the read and write bits of the one it replaces, under the umask:
// never a set-user-ID or executable file, nor a world-writable one from a device.
TEST_F(DosTest, AWrittenFileGetsOnlyReadAndWriteBits) {
    const mode_t mask = ::umask(022);
    put(homeDir / "OLD.CFG", "old");
    fs::permissions(homeDir / "OLD.CFG", fs::perms(04755));
    for (const char* name : {"D:OLD.CFG", "D:NEW.CFG"}) {
        const Regs c = callWithText(0x3C00, name);
        ASSERT_FALSE(c.carry()) << name;
        writeBytes(c.ax, "new");
        EXPECT_FALSE(closeHandle(c.ax).carry()) << name;
    }
    EXPECT_EQ(modeOf(homeDir / "OLD.CFG") & 07777, 0644u);
    EXPECT_EQ(modeOf(homeDir / "NEW.CFG") & 07777, 0644u);
    ::umask(mask);
}

// A symbolic link is followed when a file is written as when it is read: to a file inside the
// drive, which is replaced while the link stays. One that leads out of the drive is neither
// read nor replaced, so the set-user-ID program or the device it names stays as it was.
TEST_F(DosTest, LinksAreFollowedForWritingAsForReadingInsideTheDriveOnly) {
    put(homeDir / "saved" / "OM11.CFG", "inside");
    fs::create_symlink("saved/OM11.CFG", homeDir / "OM11.CFG");
    put(base / "su", "program");
    fs::permissions(base / "su", fs::perms(04755));
    fs::create_symlink(base / "su", homeDir / "SU.CFG");
    fs::create_symlink("/dev/null", homeDir / "NULL.CFG");
    fs::create_symlink("missing.cfg", homeDir / "GONE.CFG");

    uint16_t h = openHandle("D:OM11.CFG");
    EXPECT_EQ(readAll(h), "inside");
    closeHandle(h);
    const Regs c = callWithText(0x3C00, "D:OM11.CFG");
    ASSERT_FALSE(c.carry());
    writeBytes(c.ax, "saved");
    EXPECT_FALSE(closeHandle(c.ax).carry());
    EXPECT_TRUE(fs::is_symlink(homeDir / "OM11.CFG"));
    EXPECT_EQ(get(homeDir / "saved" / "OM11.CFG"), "saved");

    for (const char* name : {"D:SU.CFG", "D:NULL.CFG", "D:GONE.CFG"}) {
        EXPECT_EQ(callWithText(0x3D00, name).ax, 2) << name;
        const Regs w = callWithText(0x3C00, name);
        EXPECT_TRUE(w.carry()) << name;
        EXPECT_EQ(w.ax, 5) << name;
    }
    EXPECT_TRUE(fs::is_symlink(homeDir / "SU.CFG"));
    EXPECT_TRUE(fs::is_symlink(homeDir / "NULL.CFG"));
    EXPECT_EQ(get(base / "su"), "program");
    EXPECT_EQ(modeOf(base / "su") & 07777, 04755u);
    EXPECT_FALSE(fs::exists(homeDir / "missing.cfg"));
}

// The close of a stream being written is what puts the file in place: it says when that
// failed, and when a write before it did.
TEST_F(DosTest, FileStreamCloseSaysWhetherTheFileWasPutInPlace) {
    pc::FileStream ok;
    ASSERT_TRUE(ok.open("OK.CFG", "wb"));
    ok.write("cfg", 3);
    EXPECT_TRUE(ok.close());

    pc::FileStream renamed;
    ASSERT_TRUE(renamed.open("X.CFG", "wb"));
    renamed.write("cfg", 3);
    put(startDir / "X.CFG" / "in-the-way", "");  // the rename over it cannot be done
    EXPECT_FALSE(renamed.close());

    pc::FileStream full;
    ASSERT_TRUE(full.open("FULL.CFG", "wb"));
    full.write(std::string(100, 'x').data(), 100);
    bool closed = true;
    testsupport::withFileSizeLimit(10, [&] { closed = full.close(); });
    EXPECT_FALSE(closed);
    EXPECT_FALSE(fs::exists(startDir / "FULL.CFG"));
}

TEST_F(DosTest, TheProgramFolderIsMadeOnTheFirstWrite) {
    ASSERT_FALSE(fs::exists(homeDir));
    EXPECT_EQ(callWithText(0x3D00, "D:\\OM11.CFG").ax, 2);
    EXPECT_FALSE(fs::exists(homeDir));
    const Regs c = callWithText(0x3C00, "D:\\OM11.CFG");
    ASSERT_FALSE(c.carry());
    writeBytes(c.ax, "cfg");
    closeHandle(c.ax);
    EXPECT_EQ(get(homeDir / "OM11.CFG"), "cfg");
}

TEST_F(DosTest, AFailedWriteLeavesTheOldFile) {
    put(startDir / "keep.dat", "precious");
    const Regs c = callWithText(0x3C00, "KEEP.DAT");
    ASSERT_FALSE(c.carry());

    // A file size limit stands in for a full disk.
    Regs w;
    testsupport::withFileSizeLimit(1000, [&] { w = writeBytes(c.ax, std::string(3000, 'x')); });

    EXPECT_FALSE(w.carry());
    EXPECT_EQ(w.ax, 1000);  // DOS reports a full disk as a short count
    const Regs closed = closeHandle(c.ax);
    EXPECT_TRUE(closed.carry());
    EXPECT_EQ(closed.ax, 5);
    EXPECT_EQ(get(startDir / "keep.dat"), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator(startDir), fs::directory_iterator()), 1);
}

TEST_F(DosTest, SeeksFromStartCurrentAndEnd) {
    std::string data;
    for (int i = 0; i < 300; ++i) data += char('A' + i % 26);
    put(startDir / "art.ans", data);
    const uint16_t h = openHandle("ART.ANS");
    auto seek = [h](uint8_t origin, int32_t offset) {
        Regs r;
        r.ax = uint16_t(0x4200 | origin);
        r.bx = h;
        r.cx = uint16_t(uint32_t(offset) >> 16);
        r.dx = uint16_t(offset);
        pc::int86(0x21, r);
        return r;
    };
    auto read5 = [h]() {
        Regs r;
        r.ax = 0x3F00;
        r.bx = h;
        r.cx = 5;
        r.ds = 0x9800;
        r.dx = 0x1000;
        pc::int86(0x21, r);
        return r.carry()
                   ? "error " + std::to_string(r.ax)
                   : std::string(reinterpret_cast<const char*>(pc::farPtr(0x9800, 0x1000)), r.ax);
    };
    Regs r = seek(2, -128);
    EXPECT_EQ(uint32_t(r.dx) << 16 | r.ax, 172u);
    EXPECT_EQ(read5(), data.substr(172, 5));
    r = seek(1, -10);
    EXPECT_EQ(r.ax, 167);
    EXPECT_EQ(read5(), data.substr(167, 5));
    EXPECT_EQ(seek(0, 298).ax, 298);
    EXPECT_EQ(read5(), data.substr(298));
    EXPECT_EQ(read5(), "");
    seek(0, 70000);
    EXPECT_EQ(read5(), "");

    // Before the start: DOS takes the position, and the read there fails.
    r = seek(2, -400);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(uint32_t(r.dx) << 16 | r.ax, uint32_t(-100));
    EXPECT_EQ(read5(), "error 5");
    EXPECT_EQ(seek(3, 0).ax, 1);
    closeHandle(h);
}

TEST_F(DosTest, WriteOfZeroBytesCutsTheFile) {
    const Regs c = callWithText(0x3C00, "CUT.DAT");
    writeBytes(c.ax, "0123456789");
    Regs s;
    s.ax = 0x4200;
    s.bx = c.ax;
    s.dx = 4;
    call(s);
    writeBytes(c.ax, "");
    closeHandle(c.ax);
    EXPECT_EQ(get(startDir / "CUT.DAT"), "0123");
}

TEST_F(DosTest, ErrorsComeAsDosCodes) {
    put(startDir / "file.txt", "x");
    put(startDir / "dir" / "y", "y");
    put(startDir / "AAAAAAAA", "a");
    const uint16_t reading = openHandle("FILE.TXT");

    struct Case {
        const char* what;
        Regs r;
        uint16_t error;
    };
    std::vector<Case> cases = {
        {"open a missing file", callWithText(0x3D00, "NONE.TXT"), 2},
        {"open in a missing folder", callWithText(0x3D00, "NONE\\FILE.TXT"), 3},
        {"open a folder", callWithText(0x3D00, "DIR"), 5},
        {"open with access code 3", callWithText(0x3D03, "FILE.TXT"), 12},
        {"create in a missing folder", callWithText(0x3C00, "NONE\\NEW.TXT"), 3},
        {"create over a folder", callWithText(0x3C00, "DIR"), 5},
        {"create a wildcard", callWithText(0x3C00, "*.TXT"), 3},
        // Cut to 128 bytes it would be AAAAAAAA: a path too long for DOS names nothing.
        {"open a path of 200 bytes", callWithText(0x3D00, std::string(200, 'A')), 3},
        {"write to a file opened for reading", writeBytes(reading, "z"), 5},
        {"read a handle never opened", call(Regs{.ax = 0x3F00, .bx = 12, .cx = 1}), 6},
        {"close a handle never opened", closeHandle(13), 6},
        {"close handle 99", closeHandle(99), 6},
        {"seek a handle never opened", call(Regs{.ax = 0x4200, .bx = 14}), 6},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.r.carry()) << c.what;
        EXPECT_EQ(c.r.ax, c.error) << c.what;
    }
    closeHandle(reading);
    EXPECT_EQ(closeHandle(reading).ax, 6);  // closed twice

    // Fifteen handles for files, as with FILES=20 and the five standard ones taken.
    std::vector<uint16_t> handles;
    for (;;) {
        const Regs r = callWithText(0x3D00, "FILE.TXT");
        if (r.carry()) {
            EXPECT_EQ(r.ax, 4);
            break;
        }
        handles.push_back(r.ax);
    }
    EXPECT_EQ(handles.size(), 15u);
    for (uint16_t h : handles) closeHandle(h);
}

TEST_F(DosTest, ReadOnlyFilesCanBeReadButNotReplaced) {
    put(startDir / "ro.txt", "fixed");
    fs::permissions(startDir / "ro.txt", fs::perms::owner_read);
    EXPECT_EQ(callWithText(0x3D01, "RO.TXT").ax, 5);
    EXPECT_EQ(callWithText(0x3C00, "RO.TXT").ax, 5);
    const uint16_t h = openHandle("RO.TXT");
    EXPECT_EQ(readAll(h), "fixed");
    closeHandle(h);
}

TEST_F(DosTest, FileStreamReadsAndWritesAcrossItsBuffer) {
    std::string data;
    for (int i = 0; i < 10000; ++i) data += char(i * 7 + i / 256);
    {
        pc::FileStream out;
        ASSERT_TRUE(out.open("BIG.DAT", "wb"));
        EXPECT_EQ(out.write(data.data(), 1), 1u);
        EXPECT_EQ(out.write(data.data() + 1, 5000), 5000u);
        EXPECT_EQ(out.write(data.data() + 5001, uint32_t(data.size() - 5001)), data.size() - 5001);
    }  // closed by the destructor
    EXPECT_EQ(get(startDir / "BIG.DAT"), data);

    pc::FileStream in;
    ASSERT_TRUE(in.open("big.dat", "rb"));
    std::string back;
    back += char(in.getByte());
    char chunk[6000];
    EXPECT_EQ(in.read(chunk, 6000), 6000u);
    back.append(chunk, 6000);
    for (int c; (c = in.getByte()) >= 0;) back += char(c);
    EXPECT_EQ(back, data);
    EXPECT_EQ(in.getByte(), -1);
    EXPECT_EQ(in.read(chunk, 10), 0u);
    in.close();
    EXPECT_FALSE(in.isOpen());
    EXPECT_FALSE(in.open("none.dat", "rb"));
}

TEST_F(DosTest, VersionAndMultitaskerAnswers) {
    struct Case {
        const char* multitasker;
        uint16_t versionAx;
        uint8_t dateAl;
        uint16_t dateBx;
        uint8_t f4Al;
    };
    const Case cases[] = {
        {"none", 0x1606, 0xFF, 0, 0x00},  // DOS 6.22
        {"DesqView:2.26", 0x1606, 0x00, 0x021A, 0x00},
        {"desqview:2.0", 0x1606, 0x00, 0x0200, 0x00},
        {"Os2:20.10", 0x0A14, 0xFF, 0, 0x00},
        {"Os2:20.30", 0x1E14, 0xFF, 0, 0x00},
        {"WindowsNt", 0x001E, 0xFF, 0, 0x00},
        {"Os2:2.1", 0x0A14, 0xFF, 0, 0x00},  // OS/2's own version: DOS ten times it
        {"WindowsNt:3.5", 0x321E, 0xFF, 0, 0x00},
        {"WindowsNt,Os2:2.1", 0x0A14, 0xFF, 0, 0x00},  // OS/2 is asked first
        {"DoubleDos:2.0", 0x1606, 0xFF, 0, 0x02},
        {"DoubleDos:2", 0x1606, 0xFF, 0, 0x02},  // a bare major, as users type it
        {"DoubleDos:3.0", 0x1606, 0xFF, 0, 0x03},
        {"DesqView:2.26,DoubleDos:1.0", 0x1606, 0x00, 0x021A, 0x01},
    };
    for (const Case& c : cases) {
        boot({std::string("--multitasker=") + c.multitasker});
        EXPECT_EQ(call(Regs{.ax = 0x3000}).ax, c.versionAx) << c.multitasker;
        const Regs date = call(Regs{.ax = 0x2B01, .cx = 0x4445, .dx = 0x5351});
        EXPECT_EQ(date.al(), c.dateAl) << c.multitasker;
        if (c.dateAl != 0xFF) {
            EXPECT_EQ(date.bx, c.dateBx) << c.multitasker;
        }
        EXPECT_EQ(call(Regs{.ax = 0xF400}).al(), c.f4Al) << c.multitasker;
    }

    // Setting a date: valid ones are taken, others refused.
    boot();
    EXPECT_EQ(call(Regs{.ax = 0x2B00, .cx = 1994, .dx = 0x0A01}).al(), 0x00);
    EXPECT_EQ(call(Regs{.ax = 0x2B00, .cx = 1996, .dx = 0x021D}).al(), 0x00);
    EXPECT_EQ(call(Regs{.ax = 0x2B00, .cx = 1993, .dx = 0x021D}).al(), 0xFF);
    EXPECT_EQ(call(Regs{.ax = 0x2B00, .cx = 1979, .dx = 0x0101}).al(), 0xFF);
    EXPECT_EQ(call(Regs{.ax = 0x2B00, .cx = 1994, .dx = 0x0D01}).al(), 0xFF);
}

TEST_F(DosTest, MultiDosPlusMarksTheDosEntry) {
    for (const bool present : {false, true}) {
        boot({present ? "--multitasker=MultiDosPlus" : "--multitasker=none"});
        const Regs v = call(Regs{.ax = 0x3521});
        if (pc::FarPtr({v.es, v.bx}).isNull()) GTEST_SKIP() << "no BIOS vector table yet";
        const uint32_t at = pc::FarPtr{v.es, v.bx}.linear();
        const std::string before(reinterpret_cast<const char*>(pc::farPtr(0, 0) + at - 5), 5);
        EXPECT_EQ(before == "MDOS+", present) << before;
        // The vector still leads to DOS.
        EXPECT_EQ(call(Regs{.ax = 0x3000}).ax, 0x1606);
    }
}

TEST_F(DosTest, FolderChangesMadeOutsideAreSeen) {
    put(startDir / "art" / "one.ans", "1");
    const fs::path art = startDir / "art";
    // A folder last changed long ago: its listing is kept between calls.
    auto age = [&art]() {
        fs::last_write_time(art, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    age();
    EXPECT_FALSE(callWithText(0x3D00, "ART\\ONE.ANS").carry());
    closeHandle(openHandle("ART\\ONE.ANS"));
    put(art / "two.ans", "2");
    fs::remove(art / "one.ans");
    EXPECT_EQ(callWithText(0x3D00, "ART\\ONE.ANS").ax, 2);
    const uint16_t h = openHandle("ART\\TWO.ANS");
    EXPECT_EQ(readAll(h), "2");
    closeHandle(h);
    age();
    fs::rename(art / "two.ans", art / "Three Words.ans");
    EXPECT_EQ(namesOf(findAll("ART\\*.*", 0, nullptr)), (std::vector<std::string>{"THREEW~1.ANS"}));
    EXPECT_EQ(callWithText(0x3D00, "ART\\TWO.ANS").ax, 2);
}
