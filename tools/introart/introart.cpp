// Builds the intro's three data blocks from their readable sources and packs them (method 3):
// the palette, the six ramp sets of ramps.txt, and the 320x200 picture, a tiled floor in
// perspective under two lines of lettering whose glyphs are in lettering.txt.
//
// Usage: introart SOURCE_DIR OUT_DIR [--preview=FILE.ppm]
// Writes OUT_DIR/intro_blocks.cpp (the packed blocks as constant arrays) and the unpacked
// data as OUT_DIR/palette.raw, ramps.raw and picture.raw, for the tests. The preview is the
// picture as the intro shows it in the middle of each set, the six sets side by side.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "escape_pack.h"

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int RampCount = 15;
constexpr int RampLength = 16;
constexpr int SetCount = 6;
constexpr int SetBytes = RampCount * RampLength;

// The lettering: the group's name and a second word.
constexpr const char* GroupName = "CORVANE";
constexpr const char* SecondWord = "PRESENTS";

using Bytes = std::vector<uint8_t>;

[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error(why);
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(line);
    }
    return lines;
}

// ---- The palette ----

Bytes makePalette() {
    Bytes palette(768, 0);
    // Colours 1 to 9: the blue-green shades the ramp sets are drawn in.
    constexpr uint8_t shades[9][3] = {{0, 5, 9},   {0, 8, 13},  {0, 11, 17},
                                      {0, 14, 21}, {0, 18, 25}, {0, 21, 29},
                                      {0, 24, 33}, {0, 27, 37}, {0, 31, 41}};
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k) palette[size_t(3 * (1 + i) + k)] = shades[i][k];
    // Colours 246 to 254: nine greys; the lettering uses 247 to 254.
    constexpr uint8_t greys[9] = {7, 10, 14, 17, 21, 24, 28, 31, 35};
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k) palette[size_t(3 * (246 + i) + k)] = greys[i];
    palette[3 * 255 + 0] = 63;
    palette[3 * 255 + 1] = 63;
    palette[3 * 255 + 2] = 0;
    return palette;
}

// ---- The ramp sets ----

Bytes readRampSets(const std::string& path) {
    std::vector<std::string> lines = readLines(path);
    Bytes sets;
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].rfind("letter ", 0) != 0)
            fail(path + ": expected \"letter X\", got " + lines[i]);
        ++i;
        for (int r = 0; r < RampCount; ++r, ++i) {
            if (i >= lines.size() || lines[i].size() != size_t(RampLength))
                fail(path + ": a set needs 15 rows of 16 digits");
            std::array<uint8_t, RampLength> row{};
            for (int c = 0; c < RampLength; ++c) {
                char ch = lines[i][size_t(c)];
                if (ch < '0' || ch > '9') fail(path + ": cells are digits 0 to 9");
                row[size_t(c)] = uint8_t(ch - '0');
            }
            // Stored rotated by 8, so that frame 8 of a set shows the row as written.
            for (int c = 0; c < RampLength; ++c) sets.push_back(row[size_t((c + 8) % RampLength)]);
        }
    }
    if (sets.size() != size_t(SetCount * SetBytes)) fail(path + ": there must be six sets");
    return sets;
}

// ---- The lettering ----

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && bits[size_t(y * width + x)];
    }
    void set(int x, int y) { bits[size_t(y * width + x)] = 1; }
};

Bitmap blank(int width, int height) {
    return Bitmap{width, height, std::vector<uint8_t>(size_t(width * height), 0)};
}

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 9;

std::map<char, Bitmap> readGlyphs(const std::string& path) {
    std::vector<std::string> lines = readLines(path);
    std::map<char, Bitmap> glyphs;
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].rfind("glyph ", 0) != 0 || lines[i].size() != 7)
            fail(path + ": expected \"glyph C\", got " + lines[i]);
        char ch = lines[i][6];
        ++i;
        Bitmap g = blank(GlyphWidth, GlyphHeight);
        for (int y = 0; y < GlyphHeight; ++y, ++i) {
            if (i >= lines.size() || lines[i].size() != size_t(GlyphWidth))
                fail(path + ": a glyph is 9 rows of 8 pixels");
            for (int x = 0; x < GlyphWidth; ++x)
                if (lines[i][size_t(x)] == 'X') g.set(x, y);
        }
        glyphs[ch] = g;
    }
    return glyphs;
}

