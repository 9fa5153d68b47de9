// The file browser: the list of matching files with their SAUCE columns, the bar, the marks,
// and the batches of viewing.
#pragma once

#include <cstdint>

constexpr int MaxFiles = 500;
constexpr int MaxMarks = 10;

extern char fileList[MaxFiles][13];
extern int fileCount;
extern int sauceCount;
extern int markedFiles[MaxMarks];
extern int markedCount;
extern uint16_t cursorRow;
extern uint16_t topIndex;
// 1 until the list first shows: then the bar goes on the file the viewer was started on.
extern uint16_t startFilePending;

void viewMarkedFiles();
// 1 when files are to be viewed, 0 when the user chose Quit to DOS.
int browse();
void scanFiles();
void drawFileList();
