// The options of the virtual PC. Every program argument that begins with "--" belongs to the
// layer and is removed before the program's own main sees the rest; so are "-h" (no program
// takes it as a DOS argument: a newcomer asks for help) and one argument that names an
// existing host folder or archive, which becomes drive C:.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

enum class Display { Auto, Window, Terminal, None };
enum class Speed { Default, Real, Max };
enum class VideoCard { Vesa, Vga, Ega };

// One environment the machine answers as (--multitasker=KIND[:MAJOR[.MINOR]]). The kinds are
// those of the intro's multitasker report.
enum class Multitasker : uint8_t {
    None = 0,
    DesqView = 1,
    TopView = 2,
    Os2 = 3,
    WindowsEnhanced = 4,
    DoubleDos = 5,
    WindowsStandard = 6,
    DosTaskSwitcher = 7,
    MultiDosPlus = 8,
    Vmix = 9,
    WindowsNt = 10,
};

struct MultitaskerAnswer {
    Multitasker kind = Multitasker::None;
    uint8_t major = 0;
    uint8_t minor = 0;
    bool hasVersion = false;
};

struct Options {
    Display display = Display::Auto;
    Speed speed = Speed::Default;
    std::string keys;        // the key script itself (an @FILE argument is read at parse time)
    std::string snapDir;     // empty: the host directory the program was started in
    std::string snapAtExit;  // empty: no snapshot at exit
    VideoCard video = VideoCard::Vesa;
    std::vector<uint16_t> vesaModes = {0x101, 0x103, 0x105, 0x107};
    uint16_t vesaGranularityKb = 64;
    uint32_t freeMemory = 580 * 1024;
    std::vector<MultitaskerAnswer> multitaskers;
    std::string home;  // empty: $XDG_CONFIG_HOME/<program> or ~/.config/<program>
    int charWidth = 9;
    // Options only a front end knows (such as the window's scaling), kept as "name=value".
    std::vector<std::string> frontEndOptions;
    bool help = false;     // --help or -h: the program prints its usage and these options
    bool version = false;  // --version: the program prints its name and version
    // A host folder or archive named among the arguments, as given: drive C:. Empty: the
    // folder the program was started in.
    std::string drive;
    // A file named among the arguments: its folder is drive C:, and this is its host name
    // there. Empty when none was named.
    std::string startFile;
};

// Takes the layer's options and the drive argument out of argv (argc and argv are rewritten to
// hold the program's own arguments): a folder or archive, or an existing file, whose folder
// becomes the drive. Gives false with a message in `error` on a bad option or a second drive
// argument.
bool parseOptions(int& argc, char** argv, Options& options, std::string& error);

// The text of --help for the layer's options.
std::string optionsHelp();

}  // namespace pc
