#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "art/playback.h"

namespace exporter {

namespace {

bool toInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end && !text.empty();
}

bool toSwitch(std::string_view text, bool& value) {
    if (text == "yes" || text == "on") {
        value = true;
        return true;
    }
    if (text == "no" || text == "off") {
        value = false;
        return true;
    }
    return false;
}

// The options that take a value: --name=VALUE or --name VALUE, and their short forms.
struct Valued {
    std::string_view name;
    char letter;  // 0: no short form
};

// The letters of ansilove's options take their meaning there, except -r (recursive here).
constexpr Valued ValuedOptions[] = {
    {"output", 'o'}, {"jobs", 'j'},  {"rules", 0},     {"columns", 'c'},  {"dots", 'b'},
    {"font", 'f'},   {"scale", 'R'}, {"thumbnail", 0}, {"format", 0},     {"colors", 0},
    {"mode", 'm'},   {"hold", 0},    {"rows", 0},      {"max-frames", 0},
};

const Valued* valuedByLetter(char letter) {
    for (const Valued& v : ValuedOptions)
        if (v.letter == letter) return &v;
    return nullptr;
}

const Valued* valuedByName(std::string_view name) {
    for (const Valued& v : ValuedOptions)
        if (v.name == name) return &v;
    return nullptr;
}

bool setValue(std::string_view name, std::string_view value, Options& o, bool& formatGiven,
              std::string& error) {
    DrawOptions& d = o.draw;
    int n = 0;
    if (name == "output") {
        if (value.empty()) {
            error = "-o needs a folder, a file name, or - for standard output";
            return false;
        }
        o.output = std::string(value);
    } else if (name == "jobs") {
        if (!toInt(value, n) || n < 1 || n > MaxJobs) {
            error = "-j takes a number of jobs from 1 to " + std::to_string(MaxJobs);
            return false;
        }
        o.jobs = n;
    } else if (name == "rules") {
        if (value == "terminal") {
            d.rules = art::RuleSet::Terminal;
        } else if (value == "viewer") {
            d.rules = art::RuleSet::Viewer;
        } else {
            error = "--rules is terminal or viewer";
            return false;
        }
    } else if (name == "columns") {
        if (!toInt(value, n) || n < 1 || n > art::CanvasColumnLimit) {
            error = "--columns takes a width from 1 to " + std::to_string(art::CanvasColumnLimit);
            return false;
        }
        d.columns = n;
    } else if (name == "dots") {
        if (!toInt(value, n) || (n != 8 && n != 9)) {
            error = "--dots is 8 or 9";
            return false;
        }
        d.dots = n;
    } else if (name == "font") {
        if (value.empty()) {
            error = "--font needs a font name, such as \"IBM VGA\"";
            return false;
        }
        d.font = std::string(value);
    } else if (name == "scale") {
        if (!toInt(value, n) || n < 1 || n > MaxScale) {
            error = "--scale takes a whole number from 1 to " + std::to_string(MaxScale);
            return false;
        }
        d.scale = n;
    } else if (name == "hold") {
        double seconds = -1;
        const auto [at, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (ec != std::errc() || at != value.data() + value.size() || !(seconds >= 0) ||
            seconds > MaxHoldSeconds) {
            error = "--hold takes seconds from 0 to 60";
            return false;
        }
        d.holdSeconds = seconds;
    } else if (name == "rows") {
        if (!toInt(value, n) || n < 1 || n > MaxScreenRows) {
            error = "--rows takes a screen height from 1 to " + std::to_string(MaxScreenRows);
            return false;
        }
        d.screenRows = n;
    } else if (name == "max-frames") {
        if (!toInt(value, n) || n < 2) {
            error = "--max-frames takes a number of frames from 2 up";
            return false;
        }
        d.maxFrames = uint32_t(n);
    } else if (name == "thumbnail") {
        if (!toInt(value, n) || n < 1 || n > MaxThumbnail) {
            error = "--thumbnail takes a size in pixels from 1 to " + std::to_string(MaxThumbnail);
            return false;
        }
        d.thumbnailSize = n;
    } else if (name == "format") {
        if (value == "png") {
            o.draw.format = OutputFormat::Png;
        } else if (value == "utf8") {
            o.draw.format = OutputFormat::Utf8;
        } else if (value == "ansi") {
            o.draw.format = OutputFormat::Ansi;
        } else if (value == "html") {
            o.draw.format = OutputFormat::Html;
        } else if (value == "gif") {
            o.draw.format = OutputFormat::Gif;
        } else {
            error = "--format is png, utf8, ansi, html or gif";
            return false;
        }
        formatGiven = true;
    } else if (name == "colors") {
        if (value == "24bit" || value == "truecolor") {
            o.draw.textColours = TextColours::True;
        } else if (value == "256") {
            o.draw.textColours = TextColours::Xterm256;
        } else if (value == "16") {
            o.draw.textColours = TextColours::Sixteen;
        } else {
            error = "--colors is 24bit, 256 or 16";
            return false;
        }
    } else if (name == "mode") {
        // ansilove's rendering modes: only the transparent one has a meaning here.
        if (value != "transparent") {
            error = "-m takes transparent (ansilove's ced and workbench modes are not drawn)";
            return false;
        }
        d.transparent = true;
    }
    return true;
}

// --ice, --aspect and --animate, bare or with =yes or =no.
bool setSwitch(std::string_view name, std::optional<std::string_view> value, Options& o,
               std::string& error) {
    bool on = true;
    if (value && !toSwitch(*value, on)) {
        error = "--" + std::string(name) + " takes yes or no";
        return false;
    }
    if (name == "ice") {
        o.draw.ice = on;
    } else if (name == "aspect") {
        o.draw.aspect = on;
    } else {
        o.draw.animate = on;
    }
    return true;
}

bool isSwitch(std::string_view name) {
    return name == "ice" || name == "aspect" || name == "animate";
}

// The options that are only there or not.
bool* flagNamed(std::string_view name, Options& o) {
    if (name == "recursive") return &o.recursive;
    if (name == "quiet") return &o.quiet;
    if (name == "sauce") return &o.printSauce;
    if (name == "json") return &o.json;
    if (name == "gallery") return &o.gallery;
    if (name == "transparent") return &o.draw.transparent;
    return nullptr;
}

}  // namespace

const char* extensionOf(OutputFormat format) {
    switch (format) {
        case OutputFormat::Utf8:
            return "txt";
        case OutputFormat::Ansi:
            return "ans";
        case OutputFormat::Html:
            return "html";
        case OutputFormat::Gif:
            return "gif";
        case OutputFormat::Png:
            break;
    }
    return "png";
}

bool formatOfName(std::string_view name, OutputFormat& format) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
        return false;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (OutputFormat f : {OutputFormat::Png, OutputFormat::Utf8, OutputFormat::Ansi,
                           OutputFormat::Html, OutputFormat::Gif}) {
        if (ext == extensionOf(f)) {
            format = f;
            return true;
        }
    }
    return false;
}

