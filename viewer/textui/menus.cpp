// The menu bar on row 0, its pull-down boxes, the key loop of the menus and the actions of
// their items: the information boxes, the mask editor, the options, the modes, the menu sets.
#include "textui/menus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "art/playback.h"
#include "base/browser_flags.h"
#include "base/settings.h"
#include "graphics/modes.h"
#include "pc/interrupts.h"
#include "textui/menuset.h"
#include "textui/screen.h"

Menu menus[MenuCount] = {
    {"About", 3, {"About Ombrel", "What's New?", "Special Thanks"}},
    {"File", 2, {"Set File Masks", "Quit to DOS"}},
    {"Options", 4, {" ICE Color", "\xFBScrollback", "\xFBShow Folders", " Baud Rate: Auto"}},
    {"Mode",
     7,
     {"\xFB"
      "80x25",
      " 80x50", " 320x200", " 640x480", " 800x600", " 1024x768", " 1280x1024"}},
    {"Menu Set", 0, {}},
};
uint16_t currentMenu = 0;
uint16_t currentItem = 0;
uint16_t pullDownSaveNeeded = 1;

namespace {

constexpr uint8_t ScanUp = 0x48, ScanDown = 0x50, ScanLeft = 0x4B, ScanRight = 0x4D;
constexpr uint8_t ScanHome = 0x47, ScanEnd = 0x4F, ScanDel = 0x53;
constexpr uint8_t KeyEnter = 13, KeyEsc = 27, KeyBackspace = 8;

// Room for the largest box a menu can have: 10 items of 19 characters.
uint8_t pullDownSave[(19 + 4) * (10 + 2) * 2];

bool keyWaiting() {
    pc::Regs r;
    r.ax = 0x0B00;
    pc::int86(0x21, r);
    return r.al() != 0;
}

// The box of a menu: x is the column of its items, w the longest item, n the item count.
struct Box {
    int x, w, n;
};

Box boxOf(int menu) {
    int x = 2;
    for (int m = 0; m < menu; ++m) x += int(std::strlen(menus[m].title)) + 2;
    int w = 1;
    int n = std::min<int>(menus[menu].itemCount, 10);
    for (int i = 0; i < n; ++i) w = std::max(w, int(std::strlen(menus[menu].items[i])));
    return {x, w, n};
}

void setMark(int menu, int item, bool on) {
    menus[menu].items[item][0] = on ? char(CheckMark) : ' ';
}

void centred(const char* text, int row, Attr attr) {
    putAttrText(text, 255, row, attr);
}

void chooseMode(uint16_t index) {
    viewerSettings.modeIndex = index;
    if (applyMode(index) == 1) {
        viewerSettings.modeIndex = 0;
        applyMode(0);
    }
}

// The mask editor's field: columns 33-44, and the window's inside ends at column 50.
constexpr int MaskColumn = 33;
constexpr int MaskEnd = 45;
constexpr int EditorInside = 51;

void putMaskCell(uint8_t ch, int column, int row) {
    if (column < EditorInside) putAttrCell(ch, column, row, menuSet.normalAttr);
}

static_assert(BaudSettingCount == 1 + art::PlayRates.size());

// The Baud Rate item tells the setting in force: Auto, Off or the rate.
void showBaudRate() {
    char text[32] = " Baud Rate: Auto";
    const uint8_t setting = viewerSettings.baudRate;
    if (setting == BaudOff)
        std::snprintf(text, sizeof text, " Baud Rate: Off");
    else if (setting != BaudAuto)
        std::snprintf(text, sizeof text, " Baud Rate: %lu",
                      static_cast<unsigned long>(art::PlayRates[setting - BaudOff]));
    char* item = menus[OptionsMenu].items[BaudRateItem];
    std::memset(item, 0, sizeof menus[0].items[0]);
    std::memcpy(item, text, std::min(std::strlen(text), sizeof menus[0].items[0] - 1));
}

}  // namespace

void setOptionMarks() {
    setMark(OptionsMenu, IceColorItem, viewerSettings.blink == 0);
    setMark(OptionsMenu, ScrollbackItem, viewerSettings.scrollback != 0);
    setMark(OptionsMenu, ShowFoldersItem, viewerSettings.showFolders != 0);
    showBaudRate();
}

void fillMenuSetMenu() {
    Menu& menu = menus[MenuSetMenu];
    menu.itemCount = MenuSetCount;
    for (int i = 0; i < MenuSetCount && i < 10; ++i) {
        std::memset(menu.items[i], 0, sizeof menu.items[i]);
        menu.items[i][0] = ' ';
        std::strncpy(menu.items[i] + 1, MenuSets[i].name, 18);
    }
    if (viewerSettings.menuSetIndex < 10)
        menu.items[viewerSettings.menuSetIndex][0] = char(CheckMark);
}

