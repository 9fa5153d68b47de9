// An art file read through DOS at any offset (INT 21h 3Dh, 42h, 3Fh, 3Eh), a chunk at a time
// into the program's data segment: the input the shared readers of the formats and the SAUCE
// record take in the viewer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "art/input.h"

class DosInput final : public art::ByteInput {
  public:
    DosInput() = default;
    // Its owner closes it: a handle left open vanishes with the machine, and a destructor
    // that called DOS could run after the machine is gone.
    ~DosInput() override = default;
    DosInput(const DosInput&) = delete;
    DosInput& operator=(const DosInput&) = delete;

    // Opens `name` for reading; false when DOS cannot.
    bool open(const char* name);
    void close();

    uint64_t size() const override { return size_; }
    size_t read(uint64_t at, uint8_t* dst, size_t n) override;

  private:
    uint16_t handle_ = 0;
    uint32_t size_ = 0;
};
