#include "art/sauce.h"

#include <cstring>
#include <vector>

namespace art {

namespace {

uint16_t word(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

constexpr uint8_t IceFlag = 0x01;
constexpr int LetterSpacingShift = 1;
constexpr int AspectShift = 3;

// A text field up to its first NUL, without the spaces around it (editors pad with either, and
// some put a space before a name).
std::string trimmed(const char* text, size_t n) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t end = 0;
    while (end < n && p[end] != 0) ++end;
    size_t start = 0;
    while (start < end && p[start] == ' ') ++start;
    while (end > start && p[end - 1] == ' ') --end;
    return std::string(text + start, end - start);
}

}  // namespace

bool Sauce::hasDrawingHints() const {
    if (!present) return false;
    if (dataType == uint8_t(SauceDataType::BinaryText)) return true;
    return dataType == uint8_t(SauceDataType::Character) &&
           fileType <= uint8_t(SauceCharacterType::AnsiMation);
}

bool Sauce::iceColours() const {
    const bool xbin = present && dataType == uint8_t(SauceDataType::XBin);
    return (hasDrawingHints() || xbin) && (flags & IceFlag) != 0;
}

LetterSpacing Sauce::letterSpacing() const {
    if (!hasDrawingHints()) return LetterSpacing::Unset;
    switch ((flags >> LetterSpacingShift) & 3) {
        case 1:
            return LetterSpacing::EightDots;
        case 2:
            return LetterSpacing::NineDots;
        default:
            return LetterSpacing::Unset;
    }
}

AspectHint Sauce::aspect() const {
    if (!hasDrawingHints()) return AspectHint::Unset;
    switch ((flags >> AspectShift) & 3) {
        case 1:
            return AspectHint::Stretch;
        case 2:
            return AspectHint::Square;
        default:
            return AspectHint::Unset;
    }
}

int32_t Sauce::width() const {
    if (!present || dataType != uint8_t(SauceDataType::Character) ||
        fileType > uint8_t(SauceCharacterType::AnsiMation))
        return 0;
    return tInfo1;
}

SauceFields parseSauceFields(const uint8_t* r) {
    SauceFields f;
    const auto text = [&r](char* out, size_t n) {
        std::memcpy(out, r, n);
        r += n;
    };
    text(f.id, sizeof f.id);
    text(f.version, sizeof f.version);
    text(f.title, sizeof f.title);
    text(f.author, sizeof f.author);
    text(f.group, sizeof f.group);
    text(f.date, sizeof f.date);
    f.fileSize = uint32_t(word(r) | word(r + 2) << 16);
    f.dataType = r[4];
    f.fileType = r[5];
    f.tInfo1 = word(r + 6);
    f.tInfo2 = word(r + 8);
    f.tInfo3 = word(r + 10);
    f.tInfo4 = word(r + 12);
    f.comments = r[14];
    f.flags = r[15];
    r += 16;
    text(f.tInfoS, sizeof f.tInfoS);
    return f;
}

bool hasSauceId(const SauceFields& fields) {
    return std::memcmp(fields.id, "SAUCE", 5) == 0;
}

Sauce readSauce(ByteInput& file) {
    Sauce s;
    const uint64_t size = file.size();
    s.artBytes = size_t(size);
    if (size < SauceRecordBytes) return s;
    const uint64_t recordAt = size - SauceRecordBytes;
    uint8_t r[SauceRecordBytes];
    if (file.read(recordAt, r, SauceRecordBytes) != SauceRecordBytes) return s;
    const SauceFields f = parseSauceFields(r);
    if (!hasSauceId(f)) return s;
    s.present = true;
    s.artBytes = size_t(recordAt);
    s.version = std::string(f.version, sizeof f.version);
    s.title = trimmed(f.title, sizeof f.title);
    s.author = trimmed(f.author, sizeof f.author);
    s.group = trimmed(f.group, sizeof f.group);
    s.date = trimmed(f.date, sizeof f.date);
    s.fileSize = f.fileSize;
    s.dataType = f.dataType;
    s.fileType = f.fileType;
    s.tInfo1 = f.tInfo1;
    s.tInfo2 = f.tInfo2;
    s.tInfo3 = f.tInfo3;
    s.tInfo4 = f.tInfo4;
    s.comments = f.comments;
    s.flags = f.flags;
    s.fontName = trimmed(f.tInfoS, sizeof f.tInfoS);
    // The comment block is "COMNT" and 64 bytes a line, right before the record.
    const uint64_t block = 5 + SauceCommentLineBytes * s.comments;
    std::vector<char> comments(block);
    if (s.comments > 0 && block <= recordAt &&
        file.read(recordAt - block, reinterpret_cast<uint8_t*>(comments.data()), block) == block &&
        std::memcmp(comments.data(), "COMNT", 5) == 0) {
        s.artBytes = size_t(recordAt - block);
        for (size_t line = 0; line < s.comments; ++line)
            s.commentLines.push_back(
                trimmed(comments.data() + 5 + line * SauceCommentLineBytes, SauceCommentLineBytes));
    }
    return s;
}

Sauce readSauce(std::span<const uint8_t> file) {
    SpanInput input(file);
    return readSauce(input);
}

}  // namespace art
