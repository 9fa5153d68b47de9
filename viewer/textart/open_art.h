// The text view's opening of an art file: once, through DOS, by the readers the exporter shares;
// what it is decides the display's bright backgrounds, character width, font and colours.
#pragma once

// Opens the file and reads what it is: its SAUCE record, its format and the layout of its parts.
// Gives false, with viewedFile.message saying why, for a file that cannot be shown (and closes
// it); keeps the file open for the view otherwise.
bool openArt(const char* name);

// Closes the file.
void closeArt();
