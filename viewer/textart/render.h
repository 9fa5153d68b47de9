// The text view's drawing of the file it has open (textart/open_art.h): ANSI through the shared
// interpreter and the other formats through their readers, into one of the view's three
// destinations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "art/ansi.h"

// Where the view draws.
enum class RenderTarget : uint8_t {
    Direct,    // onto the text screen, scrolling at its last row (the rows the BIOS set up)
    PageText,  // into the page buffer as character and attribute pairs, 409 rows of 160 bytes
    Overview,  // into the page buffer as two pixels a cell, 818 pixel rows of 80 bytes
};

constexpr uint32_t PageBufferBytes = 65440;
constexpr uint16_t PageBufferParagraphs = PageBufferBytes / 16;
constexpr int32_t PageRows = 409;
constexpr int32_t PageColumns = 80;

// Segment of the page buffer, the DOS block the text view allocates; 0 while there is none.
extern uint16_t pageBufferSegment;

// The interpreter's state (the shared interpreter's), set at the start of every file.
using AnsiState = art::AnsiState;

extern AnsiState ansiState;

// Draws the open file to its end, Ctrl-Z or Stop into `target`; the page-buffer targets write
// into the block at pageBufferSegment. Gives usedRows, the text rows of the page buffer that
// hold the file: for ANSI down to the cursor's last row or the lowest row drawn, whichever is
// lower; for the other formats the rows that hold a cell (meaningless for the direct target).
uint16_t renderArt(RenderTarget target);

// The rate the open file plays at by the Baud Rate setting, in bits per second; 0: it is drawn
// at once.
uint32_t playbackRate();

// Plays the open file onto the text screen at `bitsPerSecond`, paced on the screen's retrace:
// Left and Right step the rate, End draws the rest at once, Enter or Space held pause, Esc stops.
// Gives false when the user stopped it.
bool playArt(uint32_t bitsPerSecond);

// ANSI bytes in memory through the same destinations. The page-buffer targets write into
// `page` (PageBufferBytes long); the direct target writes onto the text screen and ignores
// `page`.
uint16_t renderAnsiBytes(const uint8_t* data, size_t size, RenderTarget target, uint8_t* page);
