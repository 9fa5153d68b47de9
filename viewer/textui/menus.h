// The menu bar, its five pull-down menus and the actions of their items.
#pragma once

#include <cstdint>

struct Menu {
    char title[20];
    uint16_t itemCount;
    char items[10][20];  // the first character of an option item is its check mark
};

// The menus in the bar's order, and the items of those with fixed items. The Mode menu's item
// n is mode n of applyMode; the Menu Set menu's item n is menu set n.
enum MenuIndex : uint16_t { AboutMenu, FileMenu, OptionsMenu, ModeMenu, MenuSetMenu, MenuCount };
enum AboutItem : uint16_t { AboutOmbrelItem, WhatsNewItem, ThanksItem };
enum FileItem : uint16_t { SetFileMasksItem, QuitItem };
enum OptionsItem : uint16_t { IceColorItem, ScrollbackItem, ShowFoldersItem, BaudRateItem };

constexpr int ModeItemCount = 7;
constexpr uint8_t CheckMark = 251;

extern Menu menus[MenuCount];
// The menu and item last used: the bar reopens on them.
extern uint16_t currentMenu;
extern uint16_t currentItem;
extern uint16_t pullDownSaveNeeded;

void drawMenuBar();
void drawPullDown();
void closePullDown(int menu);
// True when the loop ended with Enter on item currentItem of menu currentMenu.
bool runMenuBar();
void doMenuAction();
// Puts Mode item `index` (0-6) into effect; 0, or 1 when the VESA mode is not available.
uint16_t applyMode(uint16_t index);
void editFileMasks();
void showAbout();
void showWhatsNew();
void showThanks();

// The items the settings decide at start-up: the check marks of the Options items and the rate
// the Baud Rate item shows, and the Menu Set menu's items (one a known set, the one in force
// checked).
void setOptionMarks();
void fillMenuSetMenu();
