// DOS memory blocks. The viewer asks DOS for memory in two ways, both through the two calls
// below: the text view's page buffer, and a short-lived FarBuffer for the buffers that BIOS
// and DOS calls take by far pointer (fonts, VESA information blocks, the find record, path
// names). The viewer's own records are host variables; their bytes pass through a FarBuffer
// around each call and the block is freed at once, so DOS memory stays free for the page
// buffer.
#pragma once

#include <cstdint>

#include "pc/types.h"

// A block of `paragraphs` 16-byte units (INT 21h function 48h); its segment, or 0 when DOS
// had none that large.
uint16_t allocateDosBlock(uint16_t paragraphs);
// Gives a block back (INT 21h function 49h); segment 0 stands for no block and is ignored.
void freeDosBlock(uint16_t segment);

class FarBuffer {
  public:
    explicit FarBuffer(uint32_t bytes);
    ~FarBuffer() { freeDosBlock(segment_); }
    FarBuffer(const FarBuffer&) = delete;
    FarBuffer& operator=(const FarBuffer&) = delete;

    // False when DOS had no block of that size.
    bool ok() const { return segment_ != 0; }
    pc::FarPtr at(uint16_t offset = 0) const { return pc::FarPtr{segment_, offset}; }
    uint8_t* data() const;
    uint32_t size() const { return bytes_; }

  private:
    uint16_t segment_ = 0;
    uint32_t bytes_ = 0;
};
