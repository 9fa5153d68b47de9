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

// The folders and archives of the folder being listed, which follow its files in the list
// (none while Show Folders is off): DOS names in name order, the kind mark shown in the title
// area ("<DIR>", "<ZIP>", ...) and, for a zip, the first line of its FILE_ID.DIZ shown in the
// author area. A ".." entry leads the list in every folder below the start.
// A year of a collection may hold some hundreds of packs.
constexpr int MaxFolders = 2000;
constexpr int MaxFolderDepth = 32;

struct FolderList {
    char name[MaxFolders][13];
    char kind[MaxFolders][8];
    char diz[MaxFolders][21];
    uint32_t stamp[MaxFolders];  // the time and date words of the directory entry
    int count;
    int upEntry;  // 1: ".." leads the list
};

// The folders entered below the start, each with the bar's place in the folder above it.
struct FolderPath {
    char entered[MaxFolderDepth][13];
    uint16_t topIndex[MaxFolderDepth];
    uint16_t cursorRow[MaxFolderDepth];
    int depth;
};

// The kinds and DIZ lines of folders and packs listed before, by DOS path and the time and
// date of their directory entry, so that a folder listed again (going up) reads only the packs
// that are new or changed. A path has one slot, chosen by its hash; a path of the same slot
// takes it over.
constexpr int KnownFolderSlots = 8192;

struct KnownFolders {
    char path[KnownFolderSlots][80];
    uint32_t stamp[KnownFolderSlots];
    char kind[KnownFolderSlots][8];
    char diz[KnownFolderSlots][21];
};

extern FolderList folderList;
extern FolderPath folderPath;
extern KnownFolders knownFolders;

void viewMarkedFiles();
// 1 when files are to be viewed, 0 when the user chose Quit to DOS.
int browse();
void scanFiles();
// Reads the SAUCE columns of the listed files anew.
void readSauceColumns();
// Fills folderList for the current folder (empties it while Show Folders is off).
void scanFolders();
void drawFileList();
// The information box of a folder or an archive of folderList: name, kind, counts and, for an
// archive, its FILE_ID.DIZ.
void showFolderInfo(int folder);
