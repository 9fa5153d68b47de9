// The viewer's entry: settings from the defaults, the command line and OM11.CFG, the start of
// the interface, the browser, and the exit that saves the settings.
#include "shell/settings.h"

#include <cstring>

#include "graphics/modes.h"
#include "pc/files.h"
#include "pc/interrupts.h"
#include "shell/browser.h"
#include "shell/farbuf.h"
#include "textui/menus.h"
#include "textui/menuset.h"
#include "textui/screen.h"

constexpr ViewerSettings defaultSettings = {
    {"*.ANS", "*.GIF", "*.NFO", "*.DOC"}, 0, 0, 1, 1, ViewMode::Text25, 0, 0, 0, 0, {}, {},
};

ViewerSettings viewerSettings = defaultSettings;

namespace {

constexpr const char* SettingsFile = "OM11.CFG";
constexpr int MaskField = 12;
constexpr int SettingsBytes = 4 * MaskField + 4;
constexpr int ModeItems = 7;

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
    size_t length = std::strlen(path);
    FarBuffer name(uint32_t(length + 1));
    if (!name.ok()) return;
    std::memcpy(name.data(), path, length + 1);
    pc::Regs r;
    r.ax = 0x3B00;
    r.ds = name.at().seg;
    r.dx = name.at().off;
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
    FarBuffer path(64);
    if (!path.ok()) return;
    std::memset(path.data(), 0, 64);
    r = pc::Regs{};
    r.ax = 0x4700;
    r.setDl(0);
    r.ds = path.at().seg;
    r.si = path.at().off;
    pc::int86(0x21, r);
    if (r.carry()) return;
    std::strncpy(dir + 3, reinterpret_cast<const char*>(path.data()), 63);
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

void fillMenuSetMenu() {
    Menu& menu = menus[4];
    menu.itemCount = menuSetCount;
    for (int i = 0; i < menuSetCount && i < 10; ++i) {
        std::memset(menu.items[i], 0, sizeof menu.items[i]);
        menu.items[i][0] = ' ';
        std::strncpy(menu.items[i] + 1, menuSets[i].name, 18);
    }
    if (viewerSettings.menuSetIndex < 10)
        menu.items[viewerSettings.menuSetIndex][0] = char(CheckMark);
}

void writeCreditLine() {
    putText("Ombrel 1.1 - the Drevna art pack viewer, coded by Drevna in 1994", 0, 0, 9, 0);
}

}  // namespace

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
            std::memset(viewerSettings.masks[m], 0, sizeof viewerSettings.masks[m]);
            std::memcpy(viewerSettings.masks[m], bytes + m * MaskField, MaskField);
        }
        const uint8_t* values = bytes + 4 * MaskField;
        uint32_t valueCount = n > 4 * MaskField ? n - 4 * MaskField : 0;
        if (valueCount > 0 && values[0] < menuSetCount) viewerSettings.menuSetIndex = values[0];
        if (valueCount > 1 && values[1] < ModeItems) viewerSettings.modeIndex = values[1];
        if (valueCount > 2 && values[2] <= 1) viewerSettings.blink = values[2];
        if (valueCount > 3 && values[3] <= 1) viewerSettings.scrollback = values[3];
    }
    changeDirectory(viewerSettings.startDir);
}

void saveSettings() {
    changeDirectory(viewerSettings.programDir);
    pc::FileStream file;
    if (!file.open(SettingsFile, "wb")) {
        messageBox("Couldn't create OM11.CFG, setup not saved");
    } else {
        for (const auto& mask : viewerSettings.masks) file.write(mask, MaskField);
        const uint8_t values[4] = {uint8_t(viewerSettings.menuSetIndex),
                                   uint8_t(viewerSettings.modeIndex), viewerSettings.blink,
                                   viewerSettings.scrollback};
        file.write(values, sizeof values);
        file.close();
    }
    changeDirectory(viewerSettings.startDir);
}

void setUpSettings(int argc, char** argv) {
    viewerSettings = defaultSettings;
    for (int m = 0; m < 4 && m + 1 < argc; ++m) setSlot(viewerSettings.masks[m], argv[m + 1]);
    setProgramDir(argc > 0 ? argv[0] : "");
    readStartDir();
    loadSettings();
}

int ombrelMain(int argc, char** argv) {
    setUpSettings(argc, argv);

    viewerSettings.vesaPresent = detectVesa();
    if (applyMode(viewerSettings.modeIndex) == 1) {
        viewerSettings.modeIndex = 0;
        applyMode(0);
    }
    setOptionMarks();
    fillMenuSetMenu();
    applyMenuSet();
    loadMenuSetFont();
    showTitleScreen();
    viewMarkedFiles();

    saveSettings();
    setVgaMode(0x03);
    writeCreditLine();
    setCursor(0, 1);
    return 0;
}