// Doubles a bitmap, rounding off its diagonal steps (the EPX rule).
Bitmap smoothDouble(const Bitmap& in) {
    Bitmap out = blank(in.width * 2, in.height * 2);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            bool p = in.at(x, y), a = in.at(x, y - 1), b = in.at(x + 1, y);
            bool c = in.at(x - 1, y), d = in.at(x, y + 1);
            bool e0 = (c == a && c != d && a != b) ? a : p;
            bool e1 = (a == b && a != c && b != d) ? b : p;
            bool e2 = (d == c && d != b && c != a) ? c : p;
            bool e3 = (b == d && b != a && d != c) ? d : p;
            if (e0) out.set(2 * x, 2 * y);
            if (e1) out.set(2 * x + 1, 2 * y);
            if (e2) out.set(2 * x, 2 * y + 1);
            if (e3) out.set(2 * x + 1, 2 * y + 1);
        }
    return out;
}

// One line of text at glyph size, a column of space between the glyphs.
Bitmap setLine(const std::map<char, Bitmap>& glyphs, const std::string& text) {
    int n = int(text.size());
    Bitmap line = blank(n * (GlyphWidth + 1) - 1, GlyphHeight);
    for (int i = 0; i < n; ++i) {
        auto it = glyphs.find(text[size_t(i)]);
        if (it == glyphs.end()) fail(std::string("no glyph for ") + text[size_t(i)]);
        for (int y = 0; y < GlyphHeight; ++y)
            for (int x = 0; x < GlyphWidth; ++x)
                if (it->second.at(x, y)) line.set(i * (GlyphWidth + 1) + x, y);
    }
    return line;
}

// The grey (0 to 7, colour 247 + level) of a lettering pixel: polished metal that mirrors a
// bright sky in its upper half and dark ground below a sharp horizon, lit from the top left.
int letteringLevel(const Bitmap& line, int x, int y) {
    double u = (y + 0.5) / line.height;
    int level;
    if (u < 0.5)
        level = 7 - int(std::lround(u / 0.5 * 4.0));
    else if (u < 0.58)
        level = 0;
    else
        level = 2 + int(std::lround((u - 0.58) / 0.42 * 3.0));
    if (!line.at(x, y - 1)) level += 1;
    if (!line.at(x - 1, y)) level += 1;
    if (!line.at(x + 1, y)) level -= 1;
    if (!line.at(x, y + 1)) level -= 2;
    return std::clamp(level, 0, 7);
}

// Draws a line of lettering centred at row `top`: a black drop shadow and outline that part it
// from the floor, then the shaded letters.
void drawLettering(Bytes& picture, const Bitmap& line, int top) {
    int left = (ScreenWidth - line.width) / 2;
    auto put = [&](int x, int y, uint8_t colour) {
        int sx = left + x, sy = top + y;
        if (sx >= 0 && sy >= 0 && sx < ScreenWidth && sy < ScreenHeight)
            picture[size_t(sy * ScreenWidth + sx)] = colour;
    };
    for (int y = -1; y <= line.height + 2; ++y)
        for (int x = -1; x <= line.width + 2; ++x) {
            bool nearLetter = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) nearLetter |= line.at(x + dx, y + dy);
            bool shadow = line.at(x - 2, y - 2) || line.at(x - 1, y - 2) || line.at(x - 2, y - 1);
            if (nearLetter || shadow) put(x, y, 0);
        }
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            if (line.at(x, y)) put(x, y, uint8_t(247 + letteringLevel(line, x, y)));
}

// ---- The floor ----

// A plane of 16 x 15 tiles seen from above its near edge: tile rows recede towards the top of
// the screen, the far edge `farRatio` as wide as the near one. Row 1 is the farthest.
struct Floor {
    double top = 44.0;        // screen row of the far edge
    double bottom = 197.0;    // screen row of the near edge
    double farRatio = 0.42;   // depth of the near edge over that of the far edge
    double tileWidth = 20.0;  // screen width of a tile at the near edge
    double gap = 0.07;        // the black seam on each side of a tile, in tile units

    double scale() const { return (bottom - top) / (1.0 - farRatio); }
    double horizon() const { return bottom - scale(); }
    double depthAt(double y) const { return scale() / (y - horizon()); }
    // 0 at the far edge, 15 at the near edge.
    double rowAt(double y) const {
        double farDepth = 1.0 / farRatio;
        return (farDepth - depthAt(y)) / (farDepth - 1.0) * RampCount;
    }
    // 0 at the left edge, 16 at the right edge, at the given depth.
    double columnAt(double x, double depth) const {
        return (x - ScreenWidth / 2.0) * depth / tileWidth + RampLength / 2.0;
    }
};

bool inSeam(double from, double to, double middle, double gap) {
    double f = middle - std::floor(middle);
    return std::floor(from) != std::floor(to) || f < gap || f > 1.0 - gap;
}

