// Text screen primitives: cells, coloured texts, frames, windows, message boxes, paints, the
// cursor, the retrace wait and the page slides. Rows 25 to 49 address the page below page 0.
#pragma once

#include <cstdint>

#include "base/attr.h"

void putCell(uint8_t ch, int column, int row, uint8_t foreground, uint8_t background);
void putText(const char* text, int column, int row, uint8_t foreground, uint8_t background);
// The same with the colours of one attribute byte.
void putAttrCell(uint8_t ch, int column, int row, Attr attr);
void putAttrText(const char* text, int column, int row, Attr attr);
int visibleLength(const char* text);
void clearScreen(Attr attr);
void setCursor(int column, int row);
void hideCursor();
void showCursor();
void waitKey();
// A key read through DOS: an extended key comes as 0 and then its scan code.
struct Key {
    bool extended;
    uint8_t code;  // the character, or the scan code of an extended key
};
Key readKey();
// Right and bottom exclusive; `area` holds two bytes a cell.
void saveRect(uint8_t* area, int left, int top, int right, int bottom);
void restoreRect(const uint8_t* area, int left, int top, int right, int bottom);
void copyScreenImage(const uint8_t* image, uint16_t byteOffset);
// Inclusive coordinates.
void drawFrame(int left, int top, int right, int bottom);
int openWindow(int left, int top, int right, int bottom);
void closeWindow(int window);
void messageBox(const char* text);
void paintBackground(int left, int top, int right, int bottom, uint8_t colour);
void paintForeground(int left, int top, int right, int bottom, uint8_t colour);
void waitRetrace();
// The vertical retraces waitRetrace has seen: the frames of the screen's clock.
extern volatile uint32_t retracesSeen;
void slideDown();
void slideUp();
