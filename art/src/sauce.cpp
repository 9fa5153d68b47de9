#include "art/sauce.h"

#include <cstring>

namespace art {

namespace {

// Field offsets in the record.
constexpr size_t TitleAt = 7;
constexpr size_t TitleBytes = 35;
constexpr size_t DataTypeAt = 94;
constexpr size_t FileTypeAt = 95;
constexpr size_t TInfo1At = 96;
constexpr size_t CommentsAt = 104;
constexpr size_t FlagsAt = 105;
constexpr size_t FontNameAt = 106;
constexpr size_t FontNameBytes = 22;

constexpr uint8_t IceFlag = 0x01;
constexpr int LetterSpacingShift = 1;
constexpr int AspectShift = 3;

uint16_t word(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

std::string trimmed(const uint8_t* p, size_t n) {
    size_t end = 0;
    for (size_t i = 0; i < n && p[i] != 0; ++i) end = i + 1;
    while (end > 0 && p[end - 1] == ' ') --end;
    return std::string(reinterpret_cast<const char*>(p), end);
}

}  // namespace

bool Sauce::hasDrawingHints() const {
    if (!present) return false;
    if (dataType == uint8_t(SauceDataType::BinaryText)) return true;
    return dataType == uint8_t(SauceDataType::Character) &&
           fileType <= uint8_t(SauceCharacterType::AnsiMation);
}

bool Sauce::iceColours() const {
    return hasDrawingHints() && (flags & IceFlag) != 0;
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

Sauce readSauce(std::span<const uint8_t> file) {
    Sauce s;
    s.artBytes = file.size();
    if (file.size() < SauceRecordBytes) return s;
    const size_t recordAt = file.size() - SauceRecordBytes;
    const uint8_t* r = file.data() + recordAt;
    if (std::memcmp(r, "SAUCE", 5) != 0) return s;
    s.present = true;
    s.artBytes = recordAt;
    s.title = trimmed(r + TitleAt, TitleBytes);
    s.dataType = r[DataTypeAt];
    s.fileType = r[FileTypeAt];
    s.tInfo1 = word(r + TInfo1At);
    s.tInfo2 = word(r + TInfo1At + 2);
    s.tInfo3 = word(r + TInfo1At + 4);
    s.tInfo4 = word(r + TInfo1At + 6);
    s.comments = r[CommentsAt];
    s.flags = r[FlagsAt];
    s.fontName = trimmed(r + FontNameAt, FontNameBytes);
    // The comment block is "COMNT" and 64 bytes a line, right before the record.
    const size_t block = 5 + SauceCommentLineBytes * s.comments;
    if (s.comments > 0 && block <= recordAt &&
        std::memcmp(file.data() + recordAt - block, "COMNT", 5) == 0)
        s.artBytes = recordAt - block;
    return s;
}

}  // namespace art
