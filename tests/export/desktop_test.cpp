// The desktop files installed and used as a desktop uses them: `cmake --install` into a
// temporary prefix, the thumbnailer's Exec line run as a file manager runs it, and the MIME
// package read by update-mime-database and looked up for each kind of art file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "files.h"
#include "png_decode.h"
#include "run_program.h"
#include "snapshot_reader.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readBytes;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

// The value of `key` in a desktop-entry style file.
std::string entryValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

// An Exec line split into its arguments, its field codes replaced as a file manager does.
std::vector<std::string> execArguments(const std::string& exec,
                                       const std::map<std::string, std::string>& fields) {
    std::vector<std::string> args;
    std::istringstream words(exec);
    for (std::string word; words >> word;) {
        for (const auto& [code, value] : fields)
            for (size_t at; (at = word.find(code)) != std::string::npos;)
                word.replace(at, code.size(), value);
        args.push_back(word);
    }
    return args;
}

class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = new TempDir;
        installed_ = runProgram(
            {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix_->path().string()});
    }
    static void TearDownTestSuite() { delete prefix_; }

    void SetUp() override { ASSERT_EQ(installed_.status, 0) << installed_.out << installed_.err; }

    static fs::path share() { return prefix_->path() / "share"; }

    static TempDir* prefix_;
    static RunResult installed_;
};

TempDir* Installed::prefix_ = nullptr;
RunResult Installed::installed_;

TEST_F(Installed, TheThumbnailerMakesPicturesThatFitTheSizeAsked) {
    const fs::path entry = share() / "thumbnailers/ombrel.thumbnailer";
    ASSERT_TRUE(fs::exists(entry));
    const fs::path program = prefix_->path() / "bin" / entryValue(entry, "TryExec");
    ASSERT_TRUE(fs::exists(program)) << program;

    // Tall art: a red first row, then blue, then from row 50 on green.
    TempDir t;
    std::string art = "\x1b[41m" + std::string(80, ' ');
    for (int row = 1; row < 100; ++row)
        art += std::string(row < 50 ? "\x1b[44m" : "\x1b[42m") + std::string(80, ' ');
    t.write("TALL.ANS", art);
    t.write("WIDE.BIN", std::string(2 * 160 * 25, '\x1f'));  // 1440x400 pixels
    t.write("taken.png", "");  // a file manager's temporary file, made before the run
    struct Case {
        const char* input;
        const char* output;
        uint32_t width, height;
    };
    for (const Case& c :
         {Case{"TALL.ANS", "tall.png", 128, 128}, Case{"WIDE.BIN", "taken.png", 128, 36}}) {
        std::vector<std::string> args = execArguments(
            entryValue(entry, "Exec"),
            {{"%s", "128"}, {"%i", (t / c.input).string()}, {"%o", (t / c.output).string()}});
        args[0] = program.string();  // found on the PATH of the prefix
        const RunResult r = runProgram(args);
        ASSERT_EQ(r.status, 0) << c.input << r.err;
        EXPECT_EQ(r.err, "");
        const exporttest::Decoded d = exporttest::decodePng(readBytes(t / c.output));
        ASSERT_EQ(d.error, "") << c.input;
        EXPECT_EQ(d.width, c.width) << c.input;
        EXPECT_EQ(d.height, c.height) << c.input;
    }
    // The top of tall art is kept: red above, blue below, no green.
    const exporttest::Decoded tall = exporttest::decodePng(readBytes(t / "tall.png"));
    EXPECT_EQ(tall.pixel(64, 0), 0xAA0000u);
    EXPECT_EQ(tall.pixel(64, 127), 0x0000AAu);
    // Each MIME type of the package is one the thumbnailer takes.
    std::string types = entryValue(entry, "MimeType");
    const std::string package = readBytes(share() / "mime/packages/ombrel-art.xml");
    std::smatch m;
    for (std::string rest = package;
         std::regex_search(rest, m, std::regex("<mime-type type=\"([^\"]+)\"")); rest = m.suffix())
        EXPECT_NE(types.find(m[1].str() + ";"), std::string::npos) << m[1];
}

