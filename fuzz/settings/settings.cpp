// The settings file readers over arbitrary contents, the same bytes as OM11.CFG and as
// OMBREL.INI: whatever the files hold, the settings that come out are in range, the file
// written back is the 52-byte layout and its neighbour "Name=value" lines, and what was
// written loads back as the same settings.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Drives drives;
    const std::filesystem::path& base = drives.base.path;
    const std::filesystem::path dir = base / "home";
    // A fresh machine for every input: inputs stay independent, and the headless time limit
    // of one machine is never reached.
    pc::testing::boot({}, (base / "start").string(), dir.string());
    for (const char* name : {"OM11.CFG", "OMBREL.INI"}) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    char arg0[] = "D:\\OMBREL.EXE";
    char* argv[] = {arg0, nullptr};
    setUpSettings(1, argv);
    const ViewerSettings& s = viewerSettings;
    if (s.menuSetIndex >= MenuSetCount || s.modeIndex > 6 || s.blink > 1 || s.scrollback > 1 ||
        s.showFolders > 1)
        std::abort();
    for (const auto& mask : s.masks)
        if (std::memchr(mask, 0, sizeof mask) == nullptr || std::strlen(mask) > 12) std::abort();
    saveSettings();
    if (std::filesystem::file_size(dir / "OM11.CFG") != 52) std::abort();
    const std::string written = readFile(dir / "OMBREL.INI");
    for (size_t at = 0; at < written.size();) {
        const size_t end = written.find("\r\n", at);
        const size_t equals = written.find('=', at);
        if (end == std::string::npos || equals >= end || equals == at || equals + 1 == end)
            std::abort();
        for (size_t i = at; i < end; ++i)
            if (i != equals && !std::isalnum(uint8_t(written[i]))) std::abort();
        at = end + 2;
    }
    // Loaded again, the same settings (loading writes nothing, saving costs a sync).
    const ViewerSettings saved = s;
    viewerSettings.showFolders = uint8_t(1 - saved.showFolders);
    loadSettings();
    if (s.showFolders != saved.showFolders || s.menuSetIndex != saved.menuSetIndex ||
        s.modeIndex != saved.modeIndex || s.blink != saved.blink ||
        s.scrollback != saved.scrollback || std::memcmp(s.masks, saved.masks, sizeof s.masks) != 0)
        std::abort();
    return 0;
}
