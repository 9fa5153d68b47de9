// Rasterises the IBM VGA 8x16, IBM EGA 8x14 and IBM BIOS 8x8 outline fonts into the ROM font
// tables of the virtual PC (code page 437 order) and into the tables of the other IBM code
// pages, and the Amiga Workbench outline into Topaz in ISO-8859-1 order. The IBM outlines are
// drawn on the pixel grid of the original bitmaps, so a monochrome rendering at their native size
// gives the ROM glyphs exactly.
//
//   fontgen VGA8.ttf EGA8.ttf BIOS.ttf Amiga.ttf rom_fonts.cpp code_page_fonts.cpp
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/host/code_pages.h"
#include "pc/host/cp437.h"

namespace {

using CodePoints = std::vector<char32_t>;  // 256, the code point of each byte; 0 draws blank

CodePoints cp437() {
    return CodePoints(pc::Cp437ToUnicode, pc::Cp437ToUnicode + 256);
}

CodePoints codePage(const pc::CodePageTable& table) {
    CodePoints points = cp437();
    for (int i = 0; i < 128; ++i) points[size_t(128 + i)] = table.upper[i];
    return points;
}

struct Face {
    FT_Face face = nullptr;
    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

bool open(FT_Library lib, const char* path, Face& f, std::string& error) {
    if (FT_New_Face(lib, path, 0, &f.face) != 0) {
        error = std::string("cannot open ") + path;
        return false;
    }
    return true;
}

bool rasterise(FT_Library lib, const char* path, int height, const CodePoints& points,
               std::vector<uint8_t>& glyphs, std::string& error) {
    Face f;
    if (!open(lib, path, f, error)) return false;
    FT_Face face = f.face;
    // The native size: a pixel a hundredth of the cell's height in font units (the EGA font's
    // 14-line cell has an em of 16 pixels).
    const int cellUnits = face->ascender - face->descender;
    const int pixels = cellUnits > 0 ? height * face->units_per_EM / cellUnits : height;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) {
        error = std::string("cannot size ") + path;
        return false;
    }
    // The cell's top is the ascender; the outlines' ascender plus descender is the cell height.
    const int ascender = int(face->size->metrics.ascender >> 6);
    glyphs.assign(size_t(256 * height), 0);
    for (int code = 1; code < 255; ++code) {
        if (points[size_t(code)] == 0) continue;
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(points[size_t(code)]));
        if (index == 0) {
            error = std::string(path) + " has no glyph for code " + std::to_string(code);
            return false;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            error = std::string(path) + ": cannot render code " + std::to_string(code);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        for (unsigned y = 0; y < bm.rows; ++y) {
            const int row = ascender - slot->bitmap_top + int(y);
            if (row < 0 || row >= height) continue;
            const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
            for (unsigned x = 0; x < bm.width; ++x) {
                const int col = slot->bitmap_left + int(x);
                if (col < 0 || col >= 8) continue;
                if (src[x / 8] & (0x80 >> (x % 8)))
                    glyphs[size_t(code * height + row)] |= uint8_t(0x80 >> col);
            }
        }
    }
    return true;
}

// The Amiga outline draws each Topaz dot as a rounded blob on a grid of 8 columns by 8 rows, a
// row twice as tall as a column is wide (the Amiga's tall high-resolution pixel), the blobs
// inset from their rows. A renderer at any size leaves gaps or merges blobs, so each grid
// cell's centre is sampled from a fine rendering instead: that gives the 8x8 bitmap exactly.
bool rasteriseTopaz(FT_Library lib, const char* path, std::vector<uint8_t>& glyphs,
                    std::string& error) {
    Face f;
    if (!open(lib, path, f, error)) return false;
    FT_Face face = f.face;
    const double ppem = 128;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) {
        error = std::string("cannot size ") + path;
        return false;
    }
    const double scale = ppem / face->units_per_EM;  // pixels a font unit
    const double rowUnits = double(face->ascender - face->descender) / 8;
    glyphs.assign(256 * 8, 0);
    for (int code = 0x21; code < 256; ++code) {
        if (code >= 0x7F && code < 0xA1) continue;  // controls and the no-break space
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
        if (index == 0) {
            error = std::string(path) + " has no glyph for code " + std::to_string(code);
            return false;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING) !=
            0) {
            error = std::string(path) + ": cannot render code " + std::to_string(code);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const double columnUnits = double(slot->metrics.horiAdvance >> 6) / scale / 8;
        for (int row = 0; row < 8; ++row) {
            const double y = (face->ascender - (row + 0.5) * rowUnits) * scale;
            const int by = int(std::floor(slot->bitmap_top - y));
            if (by < 0 || by >= int(bm.rows)) continue;
            for (int col = 0; col < 8; ++col) {
                const double x = (col + 0.5) * columnUnits * scale;
                const int bx = int(std::floor(x - slot->bitmap_left));
                if (bx < 0 || bx >= int(bm.width)) continue;
                if (bm.buffer[ptrdiff_t(by) * bm.pitch + bx / 8] & (0x80 >> (bx % 8)))
                    glyphs[size_t(code * 8 + row)] |= uint8_t(0x80 >> col);
            }
        }
    }
    return true;
}

