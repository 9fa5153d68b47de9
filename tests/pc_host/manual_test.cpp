// The manual pages and --help name the same options: every option --help prints is described
// in each program's manual page, with every value of a choice it lists.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/options.h"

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

std::vector<HelpOption> helpOptions() {
    const std::string help = pc::optionsHelp();
    const std::regex option(R"((--[a-z][a-z0-9-]*)(=([A-Za-z0-9]+(\|[A-Za-z0-9]+)+))?)");
    std::vector<HelpOption> out;
    std::set<std::string> seen;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (!seen.insert(name).second) continue;
        HelpOption o{name, {}};
        std::stringstream choices((*it)[3].str());
        for (std::string c; std::getline(choices, c, '|');) o.choices.push_back(c);
        out.push_back(o);
    }
    return out;
}

bool hasWord(const std::string& text, const std::string& word) {
    return std::regex_search(text, std::regex("(^|[^A-Za-z0-9-])" + word + "($|[^A-Za-z0-9-])"));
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
