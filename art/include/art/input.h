// Where the readers of art files take their bytes from: the whole file in memory (the exporter)
// or a DOS file read piece by piece (the viewer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace art {

// A file's bytes by offset.
class ByteInput {
  public:
    virtual ~ByteInput() = default;
    virtual uint64_t size() const = 0;
    // Up to n bytes from `at` into dst; gives the count read, fewer only at the end of the file
    // or after a read error.
    virtual size_t read(uint64_t at, uint8_t* dst, size_t n) = 0;
    // All of the file's bytes where they are in memory, else empty.
    virtual std::span<const uint8_t> inMemory() const { return {}; }
};

// A file whose bytes are in memory.
class SpanInput final : public ByteInput {
  public:
    explicit SpanInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    size_t read(uint64_t at, uint8_t* dst, size_t n) override;
    std::span<const uint8_t> inMemory() const override { return bytes_; }

  private:
    std::span<const uint8_t> bytes_;
};

}  // namespace art