Command parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    bool optionsEnd = false;
    bool formatGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnd || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            o.inputs.push_back(std::string(arg));
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg.starts_with("--")) {
            std::string_view name = arg.substr(2);
            std::optional<std::string_view> value;
            if (size_t eq = name.find('='); eq != std::string_view::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            if (name == "help") return Command::Help;
            if (name == "version") return Command::Version;
            if (name == "list-fonts") return Command::ListFonts;
            if (bool* flag = flagNamed(name, o)) {
                if (value) {
                    error = "--" + std::string(name) + " takes no value";
                    return Command::UsageError;
                }
                *flag = true;
                continue;
            }
            if (name == "play") {
                // Bare, or one of the rates a user picks.
                int rate = int(DefaultPlayRate);
                if (value && (!toInt(*value, rate) || rate <= 0 ||
                              std::find(art::PlayRates.begin(), art::PlayRates.end(),
                                        uint32_t(rate)) == art::PlayRates.end())) {
                    error =
                        "--play takes a rate of 300, 1200, 2400, 9600, 14400, 19200, 28800, "
                        "38400, 57600 or 115200";
                    return Command::UsageError;
                }
                o.draw.playRate = uint32_t(rate);
                continue;
            }
            if (isSwitch(name)) {
                if (!setSwitch(name, value, o, error)) return Command::UsageError;
                continue;
            }
            if (valuedByName(name) == nullptr) {
                error = "unknown option --" + std::string(name);
                return Command::UsageError;
            }
            if (!value) {
                if (i + 1 == args.size()) {
                    error = "--" + std::string(name) + " needs a value";
                    return Command::UsageError;
                }
                value = args[++i];
            }
            if (!setValue(name, *value, o, formatGiven, error)) return Command::UsageError;
            continue;
        }
        // Short options, several in one argument (-rq), a value joined or apart (-j4, -j 4).
        for (size_t k = 1; k < arg.size(); ++k) {
            const char letter = arg[k];
            if (letter == 'r') {
                o.recursive = true;
            } else if (letter == 'q') {
                o.quiet = true;
            } else if (letter == 's') {
                o.printSauce = true;
            } else if (letter == 'i') {
                o.draw.ice = true;
            } else if (letter == 'd') {
                o.draw.aspect = true;
            } else if (letter == 'S') {
                // ansilove's "use the SAUCE record": always done here.
            } else if (letter == 'h') {
                return Command::Help;
            } else if (letter == 'v') {
                return Command::Version;
            } else if (const Valued* v = valuedByLetter(letter)) {
                std::string_view value = arg.substr(k + 1);
                if (value.empty()) {
                    if (i + 1 == args.size()) {
                        error = std::string("-") + letter + " needs a value";
                        return Command::UsageError;
                    }
                    value = args[++i];
                }
                if (!setValue(v->name, value, o, formatGiven, error)) return Command::UsageError;
                break;
            } else {
                error = std::string("unknown option -") + letter;
                return Command::UsageError;
            }
        }
    }
    if (o.inputs.empty()) {
        error = "no input: give art files or folders";
        return Command::UsageError;
    }
    if (o.json) o.printSauce = true;
    if (o.output == "-" && o.inputs.size() != 1) {
        error = "-o - writes one file: give exactly one input file";
        return Command::UsageError;
    }
    // An output named like a file of a format is that format, unless --format says otherwise.
    OutputFormat named;
    if (!formatGiven && !o.gallery && formatOfName(o.output, named)) o.draw.format = named;
    const bool picture = o.draw.format == OutputFormat::Png || o.draw.format == OutputFormat::Gif;
    if (o.draw.format == OutputFormat::Gif && o.draw.playRate == 0) {
        error = "a GIF is written of a played piece: give --play too";
        return Command::UsageError;
    }
    if (o.draw.playRate > 0 && (!picture || o.gallery)) {
        error = "--play makes an animated picture: --format is png or gif there, without --gallery";
        return Command::UsageError;
    }
    if (o.draw.thumbnailSize > 0 && o.draw.scale > 1) {
        error = "--scale and --thumbnail cannot be used together";
        return Command::UsageError;
    }
    if (!picture && (o.draw.thumbnailSize > 0 || o.draw.scale > 1 || o.draw.animate ||
                     o.draw.transparent || o.draw.aspect.value_or(false))) {
        error = std::string(
                    "--thumbnail, --scale, --animate, --transparent and --aspect draw "
                    "pictures, not the ") +
                extensionOf(o.draw.format) + " output";
        return Command::UsageError;
    }
    if (o.gallery && (o.output.empty() || o.output == "-")) {
        error = "--gallery needs -o SITE, the folder the site is written in";
        return Command::UsageError;
    }
    if (o.gallery && o.draw.format != OutputFormat::Png) {
        error = "--gallery makes pictures: --format is png there";
        return Command::UsageError;
    }
    return Command::Run;
}

