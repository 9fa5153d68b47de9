// In-process machines for tests: a fresh headless machine, without a program, on which the
// test calls program procedures or layer services directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/options.h"

namespace pc::testing {

// Thrown instead of ending the process when a program ends (exitProgram, INT 21h 4Ch, the
// headless timeout with exit code 124).
struct ProgramExit {
    int code;
};

// Builds a fresh machine from layer options given as on a command line ("--video=vga",
// "--keys=key Enter; idle"), with --display=none unless they name another display (a test of
// a window passes --display=window: waiting for a key then does not end the run). The current drive
// is `startDir` (default: the process's current directory) and the home drive `homeDir` (default: a
// new temporary folder). Throws std::runtime_error on a bad option.
void boot(const std::vector<std::string>& layerOptions = {}, const std::string& startDir = {},
          const std::string& homeDir = {});

// Queues more key script commands (same syntax as --keys).
void addKeys(const std::string& script);

// A byte from the keyboard reaches the keyboard controller now, as a front end's would.
void sendScanCode(uint8_t code);

// The window granularity the VESA BIOS reports from now on, as --vesa-granularity gives it at
// boot: a fuzz target varies it between inputs without building the machine again. Change it
// only in a text mode.
void setVesaGranularity(uint16_t kb);

// The bounds of drive C: when it stands on an archive: the decoded bytes it keeps and the
// largest file it decodes (a fuzz target keeps them small, so that a bomb costs little). False
// when drive C: is no archive.
bool setArchiveBounds(uint64_t keptBytes, uint64_t fileBytes);

// The bytes drive C:, on an archive, keeps decoded; 0 for any other drive C:.
uint64_t archiveBytesKept();

}  // namespace pc::testing
