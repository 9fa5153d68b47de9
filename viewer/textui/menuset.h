// Menu sets on screen: the set in force chosen from the settings, its font, the browser screen
// and the title sequence.
#pragma once

#include "base/menu_set.h"

void applyMenuSet();
void loadMenuSetFont();
void showBrowserScreen();
void showTitleScreen();
void collapseScreen();