const char* helpText() {
    return R"(Usage: ombrel-export [OPTIONS] INPUT...
Renders text art files into PNG pictures, as a VGA shows them (or plays them into animated
PNG and GIF pictures, see Playing): ANSI (and ASCII, NFO, DOC, DIZ, TXT), BIN, XBin (XB),
ArtWorx (ADF), iCE Draw (IDF), TundraDraw (TND), PCBoard (PCB) and Avatar (AVT). The format
is told by the file's own ID, its SAUCE record, else its extension.
An INPUT folder gives every file in it with one of those extensions. Each picture is named
after its file with .png added (BLUE.ANS -> BLUE.ANS.png). An INPUT archive (zip, 7z, rar,
lha, tar, cab, iso) gives the art files inside it, and those of the archives inside it, in a
folder of its name (PACK.ZIP -> PACK.ZIP/BLUE.ANS.png).

Input and output:
  -o, --output=DIR     write the pictures into DIR (default: the current folder; an archive
                       exported where it lies goes to a folder of its name without the
                       extension: PACK.zip -> PACK/); with -r the subfolders of an input
                       folder are kept
  -o FILE              with one input file, a name ending in .png (.txt, .ans, .html; .gif
                       with --play) or an existing file is the output itself
  -o -                 the one picture or text of a single input to standard output (a PNG
                       is not written to a terminal)
  -r, --recursive      take the files of subfolders and of the archives in them too
  -j, --jobs=N         files drawn at once (default: one a core)
  -q, --quiet          no progress line, warnings or closing line; errors stay
  -s, --sauce          print each input's SAUCE record and its drawing hints, no picture
  --json               the same as JSON

Outputs:
  --format=png         PNG pictures (the default)
  --format=utf8        UTF-8 text with colours for terminals (cat, less -R), .txt
  --colors=24bit|256|16  the colours of the UTF-8 text (default: 24bit)
  --format=ansi        plain CP437 ANSI for an 80-column DOS terminal, .ans
  --format=html        a self-contained web page, the text drawn in the VGA font, .html
  --gallery -o SITE    a static web site of the inputs: an index of the packs, a page a pack,
                       author and group, thumbnails and a filter box; a second run draws
                       again only what changed

Drawing (where an option is not given, the file's SAUCE record decides):
  --rules=terminal     what a DOS ANSI driver or a BBS terminal shows (the default): LF starts
                       a new row, CR goes to column 0, ESC[2J clears, ESC[K erases to the end
                       of the row, rows wrap at the width
  --rules=viewer       cell for cell what ombrel's text view shows, without its row limit
  -c, --columns=N      the width in characters (default: 80, or the SAUCE width when the art
                       really draws past column 80; the width of BIN, XBin and IDF files)
  -b, --dots=8|9       the width of a character cell (default: SAUCE letter spacing, else 9,
                       with the VGA's repeated eighth column for C0h-DFh)
  -f, --font=NAME      a SAUCE font name ("IBM VGA", the default, "IBM VGA50", "IBM EGA 866",
                       "Amiga Topaz 1", ...) or a short name as ansilove's (437, 850, 866,
                       80x25, 80x50, topaz, topaz+, topaz500, microknight, mosoul,
                       pot-noodle), also in place of a file's own font; a font this build
                       lacks is drawn in SAUCE's fallback, an unknown name in IBM VGA (an
                       Amiga one in Topaz) with a warning
  --list-fonts         every font name, the font it is drawn in, and their sources
  -i, --ice[=yes|no]   bright backgrounds instead of blinking (default: the SAUCE flag, or
                       the format's own: XBin's flag, ADF, IDF and TND); a blinking cell is
                       drawn in its visible phase
  --animate            an animated PNG with both blink phases, each 16 frames of 70.086 Hz
  -d, --aspect[=yes|no]  stretch rows as a 4:3 monitor shows them, by repeating pixel rows
                       (default: the SAUCE aspect flag)
  -R, --scale=N        every pixel N times (nearest neighbour), N from 1 to 16
  --thumbnail=SIZE     area-averaged down to fit SIZE x SIZE pixels, tall art keeping its
                       top (not with --scale)
  --transparent, -m transparent
                       colour 0 transparent

Playing (art that moves, as it arrived over a modem):
  --play[=RATE]        an animated PNG of the piece as it plays at RATE bits per second
                       (300, 1200, 2400, 9600, 14400, 19200, 28800 (the default), 38400,
                       57600, 115200; 10 bits a byte), on a screen that scrolls as a
                       terminal does; the file's own ESC[Ps1;Ps2*r changes the rate; frames
                       of 70.086 Hz, identical frames merged; with --thumbnail, pixels are
                       picked rather than averaged, so that every frame keeps the palette
  --rows=N             the screen's height (default: the SAUCE height of an ANSiMation,
                       else 25)
  --hold=SECONDS       how long the finished screen stays at the end (default: 3)
  --max-frames=N       at most N frames (default: 10000); the rest is drawn at once, and
                       the last frame is always the finished screen
  --format=gif         with --play, an animated GIF (delays in hundredths of a second, no
                       frame shorter than 2) instead of an animated PNG, .gif; so is an
                       output named NAME.gif

  -S                   ansilove's "use SAUCE": always done
  -h, --help           this text
  -v, --version        the version

A file's own palette, 256-colour and 24-bit colours are drawn as they are: a picture with more
than 256 colours is truecolour.

ansilove's options mean the same here, but -r, which is recursive (a Retina picture is -R 2).

Exit status: 0 when every file made its picture, 1 when some failed (each failure is one line
on standard error), 2 for a usage error.
)";
}

}  // namespace exporter
