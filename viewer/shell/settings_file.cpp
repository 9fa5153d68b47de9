// The settings at start-up, from the defaults, the command line and OM11.CFG, and the
// settings file written at the exit.
#include "shell/settings_file.h"

#include <cstring>

#include "base/farbuf.h"
#include "base/menu_set.h"
#include "base/settings.h"
#include "pc/files.h"
#include "pc/interrupts.h"
#include "shell/keyed_settings.h"
#include "textui/menus.h"
#include "textui/screen.h"

namespace {

constexpr ViewerSettings DefaultSettings = {
    .masks = {"*.ANS", "*.GIF", "*.NFO", "*.DOC"},
    .menuSetIndex = 0,
    .modeIndex = 0,
    .blink = 1,
    .scrollback = 1,
    .showFolders = 1,
    .viewMode = ViewMode::Text25,
    .vesaWidth = 0,
    .vesaHeight = 0,
    .vesaModeNumber = 0,
    .vesaPresent = 0,
    .programDir = {},
    .startDir = {},
    .baudRate = BaudAuto,
};

constexpr const char* SettingsFile = "OM11.CFG";
constexpr int MaskField = 12;
constexpr int SettingsBytes = 4 * MaskField + 4;

// Copies a text into an 80-byte slot, NUL after it; longer texts keep their first 79 bytes.
void setSlot(char (&slot)[80], const char* text) {
    std::memset(slot, 0, sizeof slot);
    std::strncpy(slot, text, sizeof slot - 1);
}

// Makes a path (drive letter, colon, then an optional directory) current.
void changeDirectory(const char* path) {
    const char* rest = path;
    if (path[0] != 0 && path[1] == ':') {
        uint8_t letter = uint8_t(path[0] & ~0x20);
        if (letter >= 'A' && letter <= 'Z') {
            pc::Regs r;
            r.ax = 0x0E00;
            r.setDl(uint8_t(letter - 'A'));
            pc::int86(0x21, r);
        }
        rest = path + 2;
    }
    if (*rest == 0) return;
    char* name = programData().pathName;
    size_t length = std::strlen(path);
    if (length >= sizeof programData().pathName) return;  // longer than any DOS path
    std::memcpy(name, path, length + 1);
    pc::FarPtr at = farPointerTo(name);
    pc::Regs r;
    r.ax = 0x3B00;
    r.ds = at.seg;
    r.dx = at.off;
    pc::int86(0x21, r);
}

void readStartDir() {
    pc::Regs r;
    r.ax = 0x1900;
    pc::int86(0x21, r);
    char* dir = viewerSettings.startDir;
    std::memset(dir, 0, sizeof viewerSettings.startDir);
    dir[0] = char('A' + r.al());
    dir[1] = ':';
    dir[2] = '\\';
    // DOS fills 64 bytes at most.
    char* path = programData().pathName;
    std::memset(path, 0, sizeof programData().pathName);
    pc::FarPtr at = farPointerTo(path);
    r = pc::Regs{};
    r.ax = 0x4700;
    r.setDl(0);
    r.ds = at.seg;
    r.si = at.off;
    pc::int86(0x21, r);
    if (r.carry()) return;
    std::memcpy(dir + 3, path, strnlen(path, 63));
}

void setProgramDir(const char* arg0) {
    setSlot(viewerSettings.programDir, arg0);
    char* dir = viewerSettings.programDir;
    for (int i = int(std::strlen(dir)) - 1; i >= 1; --i)
        if (dir[i] == '\\') {
            dir[i] = 0;
            break;
        }
}

}  // namespace

ViewerSettings viewerSettings = DefaultSettings;

void loadSettings() {
    changeDirectory(viewerSettings.programDir);
    pc::FileStream file;
    if (file.open(SettingsFile, "rb")) {
        uint8_t bytes[SettingsBytes] = {};
        uint32_t n = file.read(bytes, SettingsBytes);
        file.close();
        // A short or damaged file keeps the defaults for every field it lacks or gets wrong.
        for (int m = 0; m < 4; ++m) {
            if (n < uint32_t(MaskField * (m + 1))) break;
            // The mask ends at the first NUL of its field; bytes after it are not kept.
            const char* field = reinterpret_cast<const char*>(bytes + m * MaskField);
            std::memset(viewerSettings.masks[m], 0, sizeof viewerSettings.masks[m]);
            std::memcpy(viewerSettings.masks[m], field, strnlen(field, MaskField));
        }
        const uint8_t* values = bytes + 4 * MaskField;
        uint32_t valueCount = n > 4 * MaskField ? n - 4 * MaskField : 0;
        if (valueCount > 0 && values[0] < MenuSetCount) viewerSettings.menuSetIndex = values[0];
        if (valueCount > 1 && values[1] < ModeItemCount) viewerSettings.modeIndex = values[1];
        if (valueCount > 2 && values[2] <= 1) viewerSettings.blink = values[2];
        if (valueCount > 3 && values[3] <= 1) viewerSettings.scrollback = values[3];
    }
    loadKeyedSettings();
    changeDirectory(viewerSettings.startDir);
}

void saveSettings() {
    changeDirectory(viewerSettings.programDir);
    pc::FileStream file;
    bool saved = file.open(SettingsFile, "wb");
    if (saved) {
        for (const auto& mask : viewerSettings.masks) file.write(mask, MaskField);
        const uint8_t values[4] = {uint8_t(viewerSettings.menuSetIndex),
                                   uint8_t(viewerSettings.modeIndex), viewerSettings.blink,
                                   viewerSettings.scrollback};
        file.write(values, sizeof values);
        // The close puts the new file in place; when it fails, nothing was saved either.
        saved = file.close();
    }
    if (!saved)
        messageBox("Couldn't create OM11.CFG, setup not saved");
    else if (!saveKeyedSettings())
        messageBox("Couldn't create OMBREL.INI, setup not saved");
    changeDirectory(viewerSettings.startDir);
}

void setUpSettings(int argc, char** argv) {
    viewerSettings = DefaultSettings;
    // A mask from the command line is cut to what its field in the settings file and the mask
    // editor's box hold.
    for (int m = 0; m < 4 && m + 1 < argc; ++m) {
        setSlot(viewerSettings.masks[m], argv[m + 1]);
        std::memset(viewerSettings.masks[m] + MaskField, 0,
                    sizeof viewerSettings.masks[m] - MaskField);
    }
    setProgramDir(argc > 0 ? argv[0] : "");
    readStartDir();
    loadSettings();
}
