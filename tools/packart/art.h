// The pack's art: every piece is drawn here from code and data a person can read and change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packart {

struct ArtFile {
    std::string name;            // DOS 8.3 name, upper case
    std::vector<uint8_t> bytes;  // the file as shipped, SAUCE record included
};

std::vector<ArtFile> textArt();
std::vector<ArtFile> pictureArt();

// A small repeatable random source, so that the pack is the same on every build.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
    double unit() { return (next() & 0xFFFFFF) / double(0x1000000); }

  private:
    uint32_t state_;
};

// Smooth value noise in [0, 1).
double noise2(double x, double y, uint32_t seed);

}  // namespace packart
