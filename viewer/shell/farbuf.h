// A short-lived DOS memory block for the buffers that BIOS and DOS calls take by far pointer
// (fonts, VESA information blocks, the find record, path names). The viewer's own records are
// host variables; their bytes pass through one of these around each call and the block is
// freed at once, so DOS memory stays free for the text view's page buffer.
#pragma once

#include <cstdint>

#include "pc/types.h"

class FarBuffer {
  public:
    explicit FarBuffer(uint32_t bytes);
    ~FarBuffer();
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
