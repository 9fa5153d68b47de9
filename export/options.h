// The command line of ombrel-export.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "art/read.h"

namespace exporter {

// How each file is drawn. What is not given follows the file's SAUCE record, where it has one.
struct DrawOptions {
    art::RuleSet rules = art::RuleSet::Terminal;
    int32_t columns = 0;         // 0: 80, or the SAUCE width where the art uses it
    std::optional<int> dots;     // 8 or 9
    std::string font;            // a SAUCE font name; empty: the record's, else IBM VGA
    std::optional<bool> ice;     // bright backgrounds instead of blinking
    std::optional<bool> aspect;  // rows stretched as a 4:3 monitor shows them
    bool animate = false;        // both blink phases as an animated PNG
    int scale = 1;               // whole multiples, nearest neighbour
    int thumbnailWidth = 0;      // above 0: area-averaged down to this width
    // Above 0: the piece played at this rate in bits per second, as an animation.
    uint32_t playRate = 0;
    double holdSeconds = 3;  // the finished screen's time at the end
    uint32_t maxFrames = 10000;
    int32_t screenRows = 0;  // 0: 25, or the height SAUCE gives an ANSiMation
    bool gif = false;        // an animated GIF instead of an animated PNG
};

constexpr uint32_t DefaultPlayRate = 28800;
constexpr double MaxHoldSeconds = 60;
constexpr int32_t MaxScreenRows = 256;

struct Options {
    DrawOptions draw;
    std::vector<std::string> inputs;
    std::string output = ".";  // "-": one picture to standard output
    bool recursive = false;
    int jobs = 0;  // 0: one a core
    bool quiet = false;
};

constexpr int MaxScale = 16;
constexpr int MaxJobs = 1024;

enum class Command { Run, Help, Version, ListFonts, UsageError };

// Reads the arguments after the program name; a usage error gives its message in `error`.
Command parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The text of --help.
const char* helpText();

}  // namespace exporter
