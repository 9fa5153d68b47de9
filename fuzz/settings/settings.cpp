// The settings file reader over arbitrary OM11.CFG contents: whatever the file holds, the
// settings that come out are in range and the file written back is the 52-byte layout.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "pc/testing.h"
#include "shell/settings.h"
#include "textui/menuset.h"

namespace {

// A folder of this process, removed when it ends.
struct Folder {
    std::filesystem::path path;
    Folder() {
        path = std::filesystem::temp_directory_path() /
               ("settings-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "start");
        std::filesystem::create_directories(path / "home");
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& folder() {
    static const Folder dir;
    return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& base = folder();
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
    if (s.menuSetIndex >= menuSetCount || s.modeIndex > 6 || s.blink > 1 || s.scrollback > 1)
        std::abort();
    for (const auto& mask : s.masks)
        if (std::memchr(mask, 0, sizeof mask) == nullptr || std::strlen(mask) > 12) std::abort();
    saveSettings();
    if (std::filesystem::file_size(dir / "OM11.CFG") != 52) std::abort();
    return 0;
}
