#include "support.h"

#include "pc/host/cp437.h"
#include "pc/memory.h"
#include "sauce_writer.h"

std::string sauceRecord(const SauceFields& f) {
    packart::SauceFields fields;
    fields.title = f.title;
    fields.author = f.author;
    fields.group = f.group;
    fields.date = f.date;
    fields.dataType = f.dataType;
    fields.fileType = f.fileType;
    fields.tInfo1 = 80;
    fields.tInfo2 = 25;
    fields.tFlags = f.tFlags;
    const std::vector<uint8_t> record = packart::makeSauceRecord(fields, f.fileSize);
    std::string r(record.begin(), record.end());
    // The pack writer always writes "SAUCE00"; a test may ask for another identification.
    std::string id = f.id.substr(0, 5), version = f.version.substr(0, 2);
    id.resize(5, ' ');
    version.resize(2, ' ');
    return id + version + r.substr(7);
}

std::string textRow(int row) {
    std::string s(80, ' ');
    for (int c = 0; c < 80; ++c) s[size_t(c)] = char(charAt(c, row));
    return s;
}

uint8_t charAt(int column, int row) {
    return pc::farPtr(0xB800, uint16_t(row * 160 + column * 2))[0];
}

uint8_t attrAt(int column, int row) {
    return pc::farPtr(0xB800, uint16_t(row * 160 + column * 2))[1];
}

std::vector<uint8_t> textMemory() {
    const uint8_t* p = pc::farPtr(0xB800, 0);
    return std::vector<uint8_t>(p, p + 0x8000);
}

std::string cp437ToUtf8(uint8_t c) {
    std::string out;
    pc::appendCp437(out, c);
    return out;
}

std::string imageText(const uint8_t* image, int row, int column, int count) {
    std::string out;
    for (int c = column; c < column + count && c < 80; ++c)
        out += cp437ToUtf8(image[(row * 80 + c) * 2]);
    return out;
}

std::string imageRowText(const uint8_t* image, int row) {
    return imageText(image, row, 0, 80);
}

RunResult runOmbrel(const fs::path& startDir, const fs::path& home, const fs::path& snapDir,
                    const std::string& keys, const std::vector<std::string>& args,
                    const std::vector<std::string>& layerOptions) {
    std::vector<std::string> argv = {OMBREL_BINARY,
                                     "--display=none",
                                     "--speed=max",
                                     "--keys=" + keys,
                                     "--snap-dir=" + snapDir.string(),
                                     "--home=" + home.string()};
    argv.insert(argv.end(), layerOptions.begin(), layerOptions.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runProgram(argv, startDir);
}
