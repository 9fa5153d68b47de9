// The layer's command-line options. Every argument that begins with "--" is ours, and so are
// "-h" and one that names a host folder or archive; the others are handed to the program in
// their order.
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "archives/reader.h"
#include "pc/host/options.h"

namespace pc {

namespace {

// An argument that exists as a host folder, or as a file that is an archive, is a drive rather
// than a DOS mask or the name of an art file.
bool namesDrive(const std::string& arg) {
    struct stat st {};
    if (arg.empty() || ::stat(arg.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && archives::isArchive(arg));
}

// Any other existing file: the program starts in its folder, on that file.
bool namesFile(const std::string& arg) {
    struct stat st {};
    return !arg.empty() && ::stat(arg.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool parseUnsigned(std::string_view s, int base, uint64_t limit, uint64_t& value) {
    if (s.empty()) return false;
    value = 0;
    for (char c : s) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) return false;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > limit) return false;
    }
    return true;
}

struct KindName {
    const char* name;
    Multitasker kind;
};

constexpr KindName MultitaskerNames[] = {
    {"DesqView", Multitasker::DesqView},
    {"TopView", Multitasker::TopView},
    {"Os2", Multitasker::Os2},
    {"WindowsEnhanced", Multitasker::WindowsEnhanced},
    {"DoubleDos", Multitasker::DoubleDos},
    {"WindowsStandard", Multitasker::WindowsStandard},
    {"DosTaskSwitcher", Multitasker::DosTaskSwitcher},
    {"MultiDosPlus", Multitasker::MultiDosPlus},
    {"Vmix", Multitasker::Vmix},
    {"WindowsNt", Multitasker::WindowsNt},
};

// OS/2 and Windows NT tell their versions through the DOS version, ten times theirs: OS/2 1.x
// and 2.x are DOS 10.x0 and 20.x0 (OS/2 Warp 3 and 4 call themselves 2.30 and 2.40), Windows
// NT 3.x is DOS 30.x0. A version given as theirs (2.1) becomes that DOS version (20.10); one given
// as the DOS version (20.10) is kept; anything the DOS version cannot say is refused.
bool dosVersionOf(MultitaskerAnswer& a, std::string& error) {
    if (a.kind != Multitasker::Os2 && a.kind != Multitasker::WindowsNt) return true;
    const bool os2 = a.kind == Multitasker::Os2;
    const bool asDos = a.major >= 10;
    const unsigned major = asDos ? a.major : a.major * 10u;
    const unsigned minor = asDos ? a.minor : a.minor * 10u;
    const bool known = os2 ? major == 10 || major == 20 : major == 30;
    if (!known || minor > 255) {
        error = std::string("--multitasker: ") +
                (os2 ? "OS/2 answers as DOS 10.x0 (1.x) or 20.x0 (2.x; Warp 3 and 4 are 2.3 "
                       "and 2.4)"
                     : "Windows NT answers as DOS 30.x0 (3.x)") +
                ", so " + std::to_string(a.major) + "." + std::to_string(a.minor) +
                " cannot be given";
        return false;
    }
    a.major = uint8_t(major);
    a.minor = uint8_t(minor);
    return true;
}

bool parseMultitaskers(std::string_view list, std::vector<MultitaskerAnswer>& out,
                       std::string& error) {
    out.clear();
    if (lower(list) == "none") return true;
    while (true) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const size_t colon = item.find(':');
        const std::string kindName = lower(item.substr(0, colon));
        MultitaskerAnswer answer;
        bool found = false;
        for (const KindName& k : MultitaskerNames) {
            if (lower(k.name) == kindName) {
                answer.kind = k.kind;
                found = true;
            }
        }
        if (!found) {
            error = "--multitasker: unknown kind \"" + std::string(item.substr(0, colon)) +
                    "\" (DesqView, TopView, Os2, WindowsEnhanced, DoubleDos, WindowsStandard, "
                    "DosTaskSwitcher, MultiDosPlus, Vmix, WindowsNt)";
            return false;
        }
        if (colon != std::string_view::npos) {
            // A bare major (DoubleDos:2) is a version with minor 0.
            const std::string_view version = item.substr(colon + 1);
            const size_t dot = version.find('.');
            uint64_t major = 0, minor = 0;
            if (!parseUnsigned(version.substr(0, dot), 10, 255, major) ||
                (dot != std::string_view::npos &&
                 !parseUnsigned(version.substr(dot + 1), 10, 255, minor))) {
                error = "--multitasker: \"" + std::string(version) +
                        "\" is not a version MAJOR or MAJOR.MINOR (such as 2.26)";
                return false;
            }
            answer.major = uint8_t(major);
            answer.minor = uint8_t(minor);
            answer.hasVersion = true;
            if (!dosVersionOf(answer, error)) return false;
        }
        out.push_back(answer);
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

bool parseVesaModes(std::string_view list, std::vector<uint16_t>& out, std::string& error) {
    out.clear();
    if (list.empty()) return true;
    while (true) {
        const size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        if (item.size() > 1 && (item.back() == 'h' || item.back() == 'H')) item.remove_suffix(1);
        if (item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X'))
            item.remove_prefix(2);
        uint64_t mode = 0;
        if (!parseUnsigned(item, 16, 0x7FFF, mode) || mode < 0x100) {
            error = "--vesa-modes: \"" + std::string(list.substr(0, comma)) +
                    "\" is not a VESA mode number in hex (100 to 7FFF, such as 101)";
            return false;
        }
        out.push_back(uint16_t(mode));
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

bool readScriptFile(const std::string& path, std::string& script, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "--keys: cannot read the key script file " + path;
        return false;
    }
    std::ostringstream s;
    s << f.rdbuf();
    script = s.str();
    return true;
}

// One "--name=value" or "--name" argument.
bool applyOption(std::string_view arg, Options& o, std::string& error) {
    const size_t eq = arg.find('=');
    const std::string_view name = arg.substr(2, eq == std::string_view::npos ? arg.npos : eq - 2);
    const bool hasValue = eq != std::string_view::npos;
    const std::string_view value = hasValue ? arg.substr(eq + 1) : std::string_view{};
    const std::string v = lower(value);
    auto bad = [&](const char* expected) {
        error = "--" + std::string(name) + ": \"" + std::string(value) + "\" is not " + expected;
        return false;
    };
    auto needValue = [&]() {
        if (hasValue) return true;
        error = "--" + std::string(name) + " needs a value (--" + std::string(name) + "=...)";
        return false;
    };

    if (name == "help") {
        o.help = true;
        return true;
    }
    if (name == "version") {
        o.version = true;
        return true;
    }
    if (name == "fullscreen" || name == "text-as-pixels") {
        o.frontEndOptions.emplace_back(name);
        return true;
    }
    if (name == "terminal-graphics") {
        if (!needValue()) return false;
        if (v != "auto" && v != "kitty" && v != "sixel" && v != "text")
            return bad("auto, kitty, sixel or text");
        o.frontEndOptions.push_back("terminal-graphics=" + v);
        return true;
    }
    static constexpr std::string_view valued[] = {
        "display",      "speed",       "keys",       "snap-dir",
        "snap-at-exit", "video",       "vesa-modes", "vesa-granularity",
        "free-memory",  "multitasker", "home",       "char-width",
        "scale"};
    bool known = false;
    for (std::string_view k : valued) known = known || k == name;
    if (!known) {
        error = "unknown option --" + std::string(name) + " (--help lists the options)";
        return false;
    }
    if (!needValue()) return false;
    if (name == "display") {
        if (v == "auto")
            o.display = Display::Auto;
        else if (v == "window")
            o.display = Display::Window;
        else if (v == "terminal")
            o.display = Display::Terminal;
        else if (v == "none")
            o.display = Display::None;
        else
            return bad("auto, window, terminal or none");
    } else if (name == "speed") {
        if (v == "real")
            o.speed = Speed::Real;
        else if (v == "max")
            o.speed = Speed::Max;
        else
            return bad("real or max");
    } else if (name == "keys") {
        std::string script(value);
        if (!script.empty() && script[0] == '@' && !readScriptFile(script.substr(1), script, error))
            return false;
        if (!o.keys.empty()) o.keys += '\n';
        o.keys += script;
    } else if (name == "snap-dir") {
        if (value.empty()) return bad("a folder");
        o.snapDir = value;
    } else if (name == "snap-at-exit") {
        if (value.empty()) return bad("a snapshot name");
        o.snapAtExit = value;
    } else if (name == "video") {
        if (v == "vesa")
            o.video = VideoCard::Vesa;
        else if (v == "vga")
            o.video = VideoCard::Vga;
        else if (v == "ega")
            o.video = VideoCard::Ega;
        else
            return bad("vesa, vga or ega");
    } else if (name == "vesa-modes") {
        return parseVesaModes(value, o.vesaModes, error);
    } else if (name == "vesa-granularity") {
        uint64_t kb = 0;
        if (!parseUnsigned(value, 10, 64, kb) || kb == 0 || (kb & (kb - 1)) != 0)
            return bad("a window granularity in KB (1, 2, 4, 8, 16, 32 or 64)");
        o.vesaGranularityKb = uint16_t(kb);
    } else if (name == "free-memory") {
        uint64_t bytes = 0;
        if (!parseUnsigned(value, 10, 640 * 1024, bytes))
            return bad("a number of bytes from 0 to 655360");
        o.freeMemory = uint32_t(bytes);
    } else if (name == "multitasker") {
        return parseMultitaskers(value, o.multitaskers, error);
    } else if (name == "home") {
        if (value.empty()) return bad("a folder");
        o.home = value;
    } else if (name == "char-width") {
        if (value == "8")
            o.charWidth = 8;
        else if (value == "9")
            o.charWidth = 9;
        else
            return bad("8 or 9");
    } else {  // scale
        if (v != "aspect" && v != "square" && v != "integer")
            return bad("aspect, square or integer");
        o.frontEndOptions.push_back("scale=" + v);
    }
    return true;
}

}  // namespace

bool parseOptions(int& argc, char** argv, Options& options, std::string& error) {
    int kept = argc > 0 ? 1 : 0;
    std::string named;  // the argument that gave the drive
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            if (!applyOption(arg, options, error)) return false;
        } else if (arg == "-h") {
            options.help = true;
        } else if (const bool drive = namesDrive(argv[i]); drive || namesFile(argv[i])) {
            if (!options.drive.empty()) {
                error = "both " + named + " and " + std::string(arg) +
                        " name a folder, archive or file: only one can be drive C:";
                return false;
            }
            named = arg;
            if (drive) {
                options.drive = arg;
            } else {
                const std::filesystem::path file(arg);
                options.drive = file.has_parent_path() ? file.parent_path().string() : ".";
                options.startFile = file.filename().string();
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    if (kept < argc) argv[kept] = nullptr;
    argc = kept;
    return true;
}

std::string optionsHelp() {
    return "Options of the virtual PC (before or among the program's own arguments):\n"
           "  FOLDER, ARCHIVE         an existing host folder or archive (zip, 7z, rar, lha,\n"
           "                          tar, cab, iso) named among the arguments becomes drive\n"
           "                          C:, where the program starts; an archive is read-only\n"
           "                          (default: the current folder)\n"
           "  FILE                    an existing file named among the arguments: its folder\n"
           "                          becomes drive C:, and ombrel's bar starts on it\n"
           "  --display=auto|window|terminal|none\n"
           "                          where the screen is shown (auto: a window when a display\n"
           "                          is reachable, else the terminal; none: headless)\n"
           "  --speed=real|max        virtual time at wall-clock speed or as fast as possible\n"
           "                          (default: real, max with --display=none)\n"
           "  --keys=SCRIPT, --keys=@FILE\n"
           "                          scripted keys, commands separated by ';' or lines:\n"
           "                          key K, hold K FRAMES, press K, release K, type TEXT,\n"
           "                          wait FRAMES, wait MSms, idle, snap NAME\n"
           "                          (idle: until the program waits for a key)\n"
           "                          keys: Esc Enter Space Tab Backspace Up Down Left Right\n"
           "                          Home End PgUp PgDn Ins Del Pause F1-F12, KpEnter,\n"
           "                          Semicolon, single characters, Ctrl+K, Shift+K, Alt+K,\n"
           "                          Ctrl+Break\n"
           "  --snap-dir=DIR          folder of snapshots (default: the current folder)\n"
           "  --snap-at-exit=NAME     write NAME.png and NAME.txt when the program ends\n"
           "                          (a snapshot that cannot be written ends the run with\n"
           "                          exit status 125)\n"
           "  --video=vesa|vga|ega    the video card (vesa: VGA with VESA modes; vga: no VESA;\n"
           "                          ega: text in 8x14 cells on 640x350, no mode 13h)\n"
           "  --vesa-modes=LIST       VESA modes offered, in hex (default: 101,103,105,107)\n"
           "  --vesa-granularity=KB   VESA window granularity (default: 64)\n"
           "  --free-memory=BYTES     conventional memory DOS has free (default: 593920)\n"
           "  --multitasker=KIND[:MAJOR[.MINOR]][,KIND...]\n"
           "                          answer as DesqView, TopView, Os2, WindowsEnhanced,\n"
           "                          DoubleDos, WindowsStandard, DosTaskSwitcher,\n"
           "                          MultiDosPlus, Vmix or WindowsNt (default: plain DOS),\n"
           "                          through every call the real one answers (DesqView\n"
           "                          TopView's too); where two share a call, the one the\n"
           "                          intro asks first answers. Os2 and WindowsNt answer\n"
           "                          through the DOS version, ten times theirs: Os2 1.x\n"
           "                          or 2.x (Warp 3 is 2.3) and WindowsNt 3.x, or that DOS\n"
           "                          version itself (20.30); other versions are refused\n"
           "  --home=DIR              the program's own folder (default: ~/.config/NAME)\n"
           "  --char-width=8|9        text cells 9 dots wide (default) or 8\n"
           "  --scale=aspect|square|integer\n"
           "                          window scaling (default: aspect)\n"
           "  --fullscreen            start the window full screen\n"
           "  --terminal-graphics=auto|kitty|sixel|text\n"
           "                          how a terminal shows graphics modes: as pixels through\n"
           "                          the kitty graphics protocol or sixel, or as half-block\n"
           "                          characters (auto: what the terminal answers it has)\n"
           "  --text-as-pixels        in a terminal drawing pixels, text modes too (the\n"
           "                          program's own font and 9-dot cells, as the window shows)\n"
           "  --help, -h              this text\n"
           "  --version               the program's name and version\n";
}

}  // namespace pc
