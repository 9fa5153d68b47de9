// The settings file reader over arbitrary OM11.CFG contents: whatever the file holds, the
// settings that come out are in range and the file written back is the 52-byte layout.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../fuzz_folder.h"
#include "base/settings.h"
#include "pc/host/testing.h"
#include "shell/settings_file.h"
#include "textui/menuset.h"

namespace {

// The machine's start folder and its home, where the settings file is.
struct Drives {
    FuzzFolder base{"settings-fuzz"};
    Drives() {
        std::filesystem::create_directories(base.path / "start");
        std::filesystem::create_directories(base.path / "home");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Drives drives;
    const std::filesystem::path& base = drives.base.path;
    const std::filesystem::path dir = base / "home";
    // A fresh machine for every input: inputs stay independent, and the headless time limit
    // of one machine is never reached.
    pc::testing::boot({}, (base / "start").string(), dir.string());
    {
        std::ofstream out(dir / "OM11.CFG", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    char arg0[] = "D:\\OMBREL.EXE";
    char* argv[] = {arg0, nullptr};
    setUpSettings(1, argv);
    const ViewerSettings& s = viewerSettings;
    if (s.menuSetIndex >= MenuSetCount || s.modeIndex > 6 || s.blink > 1 || s.scrollback > 1)
        std::abort();
    for (const auto& mask : s.masks)
        if (std::memchr(mask, 0, sizeof mask) == nullptr || std::strlen(mask) > 12) std::abort();
    saveSettings();
    if (std::filesystem::file_size(dir / "OM11.CFG") != 52) std::abort();
    return 0;
}
