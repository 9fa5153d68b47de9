// What the readers of the formats share: a buffered cursor over a range of the input, the
// helpers of their messages, and the layouts and decoders of each family of formats.
#pragma once

#include <cstdint>
#include <string>

#include "art/formats.h"

namespace art::detail {

// Where a reader puts the cells it decodes, at the rows and columns of the art (from 0; columns
// go up to the layout's width).
class Cells {
  public:
    virtual ~Cells() = default;
    virtual void put(int32_t row, int32_t column, Cell cell) = 0;
    // A cell in colours of its own (TundraDraw); `cell.attr` holds the nearest standard ones.
    virtual void putTrue(int32_t row, int32_t column, Cell cell, TrueColours colours) = 0;
    // The screen cleared (PCBoard's @CLS@, Avatar's ^L).
    virtual void clear() = 0;
    // Cells from `column` to the end of the row become `blank` (Avatar's ^V^G).
    virtual void eraseLine(int32_t row, int32_t column, Cell blank) = 0;
    // Nothing more can be kept (a row limit, a full canvas, the user's stop): the reader ends.
    virtual bool full() = 0;
};

// Reads the cells of a file of a format besides ANSI into `sink`. The cells of a broken file
// are drawn as far as they go; the answer then says where the data broke off (empty for a file
// read to its end without fault).
std::string decodeCells(ByteInput& file, const FormatLayout& layout, Cells& sink);

// Bytes of a range of the input, one at a time, read a chunk at a time.
class InputCursor {
  public:
    InputCursor(ByteInput& input, uint64_t at, uint64_t end) : input_(input), at_(at), end_(end) {}

    // The next byte, or -1 at the end of the range (or where the input could not be read).
    int next() {
        if (pos_ == len_ && !refill()) return -1;
        return chunk_[pos_++];
    }
    // Where the next byte comes from.
    uint64_t offset() const { return at_ - (len_ - pos_); }
    bool atEnd() { return pos_ == len_ && !refill(); }

  private:
    bool refill();

    ByteInput& input_;
    uint64_t at_;  // where the next chunk starts
    uint64_t end_;
    uint8_t chunk_[4096];
    size_t pos_ = 0;
    size_t len_ = 0;
};

// Reads exactly n bytes at `at`; false when the file has fewer.
bool readExactly(ByteInput& input, uint64_t at, uint8_t* dst, size_t n);

std::string number(uint64_t n);
// "1 byte", "N bytes"
std::string bytes(uint64_t n);

// "the PART (N bytes at OFFSET) runs past the art's SIZE bytes". The layout's messages
// fit the viewer's message box: 76 characters with the format's name.
std::string pastTheEnd(const char* part, uint64_t bytes, uint64_t at, uint64_t size);

// A row of cells numbered from 1 in messages.
std::string rowOf(int32_t row, int32_t rows);

// The standard colours' attribute index of each 6-bit colour of a palette of 64 (ADF).
extern const uint8_t StandardPaletteIndex[16];

// The layouts and decoders of each family.
bool binLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error);
bool xbinLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error);
bool artworxLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error);
bool iceDrawLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error);
bool tundraLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error);
bool textLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error);

std::string decodePairs(ByteInput& file, const FormatLayout& layout, Cells& sink);
std::string decodeXBinRuns(ByteInput& file, const FormatLayout& layout, Cells& sink);
std::string decodeIceDraw(ByteInput& file, const FormatLayout& layout, Cells& sink);
std::string decodeTundra(ByteInput& file, const FormatLayout& layout, Cells& sink);
std::string decodePcBoard(ByteInput& file, const FormatLayout& layout, Cells& sink);
std::string decodeAvatar(ByteInput& file, const FormatLayout& layout, Cells& sink);

}  // namespace art::detail