TEST_F(Installed, TheMimeDatabaseGivesEachArtFileItsType) {
    const RunResult update =
        runProgram({"update-mime-database", "-V", (share() / "mime").string()});
    if (update.status == 127) GTEST_SKIP() << "update-mime-database is not there";
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_EQ(update.err.find("rror"), std::string::npos) << update.err;
    EXPECT_EQ(update.err.find("arning"), std::string::npos) << update.err;

    TempDir t;
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
    };
    const Case cases[] = {
        {"art.ans", "\x1b[1;33mYellow\r\n", "text/x-ansi"},
        {"art.pcb", "@X0FPCBoard\r\n", "text/x-pcboard"},
        {"art.avt",
         "\x16\x01\x0f"
         "Avatar\r\n",
         "text/x-avatar"},
        {"art.xb", std::string("XBIN\x1a\x50\x00\x19\x00\x10\x00", 11), "application/x-xbin"},
        {"art.tnd", std::string("\x18TUNDRA24") + std::string(100, '\0'),
         "application/x-tundra-draw"},
        {"art.idf",
         std::string("\x04"
                     "1.4") +
             std::string(100, '\0'),
         "application/x-icedraw"},
        {"art.bin", std::string(320, '\xdb'), "application/x-binary-text"},
        {"art.adf", std::string("\x01") + std::string(200, '\x2a'), "application/x-artworx"},
        // The clashes: an Amiga disk by its mark, PGP armour by its mark.
        {"disk.adf", std::string("DOS\0\0\0\0\0", 8) + std::string(200, '\0'),
         "application/x-amiga-disk-format"},
        {"sig.asc", "-----BEGIN PGP SIGNATURE-----\n\nxyz\n-----END PGP SIGNATURE-----\n",
         "application/pgp-signature"},
    };
    const std::string dataDirs = share().string() + ":/usr/local/share:/usr/share";
    for (const Case& c : cases) {
        t.write(c.name, c.bytes);
        const RunResult r =
            runProgram({"env", "XDG_DATA_DIRS=" + dataDirs, "XDG_DATA_HOME=" + t.path().string(),
                        "gio", "info", "-a", "standard::content-type", (t / c.name).string()});
        if (r.status == 127) GTEST_SKIP() << "gio is not there";
        EXPECT_NE(r.out.find("standard::content-type: " + std::string(c.type) + "\n"),
                  std::string::npos)
            << c.name << ": " << r.out << r.err;
    }
}

TEST_F(Installed, TheDesktopEntryOpensAFileOrFolderInTheWindow) {
    const fs::path entry = share() / "applications/ombrel.desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_TRUE(fs::exists(prefix_->path() / "bin" / entryValue(entry, "TryExec")));
    EXPECT_EQ(entryValue(entry, "Exec"), "ombrel --display=window %f");
    const RunResult valid = runProgram({"desktop-file-validate", entry.string()});
    if (valid.status == 127) GTEST_SKIP() << "desktop-file-validate is not there";
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "");

    // Run as a file manager runs it on an art file, with the screen headless: the browser
    // opens on the file's folder with the bar on the file.
    TempDir t;
    t.write("pack/A.ANS", "a\r\n");
    t.write("pack/BLUE.ANS", "\x1b[44mblue\r\n");
    t.write("pack/C.ANS", "c\r\n");
    std::vector<std::string> args =
        execArguments(entryValue(entry, "Exec"), {{"%f", (t / "pack/BLUE.ANS").string()}});
    args[0] = (prefix_->path() / "bin" / args[0]).string();
    for (const std::string& option :
         {std::string("--display=none"), "--home=" + (t / "home").string(),
          "--snap-dir=" + t.path().string(),
          std::string("--keys=idle; key Enter; idle; snap list")})
        args.push_back(option);
    const RunResult run = runProgram(args);
    EXPECT_EQ(run.status, 124) << run.err;  // the key script used up
    const testsupport::Snapshot list = testsupport::readSnapshot(t.path(), "list");
    ASSERT_TRUE(list.found);
    EXPECT_EQ(list.text(16, 3, 8), "BLUE.ANS");
    EXPECT_NE(list.attr(3, 16), list.attr(3, 15));  // the bar
    EXPECT_EQ(list.attr(3, 15), list.attr(3, 17));
}

}  // namespace
