// The SAUCE record: the browser's title and author summaries and the information screen.
#include "sauce/sauce_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "art/sauce.h"
#include "base/farbuf.h"
#include "base/menu_set.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "textui/screen.h"

SauceSummaries sauceSummaries;

const char SauceTypeNames[6][22][16] = {
    {"None"},
    {"ASCII", "ANSI", "ANSImation", "RIP", "PCBoard", "AVATAR"},
    {"GIF", "PCX", "LBM", "TGA", "FLI", "FLC", "BMP", "GL", "DL", "WPG", "SBM", "JPG", "MPG",
     "AVI"},
    {"DXF", "Acad DWG", "DrawPerfect", "SVI"},
    {"MOD",      "669",
     "STM",      "S3M",
     "MTM",      "FAR",
     "ULT",      "AMF",
     "DMF",      "OKT",
     "ROL",      "CMF",
     "MIDI",     "SADT",
     "VOC",      "WAV",
     "Sample 8", "Sample8 Stereo",
     "Sample16", "Sample16 Stereo",
     "Patch8",   "Patch16"},
    {"Binary"},
};

namespace {

constexpr uint32_t RecordBytes = art::SauceRecordBytes;

// Reads up to `count` bytes of the last 128 of a file into `out`; gives the count read, or -1
// when the file cannot be opened. A file shorter than 128 bytes has no record, so nothing is
// read from it.
int readRecordBytes(const char* name, void* out, uint16_t count) {
    ProgramData& data = programData();
    size_t nameLength = std::strlen(name);
    if (nameLength >= sizeof data.pathName) return -1;  // longer than any DOS path
    std::memcpy(data.pathName, name, nameLength + 1);
    static_assert(sizeof data.sauceRecord == RecordBytes);
    count = std::min<uint16_t>(count, RecordBytes);

    pc::FarPtr nameAt = farPointerTo(data.pathName);
    pc::Regs r;
    r.ax = 0x3D00;
    r.ds = nameAt.seg;
    r.dx = nameAt.off;
    pc::int86(0x21, r);
    if (r.carry()) return -1;
    uint16_t handle = r.ax;

    int got = 0;
    r = pc::Regs{};
    r.ax = 0x4202;
    r.bx = handle;
    pc::int86(0x21, r);
    uint32_t size = uint32_t(r.dx) << 16 | r.ax;
    if (!r.carry() && size >= RecordBytes) {
        r = pc::Regs{};
        r.ax = 0x4202;
        r.bx = handle;
        r.cx = 0xFFFF;
        r.dx = uint16_t(-int(RecordBytes));
        pc::int86(0x21, r);
        if (!r.carry()) {
            r = pc::Regs{};
            r.ax = 0x3F00;
            r.bx = handle;
            pc::FarPtr recordAt = farPointerTo(data.sauceRecord);
            r.cx = count;
            r.ds = recordAt.seg;
            r.dx = recordAt.off;
            pc::int86(0x21, r);
            if (!r.carry()) got = r.ax > count ? count : r.ax;
        }
    }
    std::memcpy(out, data.sauceRecord, size_t(got));

    r = pc::Regs{};
    r.ax = 0x3E00;
    r.bx = handle;
    pc::int86(0x21, r);
    return got;
}

// A text field as a string: it ends at a NUL inside the field or after its last byte.
template <size_t N>
void fieldText(char (&out)[N + 1], const char (&field)[N]) {
    std::memset(out, 0, N + 1);
    std::memcpy(out, field, N);
}

// The information screen shows a record whose ID starts "SAUC", whatever its fifth letter: it
// shows what a damaged record still says. The summaries, like the drawing, want the whole ID.
bool screenShows(const art::SauceFields& record) {
    return std::memcmp(record.id, "SAUC", 4) == 0;
}

}  // namespace

bool readSauceSummary(const char* name, int slot) {
    if (slot < 0 || slot >= SauceSlots) return false;
    uint8_t bytes[RecordBytes] = {};
    constexpr uint16_t SummaryBytes = 62;  // ID through Author
    if (readRecordBytes(name, bytes, SummaryBytes) < SummaryBytes) return false;
    const art::SauceFields record = art::parseSauceFields(bytes);
    if (!art::hasSauceId(record)) return false;
    std::memset(sauceSummaries.name[slot], 0, sizeof sauceSummaries.name[slot]);
    std::strncpy(sauceSummaries.name[slot], name, 12);
    fieldText(sauceSummaries.author[slot], record.author);
    fieldText(sauceSummaries.title[slot], record.title);
    return true;
}

const char* sauceTypeName(uint8_t dataType, uint8_t fileType) {
    if (dataType > 5 || fileType > 21) return "";
    return SauceTypeNames[dataType][fileType];
}

void drawSauceInfo(const char* name) {
    pc::farFillWords(pc::FarPtr{pc::TextSegment, 4000}, 0x0720, 2000);
    uint8_t bytes[RecordBytes] = {};
    const bool read = readRecordBytes(name, bytes, RecordBytes) == int(RecordBytes);
    const art::SauceFields record = art::parseSauceFields(bytes);
    const bool present = read && screenShows(record);
    Attr normal = menuSet.normalAttr, high = menuSet.highlightAttr;
    if (present) {
        drawFrame(15, 29, 65, 39);
        char line[40];
        std::snprintf(line, sizeof line, "SAUCE Version %c%c", record.version[0],
                      record.version[1]);
        putAttrText(line, 255, 30, high);
        char title[36], author[21], group[21];
        fieldText(title, record.title);
        fieldText(author, record.author);
        fieldText(group, record.group);
        char shortName[13] = {};
        std::strncpy(shortName, name, 12);
        char size[12];
        std::snprintf(size, sizeof size, "%u", unsigned(record.fileSize));
        const char* d = record.date;
        char date[9] = {d[4], d[5], '/', d[6], d[7], '/', d[2], d[3], 0};
        static const char* const labels[8] = {"Title",     "Author",    "Group", "File Name",
                                              "File Type", "File Size", "Date",  "ICE Color"};
        const char* values[8] = {title,
                                 author,
                                 group,
                                 shortName,
                                 sauceTypeName(record.dataType, record.fileType),
                                 size,
                                 date,
                                 (record.flags & 1) != 0 ? "Active" : "Not Active"};
        for (int i = 0; i < 8; ++i) {
            putAttrText(labels[i], 17, 31 + i, normal);
            putAttrText(values[i], 29, 31 + i, high);
        }
    } else {
        drawFrame(24, 35, 56, 37);
        putAttrText("No SAUCE information for file", 255, 36, high);
    }
}

void showSauceInfo(const char* name) {
    drawSauceInfo(name);
    slideDown();
    waitKey();
    slideUp();
}
