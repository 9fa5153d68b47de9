// The seam between the virtual PC and the platform it runs on (the program entry and front
// ends of pc/frontends, the test machine): the part the platform implements, a FrontEnd that
// shows frames and brings keys, and the calls it makes into the machine. The machine calls the
// front end; the front end never calls into the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/options.h"

namespace pc {

// ---- Implemented by the platform ----

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Shows the current frame (the screen:: view is valid during the call). Called at the start
    // of every vertical retrace.
    virtual void present() = 0;
    // Appends the set-1 make and break codes (E0h-prefixed for the grey keys) of keys pressed
    // and released since the last call.
    virtual void pollInput(std::vector<uint8_t>& scanCodes) = 0;
    // Sleeps for at most `nanos` of wall time, waking early when input arrives.
    virtual void waitInput(int64_t nanos) = 0;
    // True once the user has closed the front end (the window): the machine is switched off.
    virtual bool closed() const { return false; }
    // Character 7 was written to the screen: sound the bell if the front end has one.
    virtual void bell() {}
    // Called once when the program ends, to give the terminal or window back.
    virtual void shutdown() {}
    // False for front ends without a person in front (headless): time runs at maximum speed by
    // default there.
    virtual bool interactive() const { return true; }
};

// ---- Called by the platform ----

// Who runs on the machine, and the host folders of its drives.
struct MachineSetup {
    std::string programName;  // lower case host name, such as "ombrel"
    std::string dosName;      // such as "OMBREL.EXE"
    std::string startDir;     // host folder of drive C:, current at start
    std::string homeDir;      // host folder of drive D:, the program's own directory
};

// Builds the machine afresh: memory, vector table, BIOS data, video mode 03h, the DOS drives
// and the key script of options.keys, with no front end and no exit hook. options.drive, when
// set, stands in for setup.startDir as drive C:. A bad key script, or an archive that cannot
// be read, gives false with a message, and the machine is not touched.
bool boot(const Options& options, const MachineSetup& setup, std::string& error);

// Installs the front end the machine presents to (the machine does not own it).
void setFrontEnd(FrontEnd* frontEnd);

// How the end of a program leaves: exitProgram closes the files, takes the exit snapshot and
// shuts the front end down, then calls the hook, which must not return (the test machine's
// throws). Without a hook the process exits with the code. A machine with a hook ends a
// headless run without a word on standard error.
using ExitHook = void (*)(int code);
void setExitHook(ExitHook hook);

}  // namespace pc
