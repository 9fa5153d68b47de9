// The file browser: the viewer's main loop.
#include "shell/browser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/browser_flags.h"
#include "base/farbuf.h"
#include "base/settings.h"
#include "graphics/gif.h"
#include "pc/interrupts.h"
#include "pc/program.h"
#include "sauce/sauce_screen.h"
#include "textart/textview.h"
#include "textui/menus.h"
#include "textui/menuset.h"
#include "textui/screen.h"

char fileList[MaxFiles][13];
int fileCount = 0;
int sauceCount = 0;
int markedFiles[MaxMarks];
int markedCount = 0;
uint16_t cursorRow = 0;
uint16_t topIndex = 0;
uint16_t startFilePending = 1;
uint16_t masksChanged = 1;
uint16_t quitRequested = 0;
uint16_t restartRequested = 0;
FolderList folderList;
FolderPath folderPath;
KnownFolders knownFolders;

namespace {

constexpr uint8_t ScanUp = 0x48, ScanDown = 0x50, ScanF1 = 0x3B, ScanHome = 0x47, ScanEnd = 0x4F,
                  ScanPageUp = 0x49, ScanPageDown = 0x51;
constexpr uint8_t KeyBackspace = 8;
constexpr int NameCells = 12, TitleCells = 35, AuthorCells = 20;
constexpr int DizLines = 10, DizColumns = 45;

uint8_t rowSave[160];

int listRows() {
    return std::max<int>(menuSet.listRows, 0);
}

int underBar() {
    return topIndex + cursorRow;
}

// The list's entries: "..", then the files, then the folders and archives.
int entryCount() {
    return folderList.upEntry + fileCount + folderList.count;
}

// The file at a list position, or -1.
int fileAt(int position) {
    int k = position - folderList.upEntry;
    return k >= 0 && k < fileCount ? k : -1;
}

// The folderList index at a list position, or -1.
int folderAt(int position) {
    int k = position - folderList.upEntry - fileCount;
    return k >= 0 && k < folderList.count ? k : -1;
}

const char* nameAt(int position) {
    if (position < folderList.upEntry) return "..";
    int file = fileAt(position);
    return file >= 0 ? fileList[file] : folderList.name[folderAt(position)];
}

// Whether the list shows anything the plain file list would not: then the folder's path is
// shown too.
bool listsFolders() {
    return folderList.upEntry + folderList.count > 0;
}

// An INT 21h call with DS:DX at a copy of `path` in the program's path buffer; false when
// the path does not fit or DOS sets the carry.
bool callWithPath(pc::Regs& r, const char* path) {
    ProgramData& data = programData();
    size_t length = std::strlen(path);
    if (length >= sizeof data.pathName) return false;
    std::memcpy(data.pathName, path, length + 1);
    pc::FarPtr at = farPointerTo(data.pathName);
    r.ds = at.seg;
    r.dx = at.off;
    pc::int86(0x21, r);
    return !r.carry();
}

void setArchiveFolders(bool on) {
    pc::Regs r;
    r.ax = uint16_t(0xE500 | (on ? 1 : 0));
    pc::int86(0x21, r);
}

bool changeFolder(const char* path) {
    pc::Regs r;
    r.ax = 0x3B00;
    return callWithPath(r, path);
}

// Up to `n` bytes from the start of a file into the program's chunk buffer; the count read.
int readStart(const char* path, int n) {
    pc::Regs r;
    r.ax = 0x3D00;
    if (!callWithPath(r, path)) return 0;
    uint16_t handle = r.ax;
    ProgramData& data = programData();
    pc::FarPtr at = farPointerTo(data.fileChunk);
    r = pc::Regs{};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = uint16_t(std::min<int>(n, sizeof data.fileChunk));
    r.ds = at.seg;
    r.dx = at.off;
    pc::int86(0x21, r);
    int got = r.carry() ? 0 : r.ax;
    r = pc::Regs{};
    r.ax = 0x3E00;
    r.bx = handle;
    pc::int86(0x21, r);
    return got;
}

// The lines of a FILE_ID.DIZ in the chunk buffer, each cut to `columns` characters; control
// bytes (colour codes of putText among them) become blanks. Gives the lines found.
int dizLines(int bytes, char (*lines)[DizColumns + 1], int maxLines, int columns) {
    const uint8_t* text = programData().fileChunk;
    int line = 0, column = 0;
    std::memset(lines, 0, sizeof lines[0] * size_t(maxLines));
    for (int i = 0; i < bytes && line < maxLines; ++i) {
        uint8_t c = text[i];
        if (c == 26) break;  // the DOS end of text
        if (c == '\n') {
            ++line;
            column = 0;
        } else if (c != '\r' && column < columns) {
            lines[line][column++] = char(c < 32 || c == 127 ? ' ' : c);
        }
    }
    return std::min(line + (column > 0 ? 1 : 0), maxLines);
}

// The first line of a zip's FILE_ID.DIZ, for the author area.
void readDizLine(int folder) {
    char path[32];
    std::snprintf(path, sizeof path, "%s\\FILE_ID.DIZ", folderList.name[folder]);
    char lines[1][DizColumns + 1];
    int n = dizLines(readStart(path, 256), lines, 1, AuthorCells);
    std::memset(folderList.diz[folder], 0, sizeof folderList.diz[folder]);
    if (n > 0) std::memcpy(folderList.diz[folder], lines[0], AuthorCells);
}

// The kind DOS gives a folder ("DIR", "ZIP", ...) into `kind`, with its counts; false when
// DOS knows no such folder.
bool describe(const char* path, char (&kind)[8], uint16_t& files, uint16_t& folders) {
    pc::Regs r;
    r.ax = 0xE502;
    pc::FarPtr at = farPointerTo(programData().fileChunk);
    r.es = at.seg;
    r.di = at.off;
    if (!callWithPath(r, path)) return false;
    std::memcpy(kind, programData().fileChunk, sizeof kind);
    kind[sizeof kind - 1] = 0;
    files = r.cx;
    folders = r.dx;
    return true;
}

// The current folder as DOS names it, with its drive: "C:\1996\PACK.ZIP".
void currentPath(char (&path)[80]) {
    std::memset(path, 0, sizeof path);
    pc::Regs r;
    r.ax = 0x1900;
    pc::int86(0x21, r);
    path[0] = char('A' + r.al());
    path[1] = ':';
    path[2] = '\\';
    char* dir = programData().pathName;
    std::memset(dir, 0, 64);
    pc::FarPtr at = farPointerTo(dir);
    r = pc::Regs{};
    r.ax = 0x4700;
    r.ds = at.seg;
    r.si = at.off;
    pc::int86(0x21, r);
    std::memcpy(path + 3, dir, strnlen(dir, 64));
}

// The slot of knownFolders for `path` (FNV-1a).
int knownSlot(const char* path) {
    uint32_t hash = 2166136261u;
    for (const char* c = path; *c != 0; ++c) hash = (hash ^ uint8_t(*c)) * 16777619u;
    return int(hash % KnownFolderSlots);
}

// The folder being listed as DOS names it, on the row above the list's heading where the
// menu set's screen leaves that row blank.
void drawFolderPath() {
    int row = menuSet.firstListRow - 2;
    int column = menuSet.nameColumn + 1;
    if (row < 1 || column < 0 || column >= 80) return;
    const uint8_t* image = menuSet.browserScreen;
    for (int c = column; c < 80; ++c) {
        uint8_t ch = image[(row * 80 + c) * 2], attr = image[(row * 80 + c) * 2 + 1];
        if ((ch != ' ' && ch != 0) || (attr >> 4) != (menuSet.listAttr >> 4)) return;
    }
    char path[80];
    currentPath(path);
    int room = 80 - column;
    size_t length = std::strlen(path);
    // A path too long for the row keeps its end, where the folder being listed is named.
    if (int(length) > room) {
        std::memmove(path + 6, path + length - size_t(room - 6), size_t(room - 6) + 1);
        std::memcpy(path + 3, "...", 3);
    }
    putAttrText(path, column, row, menuSet.listAttr);
}

// The three areas of a list line.
void paintLine(int row, uint8_t colour, bool foreground) {
    auto paint = foreground ? paintForeground : paintBackground;
    paint(menuSet.nameColumn + 1, row, menuSet.nameColumn + NameCells, row, colour);
    paint(menuSet.titleColumn + 1, row, menuSet.titleColumn + TitleCells, row, colour);
    paint(menuSet.authorColumn + 1, row, menuSet.authorColumn + AuthorCells, row, colour);
}

void blanks(int from, int to, int row) {
    for (int column = from; column <= to; ++column) putAttrCell(' ', column, row, menuSet.listAttr);
}

// A SAUCE string for the list, without the codes putText acts on, so a title can neither leave
// its column nor colour the lines after it: a colour code (byte 1 or 2) goes with the byte it
// takes, taking no cell as putText would lay it out; a line feed (10) becomes a blank.
void putField(const char* text, size_t cells, int column, int row) {
    char shown[40] = {};
    size_t n = 0;
    for (size_t i = 0; i < cells && text[i] != 0; ++i) {
        char c = text[i];
        if (c == 1 || c == 2)
            ++i;
        else
            shown[n++] = c == 10 ? ' ' : c;
    }
    putAttrText(shown, column, row, menuSet.listAttr);
}

void moveBar(int step) {
    int row = menuSet.firstListRow + cursorRow;
    paintLine(row, menuSet.listAttr >> 4, false);
    cursorRow = uint16_t(cursorRow + step);
    paintLine(row + step, menuSet.barColour, false);
}

// Puts the bar on file `index`. A file already in view only moves the bar, repainting two rows;
// otherwise the list scrolls so the bar keeps its line where the list's ends allow.
void placeBar(int index) {
    int rows = listRows();
    int count = entryCount();
    if (rows == 0 || count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (index >= topIndex && index < topIndex + rows) {
        moveBar(index - underBar());
        return;
    }
    topIndex = uint16_t(std::clamp(index - cursorRow, 0, std::max(count - rows, 0)));
    cursorRow = uint16_t(index - topIndex);
    drawFileList();
}

// The next entry after the bar, going round the list, whose name starts with `letter`; -1
// when none does.
int nextStartingWith(char letter) {
    char wanted = char(std::toupper(uint8_t(letter)));
    int count = entryCount();
    for (int step = 1; step <= count; ++step) {
        int k = (underBar() + step) % count;
        if (std::toupper(uint8_t(nameAt(k)[0])) == wanted) return k;
    }
    return -1;
}

void toggleMark(int index) {
    int* end = markedFiles + markedCount;
    int* found = std::find(markedFiles, end, index);
    if (found != end) {
        std::copy(found + 1, end, found);
        --markedCount;
    } else if (markedCount < MaxMarks) {
        markedFiles[markedCount++] = index;
    }
}

// After a batch the directory may hold fewer files: keep the bar on one that exists.
void keepBarOnList() {
    while (underBar() >= entryCount() && (topIndex > 0 || cursorRow > 0)) {
        if (topIndex > 0)
            --topIndex;
        else
            --cursorRow;
    }
    if (cursorRow >= listRows()) cursorRow = uint16_t(std::max(listRows() - 1, 0));
}

// Started on a file (ombrel PATH/BLUE.ANS): the bar on it where the masks list it, the list
// scrolled no more than it takes to show it.
void putBarOnStartFile() {
    const std::string name = pc::startFile();
    const int rows = listRows();
    if (name.empty() || rows == 0) return;
    for (int k = 0; k < fileCount; ++k) {
        if (name != fileList[k]) continue;
        const int position = folderList.upEntry + k;
        topIndex = uint16_t(std::max(position - (rows - 1), 0));
        cursorRow = uint16_t(position - topIndex);
        return;
    }
}

void openMenuBar() {
    saveRect(rowSave, 0, 0, 80, 1);
    drawMenuBar();
    if (runMenuBar())
        doMenuAction();
    else
        closePullDown(currentMenu);
    restoreRect(rowSave, 0, 0, 80, 1);
}

// Points DOS's disk transfer area, where finds put their records, at `area`; gives the one
// before.
pc::FarPtr useTransferArea(pc::FarPtr area) {
    pc::Regs r;
    r.ax = 0x2F00;
    pc::int86(0x21, r);
    const pc::FarPtr before{r.es, r.bx};
    r = pc::Regs{};
    r.ax = 0x1A00;
    r.ds = area.seg;
    r.dx = area.off;
    pc::int86(0x21, r);
    return before;
}

bool endsWith(const char* name, const char* tail) {
    size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && std::strcmp(name + n - t, tail) == 0;
}

}  // namespace

void readSauceColumns() {
    sauceCount = 0;
    for (int k = 0; k < fileCount && sauceCount < SauceSlots; ++k)
        if (readSauceSummary(fileList[k], sauceCount)) ++sauceCount;
}

void scanFiles() {
    fileCount = 0;
    // The find record is the program's own; DOS's transfer area comes back afterwards.
    ProgramData& data = programData();
    const pc::FarPtr oldDta = useTransferArea(farPointerTo(data.findRecord));
    pc::Regs r;
    pc::FarPtr maskAt = farPointerTo(data.mask);
    for (int m = 0; m < 4 && fileCount < MaxFiles; ++m) {
        std::memcpy(data.mask, viewerSettings.masks[m], sizeof data.mask);
        data.mask[sizeof data.mask - 1] = 0;
        // A cleared mask means no files (DOS would take an empty name for *.*).
        if (data.mask[0] == 0) continue;
        r = pc::Regs{};
        r.ax = 0x4E00;
        r.cx = 0;
        r.ds = maskAt.seg;
        r.dx = maskAt.off;
        pc::int86(0x21, r);
        while (!r.carry() && fileCount < MaxFiles) {
            std::memcpy(fileList[fileCount], data.findRecord + 0x1E, 12);
            fileList[fileCount][12] = 0;
            ++fileCount;
            r = pc::Regs{};
            r.ax = 0x4F00;
            pc::int86(0x21, r);
        }
    }
    useTransferArea(oldDta);
}

void drawFileList() {
    // The lines from the list's current top; after a batch the directory may hold fewer files,
    // and the names past the last one are those of an earlier scan.
    int n = std::clamp(entryCount() - topIndex, 0, listRows());
    for (int i = 0; i < n; ++i) {
        int k = topIndex + i;
        int row = menuSet.firstListRow + i;
        const char* name = nameAt(k);
        putAttrText(name, menuSet.nameColumn + 1, row, menuSet.listAttr);
        blanks(menuSet.nameColumn + 1 + int(std::strlen(name)), menuSet.nameColumn + NameCells,
               row);
        blanks(menuSet.titleColumn + 1, menuSet.titleColumn + TitleCells, row);
        blanks(menuSet.authorColumn + 1, menuSet.authorColumn + AuthorCells, row);
        int folder = folderAt(k);
        if (fileAt(k) >= 0) {
            for (int s = 0; s < sauceCount; ++s)
                if (std::strcmp(sauceSummaries.name[s], name) == 0) {
                    putField(sauceSummaries.title[s], TitleCells, menuSet.titleColumn + 1, row);
                    putField(sauceSummaries.author[s], AuthorCells, menuSet.authorColumn + 1, row);
                }
        } else if (folder >= 0) {
            putAttrText(folderList.kind[folder], menuSet.titleColumn + 1, row, menuSet.listAttr);
            putField(folderList.diz[folder], AuthorCells, menuSet.authorColumn + 1, row);
        } else {
            putAttrText("<DIR>", menuSet.titleColumn + 1, row, menuSet.listAttr);
        }
    }
    paintLine(menuSet.firstListRow + cursorRow, menuSet.barColour, false);
    for (int i = 0; i < markedCount; ++i) {
        int m = markedFiles[i] + folderList.upEntry;
        if (m >= topIndex && m < topIndex + n)
            paintLine(menuSet.firstListRow + m - topIndex, menuSet.markedColour, true);
    }
}

void scanFolders() {
    folderList.count = 0;
    folderList.upEntry = viewerSettings.showFolders != 0 && folderPath.depth > 0 ? 1 : 0;
    if (viewerSettings.showFolders == 0) return;
    ProgramData& data = programData();
    const pc::FarPtr oldDta = useTransferArea(farPointerTo(data.findRecord));
    pc::Regs r;
    // DOS lists by name already; the list keeps that order whatever DOS gives.
    int count = 0;
    r = pc::Regs{};
    r.ax = 0x4E00;
    r.cx = 0x10;
    bool more = callWithPath(r, "*.*");
    while (more && count < MaxFolders) {
        const char* name = reinterpret_cast<const char*>(data.findRecord + 0x1E);
        if ((data.findRecord[0x15] & 0x10) && std::strcmp(name, ".") != 0 &&
            std::strcmp(name, "..") != 0) {
            int at = count++;
            for (; at > 0 && std::strncmp(folderList.name[at - 1], name, 12) > 0; --at) {
                std::memcpy(folderList.name[at], folderList.name[at - 1], 13);
                folderList.stamp[at] = folderList.stamp[at - 1];
            }
            std::memcpy(folderList.name[at], name, 12);
            folderList.name[at][12] = 0;
            std::memcpy(&folderList.stamp[at], data.findRecord + 0x16, 4);
        }
        r = pc::Regs{};
        r.ax = 0x4F00;
        pc::int86(0x21, r);
        more = !r.carry();
    }
    useTransferArea(oldDta);

    char here[80];
    currentPath(here);
    size_t length = std::strlen(here);
    const char* separator = length > 0 && here[length - 1] == '\\' ? "" : "\\";
    for (int i = 0; i < count; ++i) {
        uint32_t stamp = folderList.stamp[i];
        char path[80];
        // A path too long for the list's key is described afresh each time, not kept.
        const int written =
            std::snprintf(path, sizeof path, "%s%s%s", here, separator, folderList.name[i]);
        const bool kept = written >= 0 && size_t(written) < sizeof path;
        int slot = kept ? knownSlot(path) : 0;
        if (!kept || knownFolders.stamp[slot] != stamp ||
            std::strcmp(knownFolders.path[slot], path) != 0) {
            char kind[8];
            uint16_t files = 0, folders = 0;
            if (!describe(folderList.name[i], kind, files, folders)) std::strcpy(kind, "DIR");
            std::snprintf(folderList.kind[i], sizeof folderList.kind[i], "<%.5s>", kind);
            folderList.diz[i][0] = 0;
            // Only a zip's table lets one file be read without decoding those before it.
            if (std::strcmp(kind, "ZIP") == 0) readDizLine(i);
            if (!kept) continue;
            std::memcpy(knownFolders.path[slot], path, sizeof path);
            knownFolders.stamp[slot] = stamp;
            std::memcpy(knownFolders.kind[slot], folderList.kind[i], sizeof folderList.kind[i]);
            std::memcpy(knownFolders.diz[slot], folderList.diz[i], sizeof folderList.diz[i]);
        } else {
            std::memcpy(folderList.kind[i], knownFolders.kind[slot], sizeof folderList.kind[i]);
            std::memcpy(folderList.diz[i], knownFolders.diz[slot], sizeof folderList.diz[i]);
        }
    }
    folderList.count = count;
}

void showFolderInfo(int folder) {
    const char* name = folderList.name[folder];
    char kind[8] = "DIR";
    uint16_t files = 0, folders = 0;
    describe(name, kind, files, folders);
    bool pack = std::strcmp(kind, "DIR") != 0;
    char lines[DizLines][DizColumns + 1] = {};
    int dizCount = 0;
    if (pack) {
        char path[32];
        std::snprintf(path, sizeof path, "%s\\FILE_ID.DIZ", name);
        dizCount =
            dizLines(readStart(path, DizLines * (DizColumns + 2) * 2), lines, DizLines, DizColumns);
    }
    int top = 5, bottom = top + 5 + (dizCount > 0 ? dizCount + 1 : 0);
    int window = openWindow(15, top, 64, bottom);
    char line[60];
    putAttrText(name, 255, top + 1, menuSet.highlightAttr);
    if (pack)
        std::snprintf(line, sizeof line, "Archive: %s", kind);
    else
        std::strcpy(line, "Folder");
    putAttrText(line, 255, top + 2, menuSet.normalAttr);
    std::snprintf(line, sizeof line, "%u file%s, %u folder%s%s", unsigned(files),
                  files == 1 ? "" : "s", unsigned(folders), folders == 1 ? "" : "s",
                  pack ? " in all" : "");
    putAttrText(line, 255, top + 3, menuSet.normalAttr);
    for (int i = 0; i < dizCount; ++i) putAttrText(lines[i], 17, top + 5 + i, menuSet.normalAttr);
    waitKey();
    closeWindow(window);
}

namespace {

// Goes into a folder or an archive of the list, keeping the bar's place to come back to.
bool enterFolder(int folder) {
    if (folderPath.depth >= MaxFolderDepth || !changeFolder(folderList.name[folder])) return false;
    int d = folderPath.depth++;
    std::memcpy(folderPath.entered[d], folderList.name[folder], 13);
    folderPath.topIndex[d] = topIndex;
    folderPath.cursorRow[d] = cursorRow;
    topIndex = 0;
    cursorRow = 0;
    return true;
}

// Goes up to the folder above, the bar back on the entry that was left.
bool leaveFolder() {
    if (folderPath.depth == 0 || !changeFolder("..")) return false;
    int d = --folderPath.depth;
    topIndex = folderPath.topIndex[d];
    cursorRow = folderPath.cursorRow[d];
    return true;
}

// Back in the start folder, as the plain file list knows only that one.
void leaveAllFolders() {
    while (folderPath.depth > 0 && leaveFolder()) {
    }
    folderPath.depth = 0;
}

// After going up: the bar on the folder just left, where it was when the folder was entered
// if that line still shows it.
void barOnFolderLeft(const char* name) {
    int rows = listRows();
    for (int i = 0; i < folderList.count; ++i) {
        if (std::strcmp(folderList.name[i], name) != 0) continue;
        int position = folderList.upEntry + fileCount + i;
        if (position < topIndex || position >= topIndex + rows || underBar() != position) {
            cursorRow = uint16_t(std::min(int(cursorRow), rows - 1));
            topIndex =
                uint16_t(std::clamp(position - cursorRow, 0, std::max(entryCount() - rows, 0)));
            cursorRow = uint16_t(position - topIndex);
        }
        return;
    }
}

}  // namespace

int browse() {
    bool folderChanged = false;
    const char* left = nullptr;
    for (;;) {
        if (viewerSettings.showFolders == 0 && folderPath.depth > 0) {
            leaveAllFolders();
            folderChanged = true;
        }
        setArchiveFolders(viewerSettings.showFolders != 0);
        showBrowserScreen();
        scanFiles();
        scanFolders();
        if (masksChanged == 1 || folderChanged) readSauceColumns();
        masksChanged = 0;
        folderChanged = false;
        markedCount = 0;
        if (left != nullptr) barOnFolderLeft(left);
        left = nullptr;
        keepBarOnList();
        if (startFilePending == 1) {
            startFilePending = 0;
            putBarOnStartFile();
        }
        if (listsFolders()) drawFolderPath();
        drawFileList();
        for (;;) {
            Key key = readKey();
            int last = entryCount() - 1;
            int file = fileAt(underBar());
            int folder = folderAt(underBar());
            bool onUp = entryCount() > 0 && underBar() < folderList.upEntry;
            if (!key.extended && key.code == ' ' && file >= 0) {
                toggleMark(file);
                drawFileList();
                if (markedCount == MaxMarks) return 1;
            } else if (!key.extended && key.code == 13 && file >= 0) {
                if (markedCount == 0) markedFiles[markedCount++] = file;
                return 1;
            } else if (!key.extended && key.code == 13 && folder >= 0) {
                folderChanged = enterFolder(folder);
            } else if (!key.extended && (key.code == KeyBackspace || (key.code == 13 && onUp))) {
                if (folderPath.depth > 0) left = folderPath.entered[folderPath.depth - 1];
                folderChanged = leaveFolder();
                if (!folderChanged) left = nullptr;
            } else if (!key.extended && key.code == 27) {
                openMenuBar();
            } else if (key.extended && key.code == ScanUp) {
                if (cursorRow == 0) {
                    if (topIndex > 0) {
                        --topIndex;
                        drawFileList();
                    }
                } else {
                    moveBar(-1);
                }
            } else if (key.extended && key.code == ScanDown) {
                if (cursorRow == listRows() - 1) {
                    if (underBar() < last) {
                        ++topIndex;
                        drawFileList();
                    }
                } else if (underBar() < last) {
                    moveBar(1);
                }
            } else if (key.extended && key.code == ScanHome) {
                placeBar(0);
            } else if (key.extended && key.code == ScanEnd) {
                placeBar(last);
            } else if (key.extended && key.code == ScanPageUp) {
                placeBar(underBar() - listRows());
            } else if (key.extended && key.code == ScanPageDown) {
                placeBar(underBar() + listRows());
            } else if (!key.extended && std::isalnum(key.code)) {
                int k = nextStartingWith(char(key.code));
                if (k >= 0) placeBar(k);
            } else if (key.extended && key.code == ScanF1 && file >= 0) {
                showSauceInfo(fileList[file]);
            } else if (key.extended && key.code == ScanF1 && folder >= 0) {
                showFolderInfo(folder);
            }
            if (quitRequested == 1) return 0;
            if (restartRequested == 1) {
                cursorRow = 0;
                topIndex = 0;
                restartRequested = 0;
                break;
            }
            if (folderChanged) break;
        }
    }
}

void viewMarkedFiles() {
    for (;;) {
        if (browse() == 0) return;
        for (int i = 0; i < markedCount; ++i) {
            const char* name = fileList[markedFiles[i]];
            if (endsWith(name, "GIF"))
                viewGif(name);
            else if (!endsWith(name, "RIP"))
                viewTextFile(name);
        }
        loadMenuSetFont();
        hideCursor();
    }
}
