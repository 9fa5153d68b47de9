// Program entry and exit on the virtual PC.
#pragma once

#include <string>

namespace pc {

struct ProgramInfo {
    const char* name;     // lower case host name, such as "ombrel"; also names the home folder
    const char* dosName;  // such as "OMBREL.EXE": argument 0 is this file on the home drive
    const char* usage;    // the program's own part of --help
    // The line --version prints, such as "ombrel 1.1 (Ombrel art pack)".
    const char* version = nullptr;
    // Looks at the program's own arguments on the host before the screen starts, so that what
    // it writes to standard error is seen; `folder` is the host folder drive C: stands on
    // (empty for an archive), `home` the program's own folder. nullptr: nothing to check.
    void (*checkArguments)(int argc, char** argv, const std::string& folder,
                           const std::string& home) = nullptr;
};

using ProgramMain = int (*)(int argc, char** argv);

// Parses the layer's options, builds the machine, starts the front end and calls `entry` with
// the program's own arguments, argument 0 being the DOS path of the program. Returns the exit
// status: the program's own, 124 when a headless run waits with its key script used up, 1 for
// a bad option or key script. Defined by the platform (pc/frontends), which picks the front
// end.
int run(int argc, char** argv, const ProgramInfo& info, ProgramMain entry);

// The DOS name, in the root of drive C:, of the file named on the command line (its folder
// became drive C:), such as "BLUE.ANS" or the alias of a longer name; empty when no file was
// named or it is gone.
std::string startFile();

// Ends the program at once with an exit code (INT 21h 4Ch does the same): closes its files,
// takes the exit snapshot, gives the front end back.
[[noreturn]] void exitProgram(int code);

}  // namespace pc
