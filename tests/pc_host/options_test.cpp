// The layer's command-line options: what each sets, which arguments reach the program, and
// the errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/host/options.h"

#include "archive_recipes.h"
#include "temp_dir.h"
#include "test_names.h"

namespace {

struct Parsed {
    bool ok = false;
    pc::Options options;
    std::string error;
    std::vector<std::string> rest;
};

Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    Parsed p;
    p.ok = pc::parseOptions(argc, argv.data(), p.options, p.error);
    for (int i = 0; i < argc; ++i) p.rest.push_back(argv[i]);
    return p;
}

struct GoodCase {
    const char* arg;
    std::function<bool(const pc::Options&)> check;
};

class GoodOption : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOption, SetsItsField) {
    const Parsed p = parse({GetParam().arg});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(GetParam().check(p.options)) << GetParam().arg;
}

using pc::Options;
INSTANTIATE_TEST_SUITE_P(
    Options, GoodOption,
    ::testing::Values(
        GoodCase{"--display=none", [](const Options& o) { return o.display == pc::Display::None; }},
        GoodCase{"--display=Terminal",
                 [](const Options& o) { return o.display == pc::Display::Terminal; }},
        GoodCase{"--speed=max", [](const Options& o) { return o.speed == pc::Speed::Max; }},
        GoodCase{"--keys=key Esc; idle",
                 [](const Options& o) { return o.keys == "key Esc; idle"; }},
        GoodCase{"--snap-dir=out", [](const Options& o) { return o.snapDir == "out"; }},
        GoodCase{"--snap-at-exit=last", [](const Options& o) { return o.snapAtExit == "last"; }},
        GoodCase{"--video=ega", [](const Options& o) { return o.video == pc::VideoCard::Ega; }},
        GoodCase{"--vesa-modes=101,107",
                 [](const Options& o) {
                     return o.vesaModes == std::vector<uint16_t>{0x101, 0x107};
                 }},
        GoodCase{"--vesa-modes=105h",
                 [](const Options& o) { return o.vesaModes == std::vector<uint16_t>{0x105}; }},
        GoodCase{"--vesa-granularity=4", [](const Options& o) { return o.vesaGranularityKb == 4; }},
        GoodCase{"--free-memory=1440", [](const Options& o) { return o.freeMemory == 1440; }},
        GoodCase{"--multitasker=desqview:2.26",
                 [](const Options& o) {
                     return o.multitaskers.size() == 1 &&
                            o.multitaskers[0].kind == pc::Multitasker::DesqView &&
                            o.multitaskers[0].major == 2 && o.multitaskers[0].minor == 26 &&
                            o.multitaskers[0].hasVersion;
                 }},
        GoodCase{"--multitasker=Os2:2.1,WindowsNt:30.50",
                 [](const Options& o) {
                     return o.multitaskers.size() == 2 && o.multitaskers[0].major == 20 &&
                            o.multitaskers[0].minor == 10 && o.multitaskers[1].major == 30 &&
                            o.multitaskers[1].minor == 50;
                 }},
        GoodCase{"--multitasker=DoubleDos:2",
                 [](const Options& o) {
                     return o.multitaskers.size() == 1 && o.multitaskers[0].major == 2 &&
                            o.multitaskers[0].minor == 0 && o.multitaskers[0].hasVersion;
                 }},
        GoodCase{"--multitasker=WINDOWSENHANCED,Vmix:1.0",
                 [](const Options& o) {
                     return o.multitaskers.size() == 2 &&
                            o.multitaskers[0].kind == pc::Multitasker::WindowsEnhanced &&
                            !o.multitaskers[0].hasVersion &&
                            o.multitaskers[1].kind == pc::Multitasker::Vmix &&
                            o.multitaskers[1].hasVersion;
                 }},
        GoodCase{"--home=cfg", [](const Options& o) { return o.home == "cfg"; }},
        GoodCase{"--char-width=8", [](const Options& o) { return o.charWidth == 8; }},
        GoodCase{"--scale=integer",
                 [](const Options& o) {
                     return o.frontEndOptions == std::vector<std::string>{"scale=integer"};
                 }},
        GoodCase{"--fullscreen",
                 [](const Options& o) {
                     return o.frontEndOptions == std::vector<std::string>{"fullscreen"};
                 }},
        GoodCase{"--terminal-graphics=Sixel",
                 [](const Options& o) {
                     return o.frontEndOptions ==
                            std::vector<std::string>{"terminal-graphics=sixel"};
                 }},
        GoodCase{"--text-as-pixels",
                 [](const Options& o) {
                     return o.frontEndOptions == std::vector<std::string>{"text-as-pixels"};
                 }},
        GoodCase{"--help", [](const Options& o) { return o.help; }},
        GoodCase{"-h", [](const Options& o) { return o.help; }},
        GoodCase{"--version", [](const Options& o) { return o.version && !o.help; }}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.arg); });

