// A page buffer with guard bands on both sides, for checking that rendering stays inside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textart/render.h"

class GuardedPage {
  public:
    static constexpr size_t Guard = 4096;
    static constexpr uint8_t GuardByte = 0xA5;

    GuardedPage() : bytes_(Guard + PageBufferBytes + Guard, GuardByte) {
        std::fill(page(), page() + PageBufferBytes, uint8_t(0));
    }

    uint8_t* page() { return bytes_.data() + Guard; }
    const uint8_t* page() const { return bytes_.data() + Guard; }

    bool guardsIntact() const {
        for (size_t i = 0; i < Guard; ++i)
            if (bytes_[i] != GuardByte || bytes_[Guard + PageBufferBytes + i] != GuardByte)
                return false;
        return true;
    }

    uint16_t render(std::string_view art, RenderTarget target) {
        return renderAnsiBytes(reinterpret_cast<const uint8_t*>(art.data()), art.size(), target,
                               page());
    }

    // Text target: the character and attribute of a cell.
    uint8_t ch(int row, int column) const { return page()[row * 160 + column * 2]; }
    uint8_t attr(int row, int column) const { return page()[row * 160 + column * 2 + 1]; }
    // Overview target: the two pixels of a cell.
    uint8_t top(int row, int column) const { return page()[row * 160 + column]; }
    uint8_t bottom(int row, int column) const { return page()[row * 160 + 80 + column]; }

    // The characters of a text row, zeros shown as '.', for readable failures.
    std::string rowText(int row, int from = 0, int count = 80) const {
        std::string s;
        for (int c = from; c < from + count; ++c) {
            uint8_t v = ch(row, c);
            s += v == 0 ? '.' : char(v);
        }
        return s;
    }

  private:
    std::vector<uint8_t> bytes_;
};
