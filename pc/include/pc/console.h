// The text console and run-time library of the small console programs (the intro and the dot
// demo), in the manner of a DOS compiler's CRT unit: text at the cursor in a current attribute,
// a millisecond delay, keyboard test and read, a heap, text files of decimal numbers and the
// run-time error report.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::con {

// Sets the console up as a program start does: when the video mode is not 00h-03h or 07h, mode
// 03h is set first; the current attribute becomes the one under the cursor without its blink bit.
void start();

uint8_t attribute();
void setAttribute(uint8_t attr);

// Writes text at the cursor in the current attribute, scrolling at the bottom. Character 7
// sounds the bell and shows nothing; 13 and 10 move the cursor. Checks for Ctrl-Break.
void write(std::string_view text);
void writeUnsigned(uint32_t n);
void writeLine(std::string_view text = {});
// Clears the 80x25 screen in the current attribute and puts the cursor home.
void clearScreen();

void delay(uint32_t ms);

// KeyPressed and ReadKey: an extended key reads as 0 and then its scan code. Both check for
// Ctrl-Break.
bool keyPressed();
uint8_t readKey();

// The heap, made of DOS memory blocks. The free size is what DOS has left for the program
// (--free-memory, cut to whole 16-byte paragraphs), and one block of that size fits. Each block
// takes its size rounded up to a paragraph, plus a paragraph for its control block unless it
// fills a free space exactly. A block that does not fit ends the program with run-time error
// 203, and freeing something that is not a block with 204, as the runtime's GetMem and FreeMem
// do.
void* heapAlloc(uint32_t bytes);
void heapFree(void* block);
int32_t heapFreeBytes();

// Ends the program with "Runtime error N" and exit code N.
[[noreturn]] void runtimeError(int code, std::string_view where = {});

// A text file read as numbers, like Pascal's Read and ReadLn on a Text file.
class TextFile {
  public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Gives the DOS error code (2 when the file is missing), 0 on success.
    int open(const char* dosName);
    // Reads the next decimal integer, skipping blanks, tabs and line ends. At the end of the
    // file (or at Ctrl-Z) it gives 0. A token that is not a valid 16-bit or 32-bit number sets
    // error() to 106 and gives 0.
    int32_t readInt();
    // The same for a 16-bit variable: a number outside -32768..32767 is error 106.
    int16_t readInt16();
    // Skips the rest of the current line (ended by CR LF, LF or CR).
    void readLn();
    // The I/O error of the last operation (0, or 106 for a bad number).
    int error() const { return error_; }
    void close();

  private:
    int peek();
    int next();
    uint16_t handle_ = 0;
    bool open_ = false;
    int error_ = 0;
    uint8_t buffer_[512] = {};
    uint32_t pos_ = 0;
    uint32_t len_ = 0;
    bool atEnd_ = false;
};

}  // namespace pc::con
