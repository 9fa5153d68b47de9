// The settings files (OM11.CFG, and OMBREL.INI beside it for the settings OM11.CFG has no room
// for) and the start-up of the settings record (base/settings.h).
#pragma once

void loadSettings();
void saveSettings();

// Start-up up to the settings file: default masks, command-line masks, the program's and the
// start directory, then loadSettings.
void setUpSettings(int argc, char** argv);
