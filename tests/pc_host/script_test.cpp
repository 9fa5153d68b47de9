// The key script parser: the scan codes and waits each command becomes, and the errors with
// their positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/host/key_script.h"
#include "pc/host/options.h"

#include "test_names.h"

namespace {

using pc::ScriptStep;

// "send 1D 2E" / "frames 1" / "ms 5" / "idle" / "snap NAME", joined by " | ".
std::string describe(const std::vector<ScriptStep>& steps) {
    std::string out;
    for (const ScriptStep& s : steps) {
        if (!out.empty()) out += " | ";
        switch (s.kind) {
            case ScriptStep::Kind::Send:
                out += "send";
                for (uint8_t c : s.codes) {
                    char buf[4];
                    std::snprintf(buf, sizeof buf, " %02X", c);
                    out += buf;
                }
                break;
            case ScriptStep::Kind::WaitFrames:
                out += "frames " + std::to_string(s.amount);
                break;
            case ScriptStep::Kind::WaitNanos:
                out += "ms " + std::to_string(s.amount / 1'000'000);
                break;
            case ScriptStep::Kind::Idle:
                out += "idle";
                break;
            case ScriptStep::Kind::Snap:
                out += "snap " + s.name;
                break;
        }
    }
    return out;
}

struct ScriptCase {
    const char* script;
    const char* steps;
};

class ScriptParse : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptParse, Compiles) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(pc::parseKeyScript(GetParam().script, steps, error)) << error;
    EXPECT_EQ(describe(steps), GetParam().steps) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Script, ScriptParse,
    ::testing::Values(
        ScriptCase{"key Esc", "send 01 | frames 1 | send 81"},
        ScriptCase{"key enter", "send 1C | frames 1 | send 9C"},
        ScriptCase{"key KpEnter", "send E0 1C | frames 1 | send E0 9C"},
        ScriptCase{"key Up;key PgDn",
                   "send E0 48 | frames 1 | send E0 C8 | send E0 51 | frames 1 | send E0 D1"},
        ScriptCase{"key Del", "send E0 53 | frames 1 | send E0 D3"},
        ScriptCase{"key F10; key F11",
                   "send 44 | frames 1 | send C4 | send 57 | frames 1 | send D7"},
        ScriptCase{"key a", "send 1E | frames 1 | send 9E"},
        ScriptCase{"key A", "send 2A 1E | frames 1 | send 9E AA"},
        ScriptCase{"key ?", "send 2A 35 | frames 1 | send B5 AA"},
        ScriptCase{"key Ctrl+c", "send 1D 2E | frames 1 | send AE 9D"},
        ScriptCase{"key Ctrl+C", "send 1D 2E | frames 1 | send AE 9D"},
        ScriptCase{"key Alt+X", "send 38 2D | frames 1 | send AD B8"},
        ScriptCase{"key Shift+F1", "send 2A 3B | frames 1 | send BB AA"},
        ScriptCase{"key Ctrl+Up", "send 1D E0 48 | frames 1 | send E0 C8 9D"},
        ScriptCase{"key Ctrl++", "send 1D 2A 0D | frames 1 | send 8D AA 9D"},
        ScriptCase{"key Ctrl+Break", "send 1D E0 46 E0 C6 | frames 1 | send 9D"},
        ScriptCase{"hold Down 30", "send E0 50 | frames 30 | send E0 D0"},
        ScriptCase{"press Space; wait 3; release Space", "send 39 | frames 3 | send B9"},
        ScriptCase{"type Hi!",
                   "send 2A 23 | frames 1 | send A3 AA | send 17 | frames 1 | send 97 | "
                   "send 2A 02 | frames 1 | send 82 AA"},
        ScriptCase{"type a b ",
                   "send 1E | frames 1 | send 9E | send 39 | frames 1 | send B9 | "
                   "send 30 | frames 1 | send B0"},
        ScriptCase{"wait 70; wait 250ms; idle; snap menu-1",
                   "frames 70 | ms 250 | idle | snap menu-1"},
        ScriptCase{"  ;\n idle ;; \n", "idle"}, ScriptCase{"", ""}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.script); });

struct ErrorCase {
    const char* script;
    const char* message;
};

class ScriptError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptError, NamesThePosition) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(pc::parseKeyScript(GetParam().script, steps, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_TRUE(steps.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Script, ScriptError,
    ::testing::Values(ErrorCase{"key Esc; key Foo", "line 1, column 14: unknown key \"Foo\""},
                      ErrorCase{"key Esc\n  jump 3", "line 2, column 3: unknown command \"jump\""},
                      ErrorCase{"key", "line 1, column 4: \"key\" takes one key name"},
                      ErrorCase{"key a b", "line 1, column 7: \"key\" takes one key name"},
                      ErrorCase{"hold Down", "\"hold\" takes a key name and a number of frames"},
                      ErrorCase{"hold Down 0", "column 11: \"0\" is not a number of frames"},
                      ErrorCase{"hold Down x", "\"x\" is not a number of frames"},
                      ErrorCase{"wait -5", "\"-5\" is not a number of frames or milliseconds"},
                      ErrorCase{"wait 5s", "\"5s\" is not a number"},
                      ErrorCase{"type", "\"type\" takes the text to type"},
                      ErrorCase{"type ab\xC3\xA9", "column 8: no key types"},
                      ErrorCase{"snap ../x", "is not a snapshot name"},
                      ErrorCase{"key Break", "unknown key \"Break\""},
                      ErrorCase{"key Ctrl+", "unknown key \"Ctrl+\""},
                      ErrorCase{"key F13", "unknown key \"F13\""},
                      ErrorCase{"idle now", "\"idle\" takes nothing"}),
    [](const auto& p) { return testsupport::caseName(p.index, p.param.script); });

}  // namespace

namespace {

TEST(ScriptKeys, EveryKeyNameOfHelpIsAccepted) {
    // The names --help lists after "keys:", up to the single characters.
    const std::string help = pc::optionsHelp();
    const size_t from = help.find("keys: ");
    const size_t to = help.find("single characters");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::vector<std::string> names;
    std::string word;
    for (char c : help.substr(from + 6, to - from - 6) + " ") {
        if (c == ' ' || c == ',' || c == '\n') {
            if (!word.empty()) names.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    ASSERT_GE(names.size(), 15u);
    for (const std::string& name : names) {
        std::vector<std::string> keys = {name};
        if (name == "F1-F12") {
            keys.clear();
            for (int f = 1; f <= 12; ++f) keys.push_back("F" + std::to_string(f));
        }
        for (const std::string& key : keys) {
            std::vector<ScriptStep> steps;
            std::string error;
            EXPECT_TRUE(pc::parseKeyScript("key " + key, steps, error)) << error;
        }
    }
    for (const char* modified : {"Ctrl+K", "Shift+K", "Alt+K", "Ctrl+Break"}) {
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_TRUE(pc::parseKeyScript(std::string("key ") + modified, steps, error)) << error;
    }
}

}  // namespace
