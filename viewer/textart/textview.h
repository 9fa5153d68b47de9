// The text view: shows one text art file in the display mode of the settings.
#pragma once

void viewTextFile(const char* name);
