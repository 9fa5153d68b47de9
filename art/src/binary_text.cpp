// The formats of character and attribute pairs: BIN, XBin, ArtWorx ADF and iCE Draw IDF.
#include <algorithm>
#include <cstring>

#include "format_parts.h"

namespace art::detail {

namespace {

constexpr uint8_t CtrlZ = 26;

constexpr size_t XBinHeaderBytes = 11;
constexpr uint8_t XBinPaletteFlag = 0x01;
constexpr uint8_t XBinFontFlag = 0x02;
constexpr uint8_t XBinCompressFlag = 0x04;
constexpr uint8_t XBinNonBlinkFlag = 0x08;
constexpr uint8_t XBinTwoBanksFlag = 0x10;
constexpr size_t PaletteBytes = 48;

constexpr size_t ArtworxPaletteAt = 1;
constexpr size_t ArtworxPaletteBytes = 64 * 3;
constexpr size_t ArtworxFontAt = ArtworxPaletteAt + ArtworxPaletteBytes;
constexpr size_t VgaFontBytes = 256 * 16;
constexpr size_t ArtworxDataAt = ArtworxFontAt + VgaFontBytes;

constexpr size_t IceDrawHeaderBytes = 12;
constexpr size_t IceDrawTailBytes = VgaFontBytes + PaletteBytes;

// The BIN width that SAUCE's file type field gives: half the width, 0 for none.
constexpr int32_t BinDefaultColumns = 160;

uint16_t word(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void setPalette(FormatLayout& layout, const uint8_t* rgb) {
    layout.hasPalette = true;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) layout.palette.colour[i][c] = uint8_t(rgb[i * 3 + c] & 0x3F);
}

// The cells of one decoder, row after row of `columns`, into a sink; ends at the header's row
// count, where one is given, or when the sink is full.
struct RowWriter {
    Cells& sink;
    int32_t columns;
    int32_t rows;  // 0: no limit
    int32_t row = 0;
    int32_t column = 0;