void writeTable(std::ostream& out, const std::string& name, const std::vector<uint8_t>& glyphs,
                int height) {
    out << "const uint8_t " << name << "[256 * " << height << "] = {\n";
    char buf[8];
    for (int code = 0; code < 256; ++code) {
        out << "   ";
        for (int row = 0; row < height; ++row) {
            std::snprintf(buf, sizeof buf, " 0x%02X,", glyphs[size_t(code * height + row)]);
            out << buf;
        }
        std::snprintf(buf, sizeof buf, "%02X", code);
        out << "  // " << buf << "\n";
    }
    out << "};\n\n";
}

bool save(const char* path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: fontgen VGA8.ttf EGA8.ttf BIOS.ttf Amiga.ttf ROM.cpp "
                     "CODEPAGES.cpp\n");
        return 2;
    }
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "fontgen: cannot start FreeType\n");
        return 1;
    }
    const char* const sources[3] = {argv[1], argv[2], argv[3]};
    const int heights[3] = {16, 14, 8};
    const char* const sizes[3] = {"8x16", "8x14", "8x8"};
    std::string error;
    bool ok = true;

    std::ostringstream rom;
    rom << "// Generated by tools/fontgen from the IBM VGA 8x16, IBM EGA 8x14 and IBM BIOS 8x8 "
           "outlines.\n"
           "#include \"pc/host/rom_fonts.h\"\n\nnamespace pc {\n\n";
    for (int s = 0; s < 3 && ok; ++s) {
        std::vector<uint8_t> glyphs;
        ok = rasterise(lib, sources[s], heights[s], cp437(), glyphs, error);
        if (ok) writeTable(rom, std::string("RomFont") + sizes[s], glyphs, heights[s]);
    }
    rom << "}  // namespace pc\n";

    std::ostringstream pages;
    pages << "// Generated by tools/fontgen from the IBM VGA 8x16, IBM EGA 8x14 and IBM BIOS 8x8 "
             "outlines and the Amiga Workbench outline.\n"
             "#include \"pc/host/code_page_fonts.h\"\n\n#include \"pc/host/rom_fonts.h\"\n\n"
             "namespace pc {\n\nnamespace {\n\n";
    for (const pc::CodePageTable& table : pc::CodePageTables) {
        for (int s = 0; s < 3 && ok; ++s) {
            std::vector<uint8_t> glyphs;
            ok = rasterise(lib, sources[s], heights[s], codePage(table), glyphs, error);
            if (ok)
                writeTable(pages, "Cp" + std::to_string(table.number) + "Font" + sizes[s], glyphs,
                           heights[s]);
        }
    }
    pages << "}  // namespace\n\n";
    std::vector<uint8_t> topaz;
    if (ok) ok = rasteriseTopaz(lib, argv[4], topaz, error);
    FT_Done_FreeType(lib);
    if (!ok) {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    writeTable(pages, "Topaz8x8", topaz, 8);
    for (int lines : {14, 16}) {
        std::vector<uint8_t> scaled(size_t(256 * lines));
        for (int c = 0; c < 256; ++c)
            for (int line = 0; line < lines; ++line)
                scaled[size_t(c * lines + line)] = topaz[size_t(c * 8 + line * 8 / lines)];
        writeTable(pages, "Topaz8x" + std::to_string(lines), scaled, lines);
    }
    pages << "const CodePageFont CodePageFonts[CodePageFontCount] = {\n"
             "    {437, RomFont8x16, RomFont8x14, RomFont8x8},\n";
    for (const pc::CodePageTable& table : pc::CodePageTables) {
        const std::string n = std::to_string(table.number);
        pages << "    {" << n << ", Cp" << n << "Font8x16, Cp" << n << "Font8x14, Cp" << n
              << "Font8x8},\n";
    }
    pages << "};\n\n}  // namespace pc\n";
    return save(argv[5], rom.str()) && save(argv[6], pages.str()) ? 0 : 1;
}
