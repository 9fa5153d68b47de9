#include "art/sauce.h"

#include <cstring>
#include <vector>

namespace art {

namespace {

// Field offsets in the record.
constexpr size_t TitleAt = 7;
constexpr size_t TitleBytes = 35;
constexpr size_t AuthorAt = 42;
constexpr size_t AuthorBytes = 20;
constexpr size_t GroupAt = 62;
constexpr size_t GroupBytes = 20;
constexpr size_t DateAt = 82;
constexpr size_t DateBytes = 8;
constexpr size_t FileSizeAt = 90;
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

// A text field up to its first NUL, without the spaces around it (editors pad with either, and
// some put a space before a name).
std::string trimmed(const uint8_t* p, size_t n) {
    size_t end = 0;
    while (end < n && p[end] != 0) ++end;
    size_t start = 0;
    while (start < end && p[start] == ' ') ++start;
    while (end > start && p[end - 1] == ' ') --end;
    return std::string(reinterpret_cast<const char*>(p + start), end - start);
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

Sauce readSauce(ByteInput& file) {
    Sauce s;
    const uint64_t size = file.size();
    s.artBytes = size_t(size);
    if (size < SauceRecordBytes) return s;
    const uint64_t recordAt = size - SauceRecordBytes;
    uint8_t r[SauceRecordBytes];
    if (file.read(recordAt, r, SauceRecordBytes) != SauceRecordBytes) return s;
    if (std::memcmp(r, "SAUCE", 5) != 0) return s;
    s.present = true;
    s.artBytes = size_t(recordAt);
    s.version = std::string(reinterpret_cast<const char*>(r + 5), 2);
    s.title = trimmed(r + TitleAt, TitleBytes);
    s.author = trimmed(r + AuthorAt, AuthorBytes);
    s.group = trimmed(r + GroupAt, GroupBytes);
    s.date = trimmed(r + DateAt, DateBytes);
    s.fileSize = uint32_t(word(r + FileSizeAt) | word(r + FileSizeAt + 2) << 16);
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
    const uint64_t block = 5 + SauceCommentLineBytes * s.comments;
    std::vector<uint8_t> comments(block);
    if (s.comments > 0 && block <= recordAt &&
        file.read(recordAt - block, comments.data(), block) == block &&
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
