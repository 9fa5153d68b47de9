// The code page tables against the C library's converters, and the generated code page fonts
// and Topaz: every assigned byte has a glyph, the shared lower half is the ROM font's.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <string>

#include "pc/host/code_page_fonts.h"
#include "pc/host/code_pages.h"
#include "pc/host/rom_fonts.h"

namespace {

// The code point iconv gives a byte of the code page, 0 where it has none.
char32_t viaIconv(int codePage, uint8_t byte) {
    const std::string from = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-32LE", from.c_str());
    if (cd == iconv_t(-1)) return 0xFFFFFFFF;
    char in[1] = {char(byte)};
    unsigned char out[4] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || outLeft != 0) return 0;
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
}

TEST(CodePageTables, AgreeWithIconv) {
    for (const pc::CodePageTable& t : pc::CodePageTables)
        for (int b = 0x80; b < 0x100; ++b)
            EXPECT_EQ(uint32_t(t.upper[b - 0x80]), uint32_t(viaIconv(t.number, uint8_t(b))))
                << "code page " << t.number << " byte " << std::hex << b;
}

bool blank(const uint8_t* glyph, int height) {
    for (int r = 0; r < height; ++r)
        if (glyph[r]) return false;
    return true;
}

TEST(CodePageFonts, AssignedBytesHaveGlyphsAndTheLowerHalfIsTheRoms) {
    ASSERT_EQ(pc::CodePageFonts[0].codePage, 437);
    for (size_t i = 1; i < pc::CodePageFontCount; ++i) {
        const pc::CodePageFont& f = pc::CodePageFonts[i];
        const pc::CodePageTable& t = pc::CodePageTables[i - 1];
        ASSERT_EQ(f.codePage, t.number);
        EXPECT_EQ(std::memcmp(f.font8x16, pc::RomFont8x16, 128 * 16), 0) << f.codePage;
        EXPECT_EQ(std::memcmp(f.font8x14, pc::RomFont8x14, 128 * 14), 0) << f.codePage;
        EXPECT_EQ(std::memcmp(f.font8x8, pc::RomFont8x8, 128 * 8), 0) << f.codePage;
        for (int b = 0x80; b < 0xFF; ++b) {
            const bool drawn = t.upper[b - 0x80] != 0 && t.upper[b - 0x80] != 0x00A0;
            EXPECT_EQ(!blank(f.font8x16 + b * 16, 16), drawn) << f.codePage << " byte " << b;
            EXPECT_EQ(!blank(f.font8x14 + b * 14, 14), drawn) << f.codePage << " byte " << b;
            EXPECT_EQ(!blank(f.font8x8 + b * 8, 8), drawn) << f.codePage << " byte " << b;
        }
    }
}

// Latin-1's printable characters have glyphs; the controls, both spaces and 7Fh-9Fh do not.
// The 16-line cell doubles each row; the 14-line cell doubles six.
TEST(Topaz, LatinOneHasGlyphsInEachCell) {
    for (int c = 0; c < 256; ++c) {
        const bool drawn = (c > 0x20 && c < 0x7F) || c > 0xA0;
        EXPECT_EQ(!blank(pc::Topaz8x8 + c * 8, 8), drawn) << c;
        for (int r = 0; r < 16; ++r)
            ASSERT_EQ(pc::Topaz8x16[c * 16 + r], pc::Topaz8x8[c * 8 + r / 2]) << c;
        // 14 lines: rows 3 and 7 single, the others doubled.
        static constexpr int Rows14[14] = {0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7};
        for (int r = 0; r < 14; ++r)
            ASSERT_EQ(pc::Topaz8x14[c * 14 + r], pc::Topaz8x8[c * 8 + Rows14[r]]) << c;
    }
}

}  // namespace
