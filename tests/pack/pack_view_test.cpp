// The shipped pack through the real viewer, headless: every art file is listed with the title
// and author of its SAUCE record, and every one can be viewed in every display mode without a
// message box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text_lines.h"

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
            std::ifstream in(p, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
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
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pack-view-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "snaps");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the viewer in pack/ with a key script; gives its exit status.
    int run(const std::string& script) {
        const fs::path scriptFile = dir_ / "keys.txt";
        std::ofstream(scriptFile) << script;
        const std::string cmd = "cd '" + std::string(PACK_DIR) + "' && '" + OMBREL_BIN +
                                "' --display=none --home='" + (dir_ / "home").string() +
                                "' --snap-dir='" + (dir_ / "snaps").string() + "' --keys=@'" +
                                scriptFile.string() + "' 2>/dev/null";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> snap(const std::string& name) {
        return testsupport::readLines((dir_ / "snaps" / (name + ".txt")).string());
    }

    fs::path dir_;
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
        const auto lines = snap(name);
        ASSERT_GE(lines.size(), 26u) << name;
        rows.insert(rows.end(), lines.begin() + 16, lines.begin() + 26);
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
                const auto lines = snap(shot);
                ASSERT_FALSE(lines.empty()) << shot << " was not taken";
                for (const std::string& line : lines)
                    for (const char* m : messages)
                        EXPECT_EQ(line.find(m), std::string::npos)
                            << files[i].name << " in " << modes[mode] << ": " << line;
                if (*suffix == 0 && !files[i].picture) {
                    // The view itself is in the mode's own video mode.
                    const char* expect = mode < 2 ? "mode 03h" : mode == 2 ? "mode 13h" : "mode 1";
                    EXPECT_EQ(lines[0].rfind(expect, 0), 0u)
                        << files[i].name << " in " << modes[mode] << ": " << lines[0];
                }
            }
}

}  // namespace