class BadOption : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BadOption, IsRefusedWithAReason) {
    const Parsed p = parse({GetParam().first});
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find(GetParam().second), std::string::npos) << p.error;
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadOption,
    ::testing::Values(
        std::pair{"--colour=red", "unknown option --colour"},
        std::pair{"--display=tv", "auto, window, terminal or none"},
        std::pair{"--display", "needs a value"},
        std::pair{"--terminal-graphics=iterm", "auto, kitty, sixel or text"},
        std::pair{"--speed=fast", "real or max"},
        std::pair{"--keys=@/nonexistent/keys.txt", "cannot read"},
        std::pair{"--video=cga", "vesa, vga or ega"}, std::pair{"--vesa-modes=101,xyz", "\"xyz\""},
        std::pair{"--vesa-modes=13", "\"13\""}, std::pair{"--vesa-granularity=3", "granularity"},
        std::pair{"--vesa-granularity=128", "granularity"},
        std::pair{"--free-memory=lots", "bytes"}, std::pair{"--free-memory=9999999", "bytes"},
        std::pair{"--multitasker=Amiga", "unknown kind \"Amiga\""},
        std::pair{"--multitasker=DesqView:2.", "MAJOR.MINOR"},
        std::pair{"--multitasker=DesqView:.26", "MAJOR.MINOR"},
        std::pair{"--multitasker=DoubleDos:two", "MAJOR.MINOR"},
        std::pair{"--multitasker=DesqView:2.256", "MAJOR.MINOR"},
        // What the DOS version cannot say.
        std::pair{"--multitasker=Os2:3.0", "3.0 cannot be given"},
        std::pair{"--multitasker=Os2:2.26", "2.26 cannot be given"},
        std::pair{"--multitasker=Os2:30.0", "30.0 cannot be given"},
        std::pair{"--multitasker=WindowsNt:4.0", "Windows NT answers as DOS 30.x0"},
        std::pair{"--char-width=10", "8 or 9"},
        std::pair{"--scale=stretch", "aspect, square or integer"}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.first); });

TEST(Options, ProgramArgumentsKeepTheirOrderAndDefaultsStay) {
    const Parsed p = parse({"*.ANS", "--display=none", "*.GIF", "--char-width=8", "-x"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.rest, (std::vector<std::string>{"prog", "*.ANS", "*.GIF", "-x"}));
    EXPECT_EQ(p.options.video, pc::VideoCard::Vesa);
    EXPECT_EQ(p.options.vesaModes, (std::vector<uint16_t>{0x101, 0x103, 0x105, 0x107}));
    EXPECT_EQ(p.options.vesaGranularityKb, 64);
    EXPECT_TRUE(p.options.multitaskers.empty());
}

TEST(Options, KeysFromAFile) {
    const std::string path = ::testing::TempDir() + "pc_host_keys.txt";
    {
        std::ofstream f(path);
        f << "key Down\nkey Enter\n";
    }
    const Parsed p = parse({"--keys=@" + path});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.keys, "key Down\nkey Enter\n");
}

TEST(Options, OneArgumentNamingAFolderArchiveOrFileIsDriveC) {
    testsupport::TempDir dir;
    dir.write("pack.zip", testsupport::makeArchive(testsupport::ArchiveFormat::ZipDeflate,
                                                   {{"ART.ANS", "art"}}));
    dir.write("pack.tgz",
              testsupport::makeArchive(testsupport::ArchiveFormat::TarGz, {{"ART.ANS", "art"}}));
    dir.write("ART.ANS", "\x1b[0mart\r\n");
    std::filesystem::create_directories(dir / "art");
    const std::string zip = (dir / "pack.zip").string(), tgz = (dir / "pack.tgz").string();
    const std::string folder = (dir / "art").string(), file = (dir / "ART.ANS").string();

    // Masks and names of nothing stay the program's; a file gives its folder and its name.
    struct Case {
        std::vector<std::string> args;
        std::string drive, startFile;
        std::vector<std::string> rest;
    };
    const Case cases[] = {
        {{zip, "*.ANS"}, zip, "", {"prog", "*.ANS"}},
        {{"*.ANS", folder}, folder, "", {"prog", "*.ANS"}},
        {{tgz, "missing.zip"}, tgz, "", {"prog", "missing.zip"}},
        {{"*.NFO", file}, dir.path().string(), "ART.ANS", {"prog", "*.NFO"}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.drive, c.drive);
        EXPECT_EQ(p.options.startFile, c.startFile);
        EXPECT_EQ(p.rest, c.rest);
    }
    const Parsed two = parse({folder, "*.ANS", zip});
    EXPECT_FALSE(two.ok);
    EXPECT_EQ(two.error, "both " + folder + " and " + zip +
                             " name a folder, archive or file: only one can be drive C:");
    EXPECT_FALSE(parse({file, folder}).ok);
}

TEST(Options, HelpNamesEveryOption) {
    const std::string help = pc::optionsHelp();
    for (const char* name :
         {"--display", "--speed", "--keys", "--snap-dir", "--snap-at-exit", "--video",
          "--vesa-modes", "--vesa-granularity", "--free-memory", "--multitasker", "--home",
          "--char-width", "--scale", "--fullscreen", "--help", "-h", "--version"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
