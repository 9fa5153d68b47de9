// The command line of ombrel-export.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "art/read.h"

namespace exporter {

// What a file is written as.
enum class OutputFormat { Png, Utf8, Ansi, Html, Gif };  // Gif: a played piece only

// The colours of the UTF-8 text: 24-bit, the 256 of xterm, or the 16 of any terminal.
enum class TextColours { True, Xterm256, Sixteen };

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
    int thumbnailSize = 0;       // above 0: the top of the art, averaged down into this square
    bool transparent = false;    // colour 0 transparent in the picture
    OutputFormat format = OutputFormat::Png;
    TextColours textColours = TextColours::True;
    // Above 0: the piece played at this rate in bits per second, as an animation.
    uint32_t playRate = 0;
    double holdSeconds = 3;  // the finished screen's time at the end
    uint32_t maxFrames = 10000;
    int32_t screenRows = 0;  // 0: 25, or the height SAUCE gives an ANSiMation
    // Not a choice of how to draw but of the cores a picture's compression may take besides
    // its own as it starts, and give back (as png::Spread; the batch's to give); empty: none.
    // Two options are equal whatever it holds.
    struct Threads {
        std::function<unsigned(unsigned most)> take;
        std::function<void(unsigned)> give;
        friend bool operator==(const Threads&, const Threads&) { return true; }
    } compressionThreads;
    friend bool operator==(const DrawOptions&, const DrawOptions&) = default;
};

constexpr uint32_t DefaultPlayRate = 28800;
constexpr double MaxHoldSeconds = 60;
constexpr int32_t MaxScreenRows = 256;

struct Options {
    DrawOptions draw;
    std::vector<std::string> inputs;
    std::string output;  // empty: the current folder; "-": one file to standard output
    bool recursive = false;
    int jobs = 0;  // 0: one a core
    bool quiet = false;
    bool printSauce = false;  // each input's SAUCE record as text, no picture
    bool json = false;        // the same as JSON
    bool gallery = false;     // a static web site of the inputs in the output folder
};

// The extension of the files of a format: "png", "txt", "ans", "html", "gif".
const char* extensionOf(OutputFormat format);

// The format a file name's extension asks for (.png, .txt, .ans, .html, .gif, any case); false when
// it names none of them.
bool formatOfName(std::string_view name, OutputFormat& format);

constexpr int MaxScale = 16;
constexpr int MaxJobs = 1024;
constexpr int MaxThumbnail = 4096;

enum class Command { Run, Help, Version, ListFonts, UsageError };

// Reads the arguments after the program name; a usage error gives its message in `error`.
Command parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The text of --help.
const char* helpText();

}  // namespace exporter
