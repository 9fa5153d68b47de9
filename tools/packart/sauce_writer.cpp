#include "sauce_writer.h"

#include <cstring>
#include <stdexcept>

namespace packart {

namespace {

void putField(std::vector<uint8_t>& out, size_t offset, const std::string& text, size_t width) {
    if (text.size() > width) throw std::runtime_error("SAUCE field too long: " + text);
    for (size_t i = 0; i < width; ++i) out[offset + i] = i < text.size() ? uint8_t(text[i]) : ' ';
}

void putWord(std::vector<uint8_t>& out, size_t offset, uint16_t v) {
    out[offset] = uint8_t(v);
    out[offset + 1] = uint8_t(v >> 8);
}

}  // namespace

std::vector<uint8_t> makeSauceRecord(const SauceFields& f, uint32_t contentSize) {
    std::vector<uint8_t> r(128, 0);
    std::memcpy(r.data(), "SAUCE00", 7);
    putField(r, 7, f.title, 35);
    putField(r, 42, f.author, 20);
    putField(r, 62, f.group, 20);
    if (f.date.size() != 8) throw std::runtime_error("SAUCE date must be CCYYMMDD");
    putField(r, 82, f.date, 8);
    for (int i = 0; i < 4; ++i) r[size_t(90 + i)] = uint8_t(contentSize >> (8 * i));
    r[94] = f.dataType;
    r[95] = f.fileType;
    putWord(r, 96, f.tInfo1);
    putWord(r, 98, f.tInfo2);
    r[105] = f.tFlags;
    return r;
}

void appendSauce(std::vector<uint8_t>& file, const SauceFields& fields) {
    const auto size = uint32_t(file.size());
    file.push_back(0x1A);
    const auto record = makeSauceRecord(fields, size);
    file.insert(file.end(), record.begin(), record.end());
}

}  // namespace packart
