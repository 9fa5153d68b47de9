// The viewer's one settings record: the start-up, the settings file and the menus write it,
// the views read it.
#pragma once

#include <cstdint>

// How a text file is shown.
enum class ViewMode : uint16_t {
    Text25 = 25,
    Text50 = 50,
    Vga320 = 320,
    Vesa = 1,
};

struct ViewerSettings {
    char masks[4][80];
    uint16_t menuSetIndex;
    uint16_t modeIndex;   // 0..6, the item of the Mode menu
    uint8_t blink;        // 1: attribute bit 7 blinks; 0: bright backgrounds (ICE Color on)
    uint8_t scrollback;   // 1: the text view keeps the whole file for scrolling
    uint8_t showFolders;  // 1: the browser lists folders and archives after the files (OMBREL.INI)
    ViewMode viewMode;
    uint16_t vesaWidth;
    uint16_t vesaHeight;
    uint16_t vesaModeNumber;
    uint16_t vesaPresent;
    char programDir[80];
    char startDir[80];
    // The Baud Rate item: BaudAuto, BaudOff, or BaudOff + n for art::PlayRates[n] (n from 1).
    uint8_t baudRate;
};

constexpr uint8_t BaudAuto = 0;
constexpr uint8_t BaudOff = 1;
constexpr uint8_t BaudSettingCount = 12;  // Auto, Off and the ten rates

// Defined with its defaults in shell/settings_file.cpp.
extern ViewerSettings viewerSettings;
