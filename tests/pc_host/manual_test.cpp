// The manual pages and --help name the same options: every option --help prints is described
// in each program's manual page, with every value of a choice it lists.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/host/options.h"

namespace {

// The page as a reader sees it: troff's escaped hyphens and font changes undone, quotes gone.
std::string readManual(const std::string& path) {
    std::ifstream in(path);
    std::stringstream raw;
    raw << in.rdbuf();
    std::string out;
    const std::string s = raw.str();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '-') {
            out += '-';
            ++i;
        } else if (s[i] == '\\' && i + 2 < s.size() && s[i + 1] == 'f') {
            i += 2;
        } else if (s[i] != '"') {
            out += s[i];
        }
    }
    return out;
}

struct HelpOption {
    std::string name;                  // "--display"
    std::vector<std::string> choices;  // "auto", "window", ... for --display=auto|window|...
};

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isWordChar(char c) {
    return isNameChar(c) || (c >= 'A' && c <= 'Z');
}

// Every "--name" of --help once, with the choices of a "--name=a|b|c".
std::vector<HelpOption> helpOptions() {
    const std::string help = pc::optionsHelp();
    std::vector<HelpOption> out;
    std::set<std::string> seen;
    for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at)) {
        size_t end = at + 2;
        while (end < help.size() && isNameChar(help[end])) ++end;
        HelpOption o{help.substr(at, end - at), {}};
        at = end;
        if (o.name.size() < 3) continue;
        if (end < help.size() && help[end] == '=') {
            size_t v = end + 1;
            while (v < help.size() && (isWordChar(help[v]) || help[v] == '|')) ++v;
            const std::string value = help.substr(end + 1, v - end - 1);
            if (value.find('|') != std::string::npos) {
                std::stringstream choices(value);
                for (std::string c; std::getline(choices, c, '|');) o.choices.push_back(c);
            }
        }
        if (seen.insert(o.name).second) out.push_back(o);
    }
    return out;
}

// `word` stands in `text` on its own, not as part of a longer name.
bool hasWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !isWordChar(text[at - 1])) &&
            (end == text.size() || !isWordChar(text[end])))
            return true;
    }
    return false;
}

class Manual : public ::testing::TestWithParam<const char*> {};

TEST_P(Manual, DescribesEveryOptionOfHelp) {
    const std::string path = std::string(MANUAL_DIR) + "/" + GetParam();
    const std::string manual = readManual(path);
    ASSERT_FALSE(manual.empty()) << "cannot read " << path;
    const std::vector<HelpOption> options = helpOptions();
    ASSERT_GE(options.size(), 10u) << pc::optionsHelp();
    for (const HelpOption& o : options) {
        EXPECT_TRUE(hasWord(manual, o.name)) << GetParam() << " lacks " << o.name;
        if (o.choices.empty()) continue;
        // The choices are listed on the line that introduces the option.
        std::string line;
        std::stringstream lines(manual);
        while (std::getline(lines, line) && line.find(o.name + "=") == std::string::npos) {
        }
        for (const std::string& c : o.choices)
            EXPECT_TRUE(hasWord(line, c)) << GetParam() << ": " << o.name << " lacks " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, Manual, ::testing::Values("ombrel.1", "prelude.1", "pellux.1"),
                         [](const auto& p) {
                             std::string name = p.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
