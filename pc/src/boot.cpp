// The one machine and its boot: memory, vector table, BIOS data area, video mode 03h, DOS
// drives and the key script. pc::run and the test machine both boot through here.
#include "machine.h"

#include <cstring>
#include <filesystem>

#include "bios/bios_data.h"
#include "dos/dos_fs.h"
#include "host/script.h"
#include "pc/host/key_script.h"
#include "pc/memory.h"

namespace pc {

bool boot(const Options& options, const MachineSetup& setup, std::string& error) {
    std::vector<ScriptStep> steps;
    if (!parseKeyScript(options.keys, steps, error)) return false;
    // A drive argument replaces the start folder: a folder as it is, an archive read now.
    std::string startDir = setup.startDir;
    std::shared_ptr<detail::ArchiveDrive> startArchive;
    if (!options.drive.empty()) {
        std::error_code ec;
        const std::string path = std::filesystem::absolute(options.drive, ec).string();
        if (std::filesystem::is_directory(path, ec)) {
            startDir = path;
        } else {
            startArchive =
                detail::openArchiveDrive(path, setup.programName + ": " + options.drive, error);
            if (startArchive == nullptr) {
                error = options.drive + ": " + error;
                return false;
            }
        }
    }
    detail::Machine& m = detail::machine();
    m.options = options;
    m.programName = setup.programName;
    m.dosName = setup.dosName;
    m.startDir = startDir;
    m.homeDir = setup.homeDir;
    m.startArchive = std::move(startArchive);
    m.memory.assign(MemorySize + 0x10000, 0);
    detail::resetCore(m);
    detail::resetDos(m);
    detail::resetHost(m, std::move(steps));
    return true;
}

}  // namespace pc

namespace pc::detail {

namespace {

// The BIOS data area as the power-on self test leaves it (the video part is set by the mode
// set that follows).
void initBiosData() {
    setBda16(0x0010, 0x0026);  // equipment: 80x25 colour, no floppies reported
    setBda16(0x0013, 640);     // conventional memory in KB
    setBda8(0x0017, 0x00);
    setBda8(0x0018, 0x00);
    setBda16(0x001A, 0x001E);  // keyboard buffer head
    setBda16(0x001C, 0x001E);  // and tail: empty
    setBda8(0x0071, 0x00);
    setBda16(0x0063, 0x03D4);
    setBda16(0x0080, 0x001E);  // keyboard buffer start
    setBda16(0x0082, 0x003E);  // and end
    setBda8(0x0096, 0x10);     // an enhanced (101/102-key) keyboard is installed
}

}  // namespace

FarPtr builtinEntry(uint8_t vector) {
    return FarPtr{RomSegment, uint16_t(RomEntryBase + vector * RomEntryStride)};
}

void resetCore(Machine& m) {
    m.core = CoreState{};
    // Each ROM entry point holds an IRET, so the bytes at and before an entry read as code.
    for (int v = 0; v < 256; ++v) pokeByte(builtinEntry(uint8_t(v)), 0xCF);
    std::memcpy(farPtr(RomSegment, 0xFFF5), "01/01/92", 8);  // BIOS date
    pokeByte(FarPtr{RomSegment, 0xFFFE}, 0xFC);              // model byte: AT
    installBuiltinVectors(m);
    initBiosData();
    resetKeyboard(m);
    resetVideo(m);
}

}  // namespace pc::detail
