// The viewer's entry: the settings, the start of the interface, the browser, and the exit that
// saves the settings.
#include "shell/ombrel.h"

#include "base/settings.h"
#include "graphics/modes.h"
#include "shell/browser.h"
#include "shell/settings_file.h"
#include "textui/menus.h"
#include "textui/menuset.h"
#include "textui/screen.h"

namespace {

void writeCreditLine() {
    putText("Ombrel 1.1 - the Drevna art pack viewer, coded by Drevna in 1994", 0, 0, 9, 0);
}

}  // namespace

int ombrelMain(int argc, char** argv) {
    setUpSettings(argc, argv);

    vgaPresent = detectVga();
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