void drawFloor(Bytes& picture) {
    const Floor floor;
    for (int y = 0; y < ScreenHeight; ++y) {
        if (y + 1 <= floor.top || y >= floor.bottom) continue;
        double rowTop = floor.rowAt(y), rowBottom = floor.rowAt(y + 1);
        double rowMiddle = floor.rowAt(y + 0.5);
        if (rowTop < 0.0 || rowBottom > RampCount) continue;
        bool rowSeam = inSeam(rowTop, rowBottom, rowMiddle, floor.gap);
        double depth = floor.depthAt(y + 0.5);
        for (int x = 0; x < ScreenWidth; ++x) {
            double colLeft = floor.columnAt(x, depth), colRight = floor.columnAt(x + 1, depth);
            double colMiddle = floor.columnAt(x + 0.5, depth);
            if (colLeft < 0.0 || colRight > RampLength) continue;
            if (rowSeam || inSeam(colLeft, colRight, colMiddle, floor.gap)) continue;
            int r = int(rowMiddle) + 1, c = int(colMiddle) + 1;
            picture[size_t(y * ScreenWidth + x)] = uint8_t(16 * (r - 1) + c);
        }
    }
}

Bytes makePicture(const std::string& glyphPath) {
    Bytes picture(size_t(ScreenWidth * ScreenHeight), 0);
    drawFloor(picture);
    std::map<char, Bitmap> glyphs = readGlyphs(glyphPath);
    drawLettering(picture, smoothDouble(smoothDouble(setLine(glyphs, GroupName))), 5);
    drawLettering(picture, smoothDouble(setLine(glyphs, SecondWord)), 179);
    return picture;
}

// ---- Checks and output ----

void check(const Bytes& palette, const Bytes& sets, const Bytes& picture) {
    // The decoder never writes a destination's last byte: it must be the 0 it starts as.
    if (palette.back() != 0 || sets.back() != 0 || picture.back() != 0)
        fail("the last byte of each block's data must be 0");
    for (uint8_t v : picture)
        if ((v >= 241 && v <= 246) || v == 255)
            fail("the picture may not use colours 241 to 246 or 255");
}

void writeFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) fail("cannot write " + path);
}

void writeArray(std::ostream& out, const char* name, const Bytes& block) {
    out << "extern const uint8_t " << name << "[];\n";
    out << "const uint8_t " << name << "[" << block.size() << "] = {";
    for (size_t i = 0; i < block.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << int(block[i]) << ",";
    }
    out << "\n};\n";
    out << "extern const uint32_t " << name << "Size;\n";
    out << "const uint32_t " << name << "Size = " << block.size() << ";\n\n";
}

void writePreview(const std::string& path, const Bytes& palette, const Bytes& sets,
                  const Bytes& picture) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << ScreenWidth * 3 << " " << ScreenHeight * 2 << "\n255\n";
    for (int y = 0; y < ScreenHeight * 2; ++y) {
        for (int x = 0; x < ScreenWidth * 3; ++x) {
            int set = (y / ScreenHeight) * 3 + x / ScreenWidth;
            uint8_t colour = picture[size_t((y % ScreenHeight) * ScreenWidth + x % ScreenWidth)];
            uint8_t entry = colour;
            if (colour >= 1 && colour <= 240) {
                int r = (colour - 1) / 16, c = (colour - 1) % 16;
                // Frame 8 of the set: rotated left by 8 places.
                entry = sets[size_t(set * SetBytes + r * RampLength + (c + 8) % RampLength)];
            }
            for (int k = 0; k < 3; ++k) out.put(char(palette[size_t(entry * 3 + k)] * 255 / 63));
        }
    }
    if (!out) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: introart SOURCE_DIR OUT_DIR [--preview=FILE.ppm]\n");
        return 2;
    }
    try {
        std::string source = argv[1], out = argv[2];
        Bytes palette = makePalette();
        Bytes sets = readRampSets(source + "/ramps.txt");
        Bytes picture = makePicture(source + "/lettering.txt");
        check(palette, sets, picture);

        std::ostringstream code;
        code << "// Generated by introart from the intro's art sources. Do not edit.\n"
                "#include <cstdint>\n\n";
        writeArray(code, "PaletteBlock", packEscapeRuns(palette));
        writeArray(code, "RampSetBlock", packEscapeRuns(sets));
        writeArray(code, "PictureBlock", packEscapeRuns(picture));
        std::string text = code.str();
        writeFile(out + "/intro_blocks.cpp", Bytes(text.begin(), text.end()));
        writeFile(out + "/palette.raw", palette);
        writeFile(out + "/ramps.raw", sets);
        writeFile(out + "/picture.raw", picture);
        for (int i = 3; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg.rfind("--preview=", 0) == 0)
                writePreview(arg.substr(10), palette, sets, picture);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "introart: %s\n", e.what());
        return 1;
    }
    return 0;
}
