// The text view: display mode, its own keyboard interrupt handler for held keys, the
// rendering, and the paced display and scrolling of the page buffer.
#include "textart/textview.h"

#include <algorithm>

#include "base/farbuf.h"
#include "base/settings.h"
#include "graphics/file_look.h"
#include "graphics/modes.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "textart/open_art.h"
#include "textart/render.h"
#include "textart/viewed_file.h"
#include "textui/screen.h"

volatile uint8_t keyState = 0;
volatile uint8_t pauseHeld = 0;
volatile uint8_t keyTaps = 0;
volatile int8_t rateSteps = 0;
uint16_t scrollOffset = 0;

namespace {

constexpr uint8_t KeyboardVector = 9;
constexpr uint16_t KeyboardData = 0x60;
constexpr uint16_t KeyboardControl = 0x61;
constexpr uint16_t InterruptCommand = 0x20;
constexpr uint8_t EndOfInterrupt = 0x20;
constexpr uint8_t BreakBit = 0x80;

// Make codes of the keys the view acts on.
constexpr uint8_t ScanEsc = 0x01;
constexpr uint8_t ScanEnter = 0x1C;
constexpr uint8_t ScanSpace = 0x39;
constexpr uint8_t ScanHome = 0x47;
constexpr uint8_t ScanUp = 0x48;
constexpr uint8_t ScanLeft = 0x4B;
constexpr uint8_t ScanRight = 0x4D;
constexpr uint8_t ScanPageUp = 0x49;
constexpr uint8_t ScanEnd = 0x4F;
constexpr uint8_t ScanDown = 0x50;
constexpr uint8_t ScanPageDown = 0x51;

pc::FarPtr savedKeyboardVector;

uint8_t keyBit(uint8_t scanCode) {
    switch (scanCode) {
        case ScanEsc:
        case ScanEnter:
        case ScanSpace:
            return KeyStop;
        case ScanDown:
            return KeyDown;
        case ScanUp:
            return KeyUp;
        case ScanPageDown:
            return KeyPageDown;
        case ScanPageUp:
            return KeyPageUp;
        case ScanHome:
            return KeyHome;
        case ScanEnd:
            return KeyEnd;
        default:
            return 0;
    }
}

void videoBios(uint16_t ax, uint16_t bx) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    pc::int86(0x10, r);
}

bool allocatePageBuffer() {
    pageBufferSegment = allocateDosBlock(PageBufferParagraphs);
    if (pageBufferSegment == 0) return false;
    pc::farFill(pc::FarPtr{pageBufferSegment, 0}, 0, PageBufferBytes);
    return true;
}

void freePageBuffer() {
    freeDosBlock(pageBufferSegment);
    pageBufferSegment = 0;
}

bool isOverview(ViewMode mode) {
    return mode == ViewMode::Vga320 || mode == ViewMode::Vesa;
}

// BL of the blink or bright selection: ICE Color's, or bright backgrounds where the file's SAUCE
// iCE flag or its format asks for them, as its artist drew it.
uint8_t blinkSelection() {
    return viewedFile.display.brightBackgrounds ? 0 : viewerSettings.blink;
}

void setDisplayMode() {
    const ViewerSettings& s = viewerSettings;
    switch (s.viewMode) {
        case ViewMode::Text50:
            setVgaMode(0x03);
            videoBios(0x1112, 0x00);  // ROM 8x8 font: 50 rows (43 on an EGA)
            videoBios(0x1003, blinkSelection());
            break;
        case ViewMode::Text25:
            videoBios(0x1003, blinkSelection());
            break;
        case ViewMode::Vga320:
            setVgaMode(0x13);
            break;
        case ViewMode::Vesa:
            // windowGranularity is whatever mode was queried last (the GIF viewer queries
            // others): bank with this mode's own.
            queryVesaMode(s.vesaModeNumber);
            setVesaMode(s.vesaModeNumber);
            break;
    }
}

// Copies the shown page (`pageHeight` rows of the text modes) to the display; gives false when
// nothing was copied.
bool showFrame(const uint8_t* page, uint32_t shownRows, uint32_t pageHeight) {
    const ViewerSettings& s = viewerSettings;
    const uint8_t* top = page + scrollOffset;
    switch (s.viewMode) {
        case ViewMode::Text25:
        case ViewMode::Text50: {
            waitRetrace();
            pc::farCopy(pc::FarPtr{pc::TextSegment, 0}, top, pageHeight * 160);
            return true;
        }
        case ViewMode::Vga320: {
            waitRetrace();
            uint32_t rows = std::min<uint32_t>(shownRows, 200);
            for (uint32_t i = 0; i < rows; ++i)
                pc::farCopy(pc::FarPtr{pc::GraphicsSegment, uint16_t(i * 320)}, top + i * 80, 80);
            return true;
        }
        case ViewMode::Vesa: {
            uint32_t rows = std::min<uint32_t>(shownRows, s.vesaHeight);
            for (uint32_t i = 0; i < rows; ++i)
                copyToVesaFrame(i * uint32_t(s.vesaWidth), top + i * 80, 80);
            return rows > 0;
        }
    }
    return false;
}

