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

#include "rom_fonts.h"

namespace {

// Code page 437 to Unicode (00h and FFh are blanks).
constexpr uint16_t cp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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
        if (cp437[c] == cp) return uint8_t(c);
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", cp);
    fail(file, line, std::string("character ") + hex + " is not in code page 437");
}

// The font: the ROM glyphs, then the redrawn frame glyphs.
std::vector<uint8_t> buildFont(const std::string& path) {
    std::vector<uint8_t> font(pc::detail::romFont8x16, pc::detail::romFont8x16 + 4096);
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
        writeArray(out, "builtinTitleScreen", title);
        writeArray(out, "builtinBrowserScreen", browser);
        writeArray(out, "builtinFont", font);
        std::ofstream file(argv[4], std::ios::binary);
        file << out.str();
        if (!file) throw std::runtime_error(std::string("cannot write ") + argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "menuset_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
