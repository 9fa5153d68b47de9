// The SAUCE record at the end of an art file, read from the file's bytes: where the art ends
// and how its artist meant it to be drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "art/input.h"

namespace art {

constexpr size_t SauceRecordBytes = 128;
constexpr size_t SauceCommentLineBytes = 64;

enum class SauceDataType : uint8_t {
    None = 0,
    Character = 1,
    Bitmap = 2,
    Vector = 3,
    Audio = 4,
    BinaryText = 5,
    XBin = 6,
    Archive = 7,
    Executable = 8
};

// File types of the Character data type.
enum class SauceCharacterType : uint8_t {
    Ascii = 0,
    Ansi = 1,
    AnsiMation = 2,
    Rip = 3,
    PcBoard = 4,
    Avatar = 5,
    Html = 6,
    Source = 7,
    TundraDraw = 8
};

enum class LetterSpacing : uint8_t { Unset, EightDots, NineDots };
enum class AspectHint : uint8_t { Unset, Stretch, Square };

// The fields of a record as stored: text fields as their bytes (editors end them with NULs or
// spaces), numbers little-endian.
struct SauceFields {
    char id[5];
    char version[2];
    char title[35];
    char author[20];
    char group[20];
    char date[8];  // CCYYMMDD
    uint32_t fileSize;
    uint8_t dataType;
    uint8_t fileType;
    uint16_t tInfo1;
    uint16_t tInfo2;
    uint16_t tInfo3;
    uint16_t tInfo4;
    uint8_t comments;
    uint8_t flags;
    char tInfoS[22];
};

// The fields of the 128 bytes of a record, whatever they hold.
SauceFields parseSauceFields(const uint8_t* record);

// Whether the fields start with the record's ID, "SAUCE".
bool hasSauceId(const SauceFields& fields);

struct Sauce {
    bool present = false;
    // The art's own bytes: the file up to the comment block or the record (the whole file
    // without a record).
    size_t artBytes = 0;
    uint8_t dataType = 0;
    uint8_t fileType = 0;
    uint16_t tInfo1 = 0;
    uint16_t tInfo2 = 0;
    uint16_t tInfo3 = 0;
    uint16_t tInfo4 = 0;
    uint8_t comments = 0;  // comment lines the record announces
    uint8_t flags = 0;
    std::string fontName;  // TInfoS without its trailing NULs and spaces
    // The text fields without the NULs and spaces around them.
    std::string title;
    std::string author;
    std::string group;
    std::string date;       // CCYYMMDD as stored
    uint32_t fileSize = 0;  // as the record says, which is not trusted
    std::string version;
    std::vector<std::string> commentLines;  // the comment block's lines, when its mark is there

    // The flags and font name mean something for character art and binary text only.
    bool hasDrawingHints() const;
    bool iceColours() const;  // bright backgrounds instead of blinking (XBin's record too)
    LetterSpacing letterSpacing() const;
    AspectHint aspect() const;
    // The width the record gives (TInfo1 of ASCII, ANSi and ANSiMation art), 0 for none.
    int32_t width() const;
};

// Finds the record from the end of the file (its own file size field is not trusted) and the
// comment block before it, when its "COMNT" mark is there.
Sauce readSauce(ByteInput& file);
Sauce readSauce(std::span<const uint8_t> file);

}  // namespace art