void drawMenuBar() {
    putAttrCell(177, 0, 0, menuSet.highlightAttr);
    putAttrCell(' ', 1, 0, menuSet.normalAttr);
    int column = 2;
    for (int m = 0; m < MenuCount; ++m) {
        putAttrCell(' ', column, 0, menuSet.normalAttr);
        putAttrText(menus[m].title, column + 1, 0,
                    m == currentMenu ? menuSet.highlightAttr : menuSet.normalAttr);
        if (m == currentMenu) drawPullDown();
        column += int(std::strlen(menus[m].title)) + 1;
        putAttrCell(' ', column, 0, menuSet.normalAttr);
        ++column;
    }
    for (; column <= 78; ++column) putAttrCell(' ', column, 0, menuSet.normalAttr);
    putCell(177, 79, 0, menuSet.normalAttr >> 4, 0);
}

void drawPullDown() {
    Box b = boxOf(currentMenu);
    if (pullDownSaveNeeded) {
        saveRect(pullDownSave, b.x - 2, 1, b.x + b.w + 2, b.n + 3);
        pullDownSaveNeeded = 0;
    }
    drawFrame(b.x - 2, 1, b.x + b.w + 1, b.n + 2);
    for (int j = 0; j < b.n; ++j)
        putAttrText(menus[currentMenu].items[j], b.x, 2 + j,
                    j == currentItem ? menuSet.highlightAttr : menuSet.normalAttr);
}

void closePullDown(int menu) {
    Box b = boxOf(menu);
    restoreRect(pullDownSave, b.x - 2, 1, b.x + b.w + 2, b.n + 3);
    pullDownSaveNeeded = 1;
}

bool runMenuBar() {
    bool redraw = false;
    for (;;) {
        if (redraw) {
            drawMenuBar();
            redraw = false;
        }
        if (!keyWaiting()) continue;
        Key key = readKey();
        uint16_t items = menus[currentMenu].itemCount;
        if (key.extended && key.code == ScanLeft) {
            closePullDown(currentMenu);
            currentMenu = currentMenu == 0 ? MenuCount - 1 : currentMenu - 1;
            currentItem = 0;
            redraw = true;
        } else if (key.extended && key.code == ScanRight) {
            closePullDown(currentMenu);
            currentMenu = currentMenu == MenuCount - 1 ? 0 : currentMenu + 1;
            currentItem = 0;
            redraw = true;
        } else if (key.extended && key.code == ScanUp) {
            currentItem = currentItem == 0 ? (items == 0 ? 0 : items - 1) : currentItem - 1;
            redraw = true;
        } else if (key.extended && key.code == ScanDown) {
            currentItem = currentItem + 1 >= items ? 0 : currentItem + 1;
            redraw = true;
        } else if (!key.extended && key.code == KeyEnter) {
            return true;
        } else {
            return false;
        }
    }
}

void doMenuAction() {
    closePullDown(currentMenu);
    switch (currentMenu) {
        case AboutMenu:
            if (currentItem == AboutOmbrelItem) showAbout();
            if (currentItem == WhatsNewItem) showWhatsNew();
            if (currentItem == ThanksItem) showThanks();
            break;
        case FileMenu:
            if (currentItem == SetFileMasksItem) {
                editFileMasks();
                restartRequested = 1;
            }
            if (currentItem == QuitItem) quitRequested = 1;
            break;
        case OptionsMenu:
            if (currentItem == IceColorItem) {
                viewerSettings.blink = viewerSettings.blink != 0 ? 0 : 1;
                setMark(OptionsMenu, IceColorItem, viewerSettings.blink == 0);
            } else if (currentItem == ScrollbackItem) {
                if (viewerSettings.scrollback != 0) {
                    viewerSettings.scrollback = 0;
                    setMark(OptionsMenu, ScrollbackItem, false);
                    if (viewerSettings.viewMode != ViewMode::Text50) {
                        currentMenu = ModeMenu;
                        currentItem = 0;
                        chooseMode(0);
                    }
                } else {
                    viewerSettings.scrollback = 1;
                    setMark(OptionsMenu, ScrollbackItem, true);
                }
            } else if (currentItem == ShowFoldersItem) {
                // The list changes: browsing starts again, in the start folder when folders
                // are no longer shown.
                viewerSettings.showFolders = viewerSettings.showFolders != 0 ? 0 : 1;
                setMark(OptionsMenu, ShowFoldersItem, viewerSettings.showFolders != 0);
                restartRequested = 1;
            } else if (currentItem == BaudRateItem) {
                // Auto, Off, then the rates from the slowest, and round again.
                viewerSettings.baudRate = uint8_t((viewerSettings.baudRate + 1) % BaudSettingCount);
                showBaudRate();
            }
            break;
        case ModeMenu:
            chooseMode(currentItem);
            break;
        case MenuSetMenu:
            if (currentItem >= MenuSetCount) break;
            if (viewerSettings.menuSetIndex < 10)
                setMark(MenuSetMenu, viewerSettings.menuSetIndex, false);
            viewerSettings.menuSetIndex = currentItem;
            setMark(MenuSetMenu, currentItem, true);
            applyMenuSet();
            loadMenuSetFont();
            showBrowserScreen();
            hideCursor();
            restartRequested = 1;
            break;
        default:
            break;
    }
}