    bool done() const { return rows > 0 && row >= rows; }
    // Gives false once no more cells are wanted.
    bool put(uint8_t ch, uint8_t attr) {
        if (done() || sink.full()) return false;
        sink.put(row, column, Cell{ch, attr});
        if (++column == columns) {
            column = 0;
            ++row;
        }
        return !done();
    }
    // A note for data that ended before the header's last row.
    std::string shortNote() const {
        if (rows == 0 || done() || sink.full()) return {};
        return "the cell data ends at " + rowOf(row, rows) + ", column " +
               number(uint64_t(column) + 1);
    }
};

}  // namespace

const uint8_t StandardPaletteIndex[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

bool binLayout(ByteInput&, const Sauce& sauce, FormatLayout& layout, std::string& error) {
    layout.columns = BinDefaultColumns;
    if (sauce.present && sauce.dataType == uint8_t(SauceDataType::BinaryText) &&
        sauce.fileType != 0)
        layout.columns = int32_t(sauce.fileType) * 2;
    layout.dataAt = 0;
    layout.dataEnd = sauce.artBytes;
    if (layout.dataEnd < 2) {
        error = "no cells (the art is " + bytes(layout.dataEnd) + ")";
        return false;
    }
    return true;
}

bool xbinLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error) {
    const uint64_t size = sauce.artBytes;
    uint8_t h[XBinHeaderBytes];
    if (size < XBinHeaderBytes || !readExactly(file, 0, h, XBinHeaderBytes)) {
        error = pastTheEnd("header", XBinHeaderBytes, 0, size);
        return false;
    }
    if (std::memcmp(h, "XBIN\x1A", 5) != 0) {
        error = "no XBin header (XBIN and Ctrl-Z)";
        return false;
    }
    const uint16_t width = word(h + 5), height = word(h + 7);
    const uint8_t fontHeight = h[9], flags = h[10];
    if (width == 0 || height == 0) {
        error = "no image: the header gives " + number(width) + " columns and " + number(height) +
                " rows";
        return false;
    }
    layout.columns = width;
    layout.rows = height;
    layout.compressed = (flags & XBinCompressFlag) != 0;
    layout.iceColours = (flags & XBinNonBlinkFlag) != 0;
    uint64_t at = XBinHeaderBytes;
    if (flags & XBinPaletteFlag) {
        uint8_t rgb[PaletteBytes];
        if (at + PaletteBytes > size || !readExactly(file, at, rgb, PaletteBytes)) {
            error = pastTheEnd("palette", PaletteBytes, at, size);
            return false;
        }
        setPalette(layout, rgb);
        at += PaletteBytes;
    }
    if ((flags & XBinTwoBanksFlag) && !(flags & XBinFontFlag)) {
        error = "the header asks for 512 characters but holds no font";
        return false;
    }
    if (flags & XBinFontFlag) {
        if (fontHeight < 1 || fontHeight > 32) {
            error = "the font's height is " + number(fontHeight) + " (1 to 32 lines are possible)";
            return false;
        }
        layout.fontHeight = fontHeight;
        layout.glyphCount = (flags & XBinTwoBanksFlag) ? 512 : 256;
        layout.fontAt = at;
        const uint64_t bytes = fontBytes(layout);
        if (at + bytes > size) {
            error =
                pastTheEnd(layout.glyphCount == 512 ? "512-glyph font" : "font", bytes, at, size);
            return false;
        }
        at += bytes;
    }
    layout.dataAt = at;
    layout.dataEnd = size;
    return true;
}

bool artworxLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error) {
    const uint64_t size = sauce.artBytes;
    uint8_t palette[ArtworxPaletteBytes];
    if (size < ArtworxPaletteAt + ArtworxPaletteBytes ||
        !readExactly(file, ArtworxPaletteAt, palette, ArtworxPaletteBytes)) {
        error = pastTheEnd("palette", ArtworxPaletteBytes, ArtworxPaletteAt, size);
        return false;
    }
    if (size < ArtworxDataAt) {
        error = pastTheEnd("font", VgaFontBytes, ArtworxFontAt, size);
        return false;
    }
    // The 64 colours of the EGA; the 16 text colours are the ones the standard text mode maps to.
    uint8_t rgb[PaletteBytes];
    for (int i = 0; i < 16; ++i) std::memcpy(rgb + i * 3, palette + StandardPaletteIndex[i] * 3, 3);
    setPalette(layout, rgb);
    layout.glyphCount = 256;
    layout.fontHeight = 16;
    layout.fontAt = ArtworxFontAt;
    layout.iceColours = true;
    layout.columns = 80;
    layout.dataAt = ArtworxDataAt;
    layout.dataEnd = size;
    if (size - ArtworxDataAt < 2) {
        error = "no cells after the font";
        return false;
    }
    return true;
}

bool iceDrawLayout(ByteInput& file, const Sauce& sauce, FormatLayout& layout, std::string& error) {
    const uint64_t size = sauce.artBytes;
    uint8_t h[IceDrawHeaderBytes];
    if (size < IceDrawHeaderBytes || !readExactly(file, 0, h, IceDrawHeaderBytes)) {
        error = pastTheEnd("header", IceDrawHeaderBytes, 0, size);
        return false;
    }
    if (h[0] != 4 || h[1] != '1' || h[2] != '.' || (h[3] != '3' && h[3] != '4')) {
        error = "no iCE Draw header (Ctrl-D and 1.3 or 1.4)";
        return false;
    }
    const uint16_t x1 = word(h + 4), x2 = word(h + 8);
    if (x2 < x1) {
        error = "the header's last column (" + number(x2) + ") lies before its first (" +
                number(x1) + ")";
        return false;
    }
    // From column 0 to FFFFh is one column more than a canvas or a SAUCE width holds.
    if (int32_t(x2) - x1 + 1 > CanvasColumnLimit) {
        error = "the header's width (" + number(uint64_t(x2) - x1 + 1) + " columns) is more than " +
                number(uint64_t(CanvasColumnLimit));
        return false;
    }
    if (size < IceDrawHeaderBytes + IceDrawTailBytes) {
        error =
            "no room for the font and palette (" + bytes(IceDrawTailBytes) + ") after the header";
        return false;
    }
    layout.columns = int32_t(x2) - x1 + 1;
    layout.dataAt = IceDrawHeaderBytes;
    layout.dataEnd = size - IceDrawTailBytes;
    layout.glyphCount = 256;
    layout.fontHeight = 16;
    layout.fontAt = layout.dataEnd;
    uint8_t rgb[PaletteBytes];
    if (!readExactly(file, size - PaletteBytes, rgb, PaletteBytes)) {
        error = "the palette cannot be read";
        return false;
    }
    setPalette(layout, rgb);
    layout.iceColours = true;
    return true;
}

