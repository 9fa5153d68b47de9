// The file browser: the viewer's main loop.
#include "shell/browser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/browser_flags.h"
#include "base/farbuf.h"
#include "base/settings.h"
#include "graphics/gif.h"
#include "pc/interrupts.h"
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
uint16_t masksChanged = 1;
uint16_t quitRequested = 0;
uint16_t restartRequested = 0;

namespace {

constexpr uint8_t ScanUp = 0x48, ScanDown = 0x50, ScanF1 = 0x3B, ScanHome = 0x47, ScanEnd = 0x4F,
                  ScanPageUp = 0x49, ScanPageDown = 0x51;
constexpr int NameCells = 12, TitleCells = 35, AuthorCells = 20;

uint8_t rowSave[160];

int listRows() {
    return std::max<int>(menuSet.listRows, 0);
}

int underBar() {
    return topIndex + cursorRow;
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
    if (rows == 0 || fileCount == 0) return;
    index = std::clamp(index, 0, fileCount - 1);
    if (index >= topIndex && index < topIndex + rows) {
        moveBar(index - underBar());
        return;
    }
    topIndex = uint16_t(std::clamp(index - cursorRow, 0, std::max(fileCount - rows, 0)));
    cursorRow = uint16_t(index - topIndex);
    drawFileList();
}

// The next file after the bar, going round the list, whose name starts with `letter`; -1 when
// none does.
int nextStartingWith(char letter) {
    char wanted = char(std::toupper(uint8_t(letter)));
    for (int step = 1; step <= fileCount; ++step) {
        int k = (underBar() + step) % fileCount;
        if (std::toupper(uint8_t(fileList[k][0])) == wanted) return k;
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

void readSauceColumns() {
    sauceCount = 0;
    for (int k = 0; k < fileCount && sauceCount < SauceSlots; ++k)
        if (readSauceSummary(fileList[k], sauceCount)) ++sauceCount;
}

// After a batch the directory may hold fewer files: keep the bar on one that exists.
void keepBarOnList() {
    while (underBar() >= fileCount && (topIndex > 0 || cursorRow > 0)) {
        if (topIndex > 0)
            --topIndex;
        else
            --cursorRow;
    }
    if (cursorRow >= listRows()) cursorRow = uint16_t(std::max(listRows() - 1, 0));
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

bool endsWith(const char* name, const char* tail) {
    size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && std::strcmp(name + n - t, tail) == 0;
}

}  // namespace

void scanFiles() {
    fileCount = 0;
    // The find record is the program's own; DOS's transfer area comes back afterwards.
    ProgramData& data = programData();
    pc::Regs r;
    r.ax = 0x2F00;
    pc::int86(0x21, r);
    pc::FarPtr oldDta{r.es, r.bx};
    pc::FarPtr dtaAt = farPointerTo(data.findRecord);
    r = pc::Regs{};
    r.ax = 0x1A00;
    r.ds = dtaAt.seg;
    r.dx = dtaAt.off;
    pc::int86(0x21, r);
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
    r = pc::Regs{};
    r.ax = 0x1A00;
    r.ds = oldDta.seg;
    r.dx = oldDta.off;
    pc::int86(0x21, r);
}

void drawFileList() {
    // The lines from the list's current top; after a batch the directory may hold fewer files,
    // and the names past the last one are those of an earlier scan.
    int n = std::clamp(fileCount - topIndex, 0, listRows());
    for (int i = 0; i < n; ++i) {
        int k = topIndex + i;
        int row = menuSet.firstListRow + i;
        const char* name = fileList[k];
        putAttrText(name, menuSet.nameColumn + 1, row, menuSet.listAttr);
        blanks(menuSet.nameColumn + 1 + int(std::strlen(name)), menuSet.nameColumn + NameCells,
               row);
        blanks(menuSet.titleColumn + 1, menuSet.titleColumn + TitleCells, row);
        blanks(menuSet.authorColumn + 1, menuSet.authorColumn + AuthorCells, row);
        for (int s = 0; s < sauceCount; ++s)
            if (std::strcmp(sauceSummaries.name[s], name) == 0) {
                putField(sauceSummaries.title[s], TitleCells, menuSet.titleColumn + 1, row);
                putField(sauceSummaries.author[s], AuthorCells, menuSet.authorColumn + 1, row);
            }
    }
    paintLine(menuSet.firstListRow + cursorRow, menuSet.barColour, false);
    for (int i = 0; i < markedCount; ++i) {
        int m = markedFiles[i];
        if (m >= topIndex && m < topIndex + n)
            paintLine(menuSet.firstListRow + m - topIndex, menuSet.markedColour, true);
    }
}

int browse() {
    for (;;) {
        showBrowserScreen();
        scanFiles();
        if (masksChanged == 1) readSauceColumns();
        masksChanged = 0;
        markedCount = 0;
        keepBarOnList();
        drawFileList();
        for (;;) {
            Key key = readKey();
            int last = fileCount - 1;
            if (!key.extended && key.code == ' ' && fileCount > 0) {
                toggleMark(underBar());
                drawFileList();
                if (markedCount == MaxMarks) return 1;
            } else if (!key.extended && key.code == 13 && fileCount > 0) {
                if (markedCount == 0) markedFiles[markedCount++] = underBar();
                return 1;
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
            } else if (key.extended && key.code == ScanF1 && fileCount > 0) {
                showSauceInfo(fileList[underBar()]);
            }
            if (quitRequested == 1) return 0;
            if (restartRequested == 1) {
                cursorRow = 0;
                topIndex = 0;
                restartRequested = 0;
                break;
            }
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