uint16_t applyMode(uint16_t index) {
    if (index >= ModeItemCount) index = 0;
    for (int i = 0; i < ModeItemCount; ++i) setMark(ModeMenu, i, i == index);
    struct ModeItem {
        ViewMode mode;
        uint16_t vesaMode, width, height;
    };
    static constexpr ModeItem modeItems[ModeItemCount] = {
        {ViewMode::Text25, 0, 0, 0},         {ViewMode::Text50, 0, 0, 0},
        {ViewMode::Vga320, 0, 0, 0},         {ViewMode::Vesa, 0x101, 640, 480},
        {ViewMode::Vesa, 0x103, 800, 600},   {ViewMode::Vesa, 0x105, 1024, 768},
        {ViewMode::Vesa, 0x107, 1280, 1024},
    };
    const ModeItem& item = modeItems[index];
    // Without a VGA there is no mode 13h for the 320x200 overview either.
    const bool refused = item.mode == ViewMode::Vesa
                             ? queryVesaMode(item.vesaMode) != 0
                             : item.mode == ViewMode::Vga320 && vgaPresent == 0;
    if (refused) {
        messageBox("Your video card cannot support this mode");
        return 1;
    }
    if (item.mode == ViewMode::Vga320 || item.mode == ViewMode::Vesa) {
        viewerSettings.scrollback = 1;
        setMark(OptionsMenu, ScrollbackItem, true);
    }
    viewerSettings.viewMode = item.mode;
    if (item.mode == ViewMode::Vesa) {
        viewerSettings.vesaWidth = item.width;
        viewerSettings.vesaHeight = item.height;
        viewerSettings.vesaModeNumber = item.vesaMode;
    }
    return 0;
}

void showAbout() {
    int window = openWindow(25, 5, 55, 10);
    centred("Ombrel", 6, menuSet.highlightAttr);
    centred("Version 1.1", 7, menuSet.highlightAttr);
    centred("(c) 1994 Drevna of Corvane", 9, menuSet.normalAttr);
    waitKey();
    closeWindow(window);
}

void showWhatsNew() {
    static const char* const lines[4] = {"\xFA Multiple interface support",
                                         "\xFA Optimized routines", "\xFA Saved Setup",
                                         "\xFA Rip Support Removed!"};
    int window = openWindow(21, 5, 58, 11);
    centred("What's New?", 6, menuSet.highlightAttr);
    for (int i = 0; i < 4; ++i) centred(lines[i], 7 + i, menuSet.normalAttr);
    waitKey();
    closeWindow(window);
}

void showThanks() {
    int window = openWindow(25, 5, 55, 13);
    centred("I would like to thank", 6, menuSet.normalAttr);
    centred("The Corvane", 7, menuSet.highlightAttr);
    centred("for his last minute", 8, menuSet.normalAttr);
    centred("contribution. Please email", 9, menuSet.normalAttr);
    centred("any suggestions/probs to", 10, menuSet.normalAttr);
    centred("drevna@example.org", 11, menuSet.highlightAttr);
    centred("BTW:Hello to Zubrak!", 12, menuSet.normalAttr);
    waitKey();
    closeWindow(window);
}

void editFileMasks() {
    int window = openWindow(29, 5, 51, 11);
    centred("Enter new filemasks", 6, menuSet.highlightAttr);
    for (int m = 0; m < 4; ++m) {
        const char* mask = viewerSettings.masks[m];
        for (int i = 0; mask[i] != 0; ++i) putMaskCell(uint8_t(mask[i]), MaskColumn + i, 7 + m);
    }
    int column = MaskColumn;
    int row = 7;
    showCursor();
    for (;;) {
        setCursor(column, row);
        Key key = readKey();
        char* mask = viewerSettings.masks[row - 7];
        int length = int(std::strlen(mask));
        int i = column - MaskColumn;
        auto deleteAtCursor = [&] {
            if (i >= length) return;
            std::memmove(mask + i, mask + i + 1, size_t(length - i));
            for (int k = i; k < length - 1; ++k) putMaskCell(uint8_t(mask[k]), MaskColumn + k, row);
            putMaskCell(' ', MaskColumn + length - 1, row);
        };
        if (key.extended) {
            if (key.code == ScanLeft && column > MaskColumn) --column;
            if (key.code == ScanRight && column < MaskColumn + length) ++column;
            if (key.code == ScanUp && row > 7) --row, column = MaskColumn;
            if (key.code == ScanDown && row < 10) ++row, column = MaskColumn;
            if (key.code == ScanHome) column = MaskColumn;
            if (key.code == ScanEnd) column = MaskColumn + length;
            if (key.code == ScanDel) deleteAtCursor();
        } else if (key.code == KeyEnter || key.code == KeyEsc) {
            break;
        } else if (key.code == KeyBackspace) {
            if (column > MaskColumn) {
                --column;
                --i;
                deleteAtCursor();
            }
        } else if (key.code >= 32 && column < MaskEnd) {
            // Control bytes are not mask characters (and would act as colour codes on screen).
            mask[i] = char(key.code);
            putMaskCell(key.code, column, row);
            ++column;
        }
    }
    hideCursor();
    closeWindow(window);
    setCursor(0, 0);
    masksChanged = 1;
}
