// The ANSI interpreter: turns a text art file (code page 437 with ANSI escape sequences) into
// character cells on the text screen, or into the page buffer as cells or overview pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {
class FileStream;
}

// Where renderAnsi writes.
enum class RenderTarget : uint8_t {
    Direct,    // onto the text screen, scrolling at its last row (25 or 50 rows by viewMode)
    PageText,  // into the page buffer as character and attribute pairs, 409 rows of 160 bytes
    Overview,  // into the page buffer as two pixels a cell, 818 pixel rows of 80 bytes
};

constexpr uint32_t PageBufferBytes = 65440;
constexpr uint16_t PageBufferParagraphs = PageBufferBytes / 16;
constexpr int32_t PageRows = 409;
constexpr int32_t PageColumns = 80;

// ANSI colour n (black, red, green, yellow, blue, magenta, cyan, white) -> PC colour.
inline constexpr uint8_t AnsiColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Segment of the page buffer, the DOS block the text view allocates; 0 while there is none.
extern uint16_t pageBufferSegment;

// Where the interpreter is: reading text, after ESC, inside a control sequence.
enum class AnsiPhase : uint8_t { Text, Escape, Sequence };

constexpr int AnsiMaxParameters = 6;

// The interpreter's state, set at the start of every file.
struct AnsiState {
    AnsiPhase phase;
    int32_t row;
    int32_t column;
    uint8_t foreground;  // 0-7
    uint8_t background;  // 0-7
    bool bold;           // adds 8 to the foreground of drawn cells
    bool blink;          // adds 8 to the background of drawn cells
    int32_t savedRow;
    int32_t savedColumn;
    bool rendering;     // goes off for good at the end of the file, at Ctrl-Z, at Stop, at row 409
    bool afterCr;       // the last byte read as text was a CR: an LF then only returns to column 0
    int32_t drawnRows;  // one more than the lowest row a character was written to, 0 before any
    int16_t parameters[AnsiMaxParameters];
    uint16_t parameterIndex;  // count of ";" seen in the current sequence
};

extern AnsiState ansiState;

// Reads `file` to its end, Ctrl-Z or Stop and writes into `target`; the page-buffer targets
// write into the block at pageBufferSegment. Gives usedRows, the text rows of the page buffer
// that hold the file: down to the cursor's last row or the lowest row drawn, whichever is lower
// (meaningless for the direct target).
uint16_t renderAnsi(pc::FileStream& file, RenderTarget target);

// The same interpreter over bytes in memory. The page-buffer targets write into `page`
// (PageBufferBytes long); the direct target writes onto the text screen and ignores `page`.
uint16_t renderAnsiBytes(const uint8_t* data, size_t size, RenderTarget target, uint8_t* page);
