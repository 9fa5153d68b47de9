// Builds the three data blocks of the built-in menu set: the 8x16 font (the ROM font with the
// frame glyphs redrawn) and the 4000-byte title and browser screen images, from the readable
// sources in this folder. Writes them as one C++ source file.
//
// Usage: menuset_gen FRAME_GLYPHS TITLE_SCREEN BROWSER_SCREEN OUTPUT.cpp
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/host/cp437.h"
#include "pc/host/rom_fonts.h"

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool skippable(const std::string& line) {
    size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

// Decodes UTF-8 into code points.
std::vector<uint32_t> decode(const std::string& s, const std::string& file, int line) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        uint8_t b = uint8_t(s[i]);
        int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + size_t(extra) >= s.size()) fail(file, line, "bad UTF-8");
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = cp << 6 | (uint8_t(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

uint8_t toCp437(uint32_t cp, const std::string& file, int line) {
    for (int c = 1; c < 256; ++c)
        if (pc::Cp437ToUnicode[c] == cp) return uint8_t(c);
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", cp);
    fail(file, line, std::string("character ") + hex + " is not in code page 437");
}

// The font: the ROM glyphs, then the redrawn frame glyphs.
std::vector<uint8_t> buildFont(const std::string& path) {
    std::vector<uint8_t> font(pc::RomFont8x16, pc::RomFont8x16 + 4096);
    std::vector<std::string> lines = readLines(path);
    int glyphs = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (skippable(lines[i])) continue;
        unsigned code = 0;
        if (std::sscanf(lines[i].c_str(), "code %x", &code) != 1 || code > 255)
            fail(path, int(i + 1), "expected \"code XX name\"");
        for (int row = 0; row < 16; ++row) {
            size_t n = i + 1 + size_t(row);
            if (n >= lines.size() || lines[n].size() != 8)
                fail(path, int(n + 1), "expected a row of 8 dots");
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x) {
                char c = lines[n][size_t(x)];
                if (c != '#' && c != '.') fail(path, int(n + 1), "dots are '#' or '.'");
                if (c == '#') bits = uint8_t(bits | 0x80 >> x);
            }
            font[code * 16 + unsigned(row)] = bits;
        }
        i += 16;
        ++glyphs;
    }
    if (glyphs != 8) fail(path, int(lines.size()), "expected the eight frame glyphs");
    return font;
}

// A screen source: a colour legend, 25 text rows and 25 attribute rows, each row written
// between two '|' marks.
std::vector<uint8_t> buildScreen(const std::string& path) {
    std::vector<std::string> lines = readLines(path);
    std::map<uint32_t, uint8_t> legend;
    std::vector<std::vector<uint32_t>> text, attrs;
    std::string section;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        int number = int(i + 1);
        if (skippable(line)) continue;
        if (line == "colours:" || line == "text:" || line == "attributes:") {
            section = line;
            continue;
        }
        if (section == "colours:") {
            std::istringstream fields(line);
            std::string key, value;
            fields >> key >> value;
            std::vector<uint32_t> k = decode(key, path, number);
            if (k.size() != 1 || value.size() != 2) fail(path, number, "expected \"KEY HH\"");
            legend[k[0]] = uint8_t(std::stoul(value, nullptr, 16));
        } else if (section == "text:" || section == "attributes:") {
            if (line.size() < 2 || line.front() != '|' || line.back() != '|')
                fail(path, number, "a row is written between two '|' marks");
            std::vector<uint32_t> row = decode(line.substr(1, line.size() - 2), path, number);
            if (row.size() != 80)
                fail(path, number, "a row has 80 cells, not " + std::to_string(row.size()));
            (section == "text:" ? text : attrs).push_back(row);
            if (section == "text:") {
                for (uint32_t cp : row) toCp437(cp, path, number);
            } else {
                for (uint32_t key : row)
                    if (!legend.count(key)) fail(path, number, "colour key not in the legend");
            }
        } else {
            fail(path, number, "expected \"colours:\", \"text:\" or \"attributes:\"");
        }
    }
    if (text.size() != 25 || attrs.size() != 25)
        fail(path, int(lines.size()), "expected 25 text rows and 25 attribute rows");
    std::vector<uint8_t> image(4000);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            size_t cell = size_t(row * 80 + column) * 2;
            image[cell] = toCp437(text[size_t(row)][size_t(column)], path, 0);
            image[cell + 1] = legend[attrs[size_t(row)][size_t(column)]];
        }
    return image;
}

void writeArray(std::ostream& out, const char* name, const std::vector<uint8_t>& bytes) {
    out << "const uint8_t " << name << "[" << bytes.size() << "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
        out << hex;
    }
    out << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FRAME_GLYPHS TITLE_SCREEN BROWSER_SCREEN OUTPUT.cpp\n",
                     argv[0]);
        return 2;
    }
    try {
        std::vector<uint8_t> font = buildFont(argv[1]);
        std::vector<uint8_t> title = buildScreen(argv[2]);
        std::vector<uint8_t> browser = buildScreen(argv[3]);
        std::ostringstream out;
        out << "// Generated by tools/menuset from its sources; edit those, not this file.\n"
            << "#include \"textui/builtin_set.h\"\n\n";
        writeArray(out, "BuiltinTitleScreen", title);
        writeArray(out, "BuiltinBrowserScreen", browser);
        writeArray(out, "BuiltinFont", font);
        std::ofstream file(argv[4], std::ios::binary);
        file << out.str();
        if (!file) throw std::runtime_error(std::string("cannot write ") + argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "menuset_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
