// Writes SAUCE records: the 128 bytes of metadata that art files carry at their very end,
// behind an end-of-file mark (1Ah).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packart {

struct SauceFields {
    std::string title;   // up to 35 characters
    std::string author;  // up to 20
    std::string group;   // up to 20
    std::string date;    // CCYYMMDD
    uint8_t dataType = 1;
    uint8_t fileType = 1;
    uint16_t tInfo1 = 0;
    uint16_t tInfo2 = 0;
    uint8_t tFlags = 0;
};

// Bit 0 of TFlags: bright backgrounds instead of blinking (iCE colours).
constexpr uint8_t SauceIceColours = 0x01;

// The 128-byte record for content of `contentSize` bytes; text fields padded with blanks.
std::vector<uint8_t> makeSauceRecord(const SauceFields& fields, uint32_t contentSize);

// Appends the end-of-file mark and the record to a file's bytes.
void appendSauce(std::vector<uint8_t>& file, const SauceFields& fields);

}  // namespace packart
