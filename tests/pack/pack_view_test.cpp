// The shipped pack through the real viewer, headless: every art file is listed with the title
// and author of its SAUCE record, and every one can be viewed in every display mode without a
// message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "run_program.h"
#include "snapshot_reader.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ArtFile {
    std::string name;
    std::string title;
    std::string author;
    bool picture;
};

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The pack's art files in the order the browser lists them: the four masks in turn, each in
// name order.
std::vector<ArtFile> packFiles() {
    std::vector<ArtFile> files;
    for (const char* ext : {".ANS", ".GIF", ".NFO", ".DOC"}) {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(PACK_DIR))
            if (e.path().extension() == ext) found.push_back(e.path());
        std::sort(found.begin(), found.end());
        for (const auto& p : found) {
            const std::string bytes = testsupport::readBytes(p);
            EXPECT_GE(bytes.size(), 128u) << p;
            const std::string sauce = bytes.substr(bytes.size() - 128);
            EXPECT_EQ(sauce.substr(0, 5), "SAUCE") << p << " has no SAUCE record";
            files.push_back({p.filename().string(), trimmed(sauce.substr(7, 35)),
                             trimmed(sauce.substr(42, 20)), std::string(ext) == ".GIF"});
        }
    }
    return files;
}

class PackViewer : public ::testing::Test {
  protected:
    // Runs the viewer in pack/ with a key script; gives its exit status.
    int run(const std::string& script) {
        dir_.write("keys.txt", script);
        return testsupport::runProgram(
                   {OMBREL_BIN, "--display=none", "--home=" + (dir_ / "home").string(),
                    "--snap-dir=" + (dir_ / "snaps").string(),
                    "--keys=@" + (dir_ / "keys.txt").string()},
                   PACK_DIR)
            .status;
    }
    testsupport::Snapshot snap(const std::string& name) {
        return testsupport::readSnapshot(dir_ / "snaps", name);
    }

    testsupport::TempDir dir_;
};

TEST_F(PackViewer, ListsEveryFileWithItsTitleAndAuthor) {
    const auto files = packFiles();
    ASSERT_GT(files.size(), 10u) << "the pack should fill more than the ten list lines";
    std::string script = "idle; key Enter; wait 30; idle; snap top";
    for (size_t i = 0; i + 1 < files.size(); ++i) script += "; key Down";
    script += "; wait 2; snap bottom";
    ASSERT_EQ(run(script), 124);

    std::vector<std::string> rows;
    for (const char* name : {"top", "bottom"}) {
        const testsupport::Snapshot s = snap(name);
        ASSERT_EQ(s.rows.size(), 25u) << name;
        rows.insert(rows.end(), s.rows.begin() + 15, s.rows.end());
    }
    for (const ArtFile& f : files) {
        bool listed = false;
        for (const std::string& row : rows)
            if (row.find(f.name) != std::string::npos) {
                listed = true;
                EXPECT_NE(row.find(f.title), std::string::npos) << f.name << ": " << row;
                EXPECT_NE(row.find(f.author), std::string::npos) << f.name << ": " << row;
            }
        EXPECT_TRUE(listed) << f.name << " is not listed";
    }
}

TEST_F(PackViewer, EveryFileShowsInEveryModeWithoutAMessage) {
    const auto files = packFiles();
    const char* modes[] = {"80x25",   "80x50",    "320x200",  "640x480",
                           "800x600", "1024x768", "1280x1024"};
    std::string script = "idle; key Enter; wait 30; idle";
    for (int mode = 0; mode < 7; ++mode) {
        // The bar reopens on the menu and item last used: the first time on About.
        script += mode == 0 ? "; key Esc; key Right; key Right; key Right; key Enter"
                            : "; key Esc; key Down; key Enter";
        script += "; idle";
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string shot = "m" + std::to_string(mode) + "f" + std::to_string(i);
            script += "; key Enter; wait 45; snap " + shot;
            if (files[i].picture) {
                // Each image of a file waits for a key of its own; x does nothing in the browser.
                script += "; key x; wait 20; key x; wait 20";
            } else {
                script += "; key Esc";
            }
            script += "; idle; snap " + shot + "b";
            if (i + 1 < files.size()) script += "; key Down; wait 1";
        }
        for (size_t i = 0; i + 1 < files.size(); ++i) script += "; key Up";
        script += "; wait 2";
    }
    ASSERT_EQ(run(script), 124);

    const char* messages[] = {
        "Not enough memory!",     "Can't open",     "Couldn't open", "Bad ", "Unexpected end",
        "Unsupported video mode", "Your video card"};
    for (int mode = 0; mode < 7; ++mode)
        for (size_t i = 0; i < files.size(); ++i)
            for (const char* suffix : {"", "b"}) {
                const std::string shot =
                    "m" + std::to_string(mode) + "f" + std::to_string(i) + suffix;
                const testsupport::Snapshot s = snap(shot);
                ASSERT_TRUE(s.found) << shot << " was not taken";
                for (const char* m : messages)
                    EXPECT_FALSE(s.shows(m)) << files[i].name << " in " << modes[mode] << ":\n"
                                             << s.screenText();
                if (*suffix == 0 && !files[i].picture) {
                    // The view itself is in the mode's own video mode.
                    const char* expect = mode < 2 ? "mode 03h" : mode == 2 ? "mode 13h" : "mode 1";
                    EXPECT_EQ(s.modeLine.rfind(expect, 0), 0u)
                        << files[i].name << " in " << modes[mode] << ": " << s.modeLine;
                }
            }
}

}  // namespace