std::string decodePairs(ByteInput& file, const FormatLayout& layout, Cells& sink) {
    InputCursor in(file, layout.dataAt, layout.dataEnd);
    RowWriter out{sink, layout.columns, layout.rows};
    for (;;) {
        const int ch = in.next();
        if (ch < 0) break;
        const int attr = in.next();
        // A lone last byte is the Ctrl-Z that ends many files before their SAUCE record.
        if (attr < 0) {
            if (ch != CtrlZ && out.rows == 0) return "a last character without its attribute";
            break;
        }
        if (!out.put(uint8_t(ch), uint8_t(attr))) break;
    }
    return out.shortNote();
}

std::string decodeXBinRuns(ByteInput& file, const FormatLayout& layout, Cells& sink) {
    InputCursor in(file, layout.dataAt, layout.dataEnd);
    RowWriter out{sink, layout.columns, layout.rows};
    while (!out.done() && !sink.full()) {
        const uint64_t runAt = in.offset();
        const int head = in.next();
        if (head < 0) break;
        const int count = (head & 0x3F) + 1;
        const bool sameChar = (head & 0x40) != 0, sameAttr = (head & 0x80) != 0;
        int ch = sameChar ? in.next() : 0;
        int attr = sameAttr ? in.next() : 0;
        for (int i = 0; i < count; ++i) {
            if (!sameChar) ch = in.next();
            if (!sameAttr) attr = in.next();
            if (ch < 0 || attr < 0) {
                if (head == CtrlZ && i == 0 && in.atEnd()) return out.shortNote();
                return "the run of " + number(uint64_t(count)) + " cells at byte " + number(runAt) +
                       " runs past the end of the data, at " + rowOf(out.row, out.rows);
            }
            if (!out.put(uint8_t(ch), uint8_t(attr))) break;
        }
    }
    return out.shortNote();
}

std::string decodeIceDraw(ByteInput& file, const FormatLayout& layout, Cells& sink) {
    InputCursor in(file, layout.dataAt, layout.dataEnd);
    RowWriter out{sink, layout.columns, 0};
    for (;;) {
        const uint64_t at = in.offset();
        const int ch = in.next();
        if (ch < 0) break;
        const int attr = in.next();
        if (attr < 0) return "a last character without its attribute, at byte " + number(at);
        if (ch == 1 && attr == 0) {
            // A run: the count in a word, then the pair to repeat.
            const int low = in.next(), high = in.next();
            const int runCh = in.next(), runAttr = in.next();
            if (runAttr < 0)
                return "the run at byte " + number(at) + " runs past the end of the data";
            const int count = low | high << 8;
            for (int i = 0; i < count; ++i)
                if (!out.put(uint8_t(runCh), uint8_t(runAttr))) return {};
            continue;
        }
        if (!out.put(uint8_t(ch), uint8_t(attr))) break;
    }
    return {};
}

}  // namespace art::detail