uint32_t moveByKeys(uint32_t offset, uint8_t keys, uint32_t step, uint32_t limit) {
    if ((keys & KeyUp) != 0 && offset >= step) offset -= step;
    if ((keys & KeyDown) != 0) {
        offset += step;
        if (offset > limit) offset -= step;
    }
    if ((keys & KeyPageUp) != 0) offset = offset >= 2 * step ? offset - 2 * step : 0;
    if ((keys & KeyPageDown) != 0) offset = std::min(offset + 2 * step, limit);
    if ((keys & KeyHome) != 0) offset = 0;
    if ((keys & KeyEnd) != 0) offset = limit;
    return offset;
}

}  // namespace

void viewKeyHandler() {
    uint8_t code = pc::inPort(KeyboardData);
    uint8_t key = uint8_t(code & ~BreakBit);
    uint8_t bit = keyBit(key);
    bool pauses = key == ScanEnter || key == ScanSpace;
    if ((code & BreakBit) != 0) {
        keyState = uint8_t(keyState & ~bit);
        if (pauses) pauseHeld = 0;
    } else {
        keyState = uint8_t(keyState | bit);
        keyTaps = uint8_t(keyTaps | bit);
        if (pauses) pauseHeld = 1;
        if (key == ScanEsc) keyTaps = uint8_t(keyTaps | EscTapped);
        if (key == ScanLeft && rateSteps > -100) rateSteps = int8_t(rateSteps - 1);
        if (key == ScanRight && rateSteps < 100) rateSteps = int8_t(rateSteps + 1);
    }
    uint8_t control = pc::inPort(KeyboardControl);
    pc::outPort(KeyboardControl, uint8_t(control | 0x80));
    pc::outPort(KeyboardControl, control);
    pc::outPort(InterruptCommand, EndOfInterrupt);
}

void showPageBuffer(uint16_t usedRows) {
    const ViewerSettings& s = viewerSettings;
    bool overview = isOverview(s.viewMode);
    uint32_t shownRows = overview ? 2u * usedRows : usedRows;
    // The text modes show the rows the BIOS set up: 43 for 80x50 on an EGA, or what a file's
    // own font gives.
    uint32_t pageHeight = overview ? 0 : textRowsShown();
    if (s.viewMode == ViewMode::Vga320) pageHeight = 200;
    if (s.viewMode == ViewMode::Vesa) pageHeight = s.vesaHeight;
    uint32_t step = overview ? 80 : 160;
    uint32_t limit = shownRows > pageHeight ? (shownRows - pageHeight) * step : 0;
    const uint8_t* page = pc::farPtr(pageBufferSegment, 0);
    scrollOffset = 0;
    for (;;) {
        if (!showFrame(page, shownRows, pageHeight)) pc::halt();
        // No call point lies between the read and the clear: no tap can come in between.
        uint8_t keys = uint8_t(keyState | keyTaps);
        keyTaps = 0;
        if (shownRows > pageHeight)
            scrollOffset = uint16_t(moveByKeys(scrollOffset, keys, step, limit));
        if ((keys & KeyStop) != 0) return;
    }
}

void viewTextFile(const char* name) {
    const ViewerSettings& s = viewerSettings;
    setVgaMode(0x03);
    pauseHeld = 0;
    // The overview always draws into the page buffer, whatever scrollback says.
    bool overview = isOverview(s.viewMode);
    bool buffered = s.scrollback != 0 || overview;
    if (buffered && !allocatePageBuffer()) {
        messageBox("Not enough memory!");
        return;
    }
    if (!openArt(name)) {
        freePageBuffer();
        messageBox(viewedFile.message);
        return;
    }
    // A piece that plays is drawn onto the text screen as it arrives, whatever the view mode and
    // Scrollback say.
    const uint32_t rate = playbackRate();
    if (rate != 0) {
        freePageBuffer();
        if (overview) videoBios(0x1003, blinkSelection());
    }
    if (rate == 0 || !overview) setDisplayMode();
    showFileLook();
    hideCursor();
    savedKeyboardVector = pc::getVector(KeyboardVector);
    pc::setVector(KeyboardVector, pc::handlerEntry(viewKeyHandler));
    keyState = 0;
    keyTaps = 0;
    clearScreen(0x07);

    RenderTarget target = !buffered  ? RenderTarget::Direct
                          : overview ? RenderTarget::Overview
                                     : RenderTarget::PageText;
    if (rate != 0) {
        // A stop while it plays ends the view; a piece played to its end waits for a key.
        if (playArt(rate))
            while ((keyState & KeyStop) == 0) pc::halt();
    } else if (target == RenderTarget::Direct) {
        renderArt(target);
        while ((keyState & KeyStop) == 0) pc::halt();
    } else {
        const uint16_t usedRows = renderArt(target);
        if (overview) setPalette256(paletteBuffer);
        showPageBuffer(usedRows);
    }

    pc::setVector(KeyboardVector, savedKeyboardVector);
    setVgaMode(0x03);
    videoBios(0x1104, 0x00);  // ROM 8x16 font: 25 rows
    freePageBuffer();
    closeArt();
}
