#include "text_output.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "art/colours.h"
#include "pc/host/cp437.h"

namespace exporter {

namespace {

constexpr int32_t DosColumns = 80;

art::Rgb toArt(png::Rgb c) {
    return {c.r, c.g, c.b};
}

uint32_t packed(png::Rgb c) {
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

void appendSgrColour(std::string& out, int base, png::Rgb c) {
    out += std::to_string(base) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
           std::to_string(c.b);
}

// The xterm colour (16-255: the colour cube and the greys, which terminals do not restyle)
// nearest to a colour.
int nearestXterm(png::Rgb c) {
    int best = 16;
    long bestDistance = -1;
    for (int n = 16; n < 256; ++n) {
        const art::Rgb x = art::xtermColour(n);
        const long dr = long(x.r) - c.r, dg = long(x.g) - c.g, db = long(x.b) - c.b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = n;
            bestDistance = d;
        }
    }
    return best;
}

// The SGR parameters that set a colour in the chosen depth; `memo` keeps the nearest xterm
// colours found.
void appendColour(std::string& out, bool background, png::Rgb c, TextColours depth,
                  std::unordered_map<uint32_t, int>& memo) {
    switch (depth) {
        case TextColours::True:
            appendSgrColour(out, background ? 48 : 38, c);
            return;
        case TextColours::Xterm256: {
            auto [it, fresh] = memo.try_emplace(packed(c), 0);
            if (fresh) it->second = nearestXterm(c);
            out += (background ? "48;5;" : "38;5;") + std::to_string(it->second);
            return;
        }
        case TextColours::Sixteen: {
            const int n = art::nearestStandardColour(toArt(c));
            // The standard colours in ANSI order: blue and red change places.
            static constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            const int base = background ? (n >= 8 ? 100 : 40) : (n >= 8 ? 90 : 30);
            out += std::to_string(base + Ansi[n & 7]);
            return;
        }
    }
}

void appendSauceText(std::string& out, const std::string& text, size_t width, char pad) {
    out += text.substr(0, width);
    if (text.size() < width) out.append(width - text.size(), pad);
}

void appendWord(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

}  // namespace

CellLook cellLook(const DrawnArt& art, int32_t row, int32_t column) {
    const art::Canvas& canvas = *art.canvas;
    const art::Cell cell = canvas.at(row, column);
    const Look& look = art.look;
    CellLook out;
    out.ch = cell.ch;
    const int bg = cell.attr >> 4;
    out.fg = look.colours[cell.attr & 15];
    out.bg = look.colours[look.ice ? bg : bg & 7];
    out.blink = !look.ice && (bg & 8) != 0;
    if (const art::TrueColours* own = canvas.colourRow(row)) {
        const art::TrueColours c = own[column];
        if (c.fg != 0) {
            const art::Rgb rgb = art::rgbOf(c.fg);
            out.fg = {rgb.r, rgb.g, rgb.b};
        }
        if (c.bg != 0) {
            const art::Rgb rgb = art::rgbOf(c.bg);
            out.bg = {rgb.r, rgb.g, rgb.b};
        }
    }
    return out;
}

std::string textFontName(const DrawOptions& options, const art::Sauce& sauce) {
    if (!options.font.empty()) return options.font;
    return sauce.hasDrawingHints() ? sauce.fontName : std::string();
}

CodePage codePageOf(std::string_view fontName) {
    CodePage page;
    for (int i = 0; i < 256; ++i) page[size_t(i)] = pc::Cp437ToUnicode[i];
    page[0] = U' ';
    std::string lower(fontName);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.starts_with("amiga") || lower.find("topaz") != std::string::npos ||
        lower.find("microknight") != std::string::npos ||
        lower.find("mosoul") != std::string::npos || lower.find("noodle") != std::string::npos) {
        // Amiga text is Latin-1; its control ranges hold nothing to draw.
        for (int i = 0; i < 256; ++i)
            page[size_t(i)] = (i < 0x20 || (i >= 0x7F && i < 0xA0)) ? U' ' : char32_t(i);
        return page;
    }
    // The code page a name ends in: "IBM VGA 850", "cp850".
    size_t end = lower.size();
    while (end > 0 && lower[end - 1] == ' ') --end;
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(lower[start - 1]))) --start;
    const std::string number = lower.substr(start, end - start);
    if (number.size() != 3 || number == "437") return page;
    iconv_t cd = ::iconv_open("UTF-32LE", ("IBM" + number).c_str());
    if (cd == iconv_t(-1)) return page;
    for (int i = 0x80; i < 0x100; ++i) {
        char in = char(i);
        char32_t out = 0;
        char* from = &in;
        char* to = reinterpret_cast<char*>(&out);
        size_t left = 1, room = sizeof out;
        if (::iconv(cd, &from, &left, &to, &room) != size_t(-1) && room == 0) page[size_t(i)] = out;
    }
    ::iconv_close(cd);
    return page;
}

std::string utf8Text(const DrawnArt& art, const CodePage& codePage, TextColours colours) {
    std::string out;
    std::unordered_map<uint32_t, int> memo;
    for (int32_t r = 0; r < art.canvas->rows(); ++r) {
        CellLook current;  // after the reset of the last line: nothing blinks
        for (int32_t c = 0; c < art.columns; ++c) {
            const CellLook cell = cellLook(art, r, c);
            const bool first = c == 0;
            if (first || cell.fg != current.fg || cell.bg != current.bg ||
                cell.blink != current.blink) {
                // Blinking ends with a reset and both colours again: SGR 25 is not known to
                // every terminal.
                const bool reset = !first && current.blink && !cell.blink;
                out += reset ? "\x1b[0;" : "\x1b[";
                if (first || reset || cell.fg != current.fg) {
                    appendColour(out, false, cell.fg, colours, memo);
                    out += ';';
                }
                if (first || reset || cell.bg != current.bg) {
                    appendColour(out, true, cell.bg, colours, memo);
                    out += ';';
                }
                if (cell.blink && !current.blink) out += "5;";
                out.back() = 'm';
            }
            current = cell;
            pc::appendUtf8(out, codePage[cell.ch]);
        }
        out += "\x1b[0m\n";
    }
    return out;
}

uint8_t safeAnsiCharacter(uint8_t ch) {
    switch (ch) {
        case 0x00:
            return ' ';
        case 0x07:
            return 0xF9;  // the bullet as the small bullet
        case 0x08:
        case 0x0A:
            return 0xDB;  // the inverse bullet and circle as a full block
        case 0x09:
            return 'o';
        case 0x0D:
            return 0x0E;  // a note as two notes
        case 0x1A:
            return 0x10;  // the arrows as triangles
        case 0x1B:
            return 0x11;
        default:
            return ch;
    }
}

std::string ansiText(const DrawnArt& art) {
    const Look& look = art.look;
    const int32_t columns = std::min(art.columns, DosColumns);
    // The standard colour of each of the look's 16, where a file brings its own palette.
    uint8_t standard[16];
    for (int i = 0; i < 16; ++i)
        standard[i] = art::nearestStandardColour(toArt(look.colours[size_t(i)]));
    auto attributeOf = [&](int32_t r, int32_t c) {
        const art::Cell cell = art.canvas->at(r, c);
        uint8_t fg = standard[cell.attr & 15];
        uint8_t bg = uint8_t(cell.attr >> 4);
        bg = look.ice ? standard[bg] : uint8_t(standard[bg & 7] | (bg & 8));
        if (const art::TrueColours* own = art.canvas->colourRow(r)) {
            const art::TrueColours t = own[c];
            if (t.fg != 0) fg = art::nearestStandardColour(art::rgbOf(t.fg));
            if (t.bg != 0) bg = uint8_t(art::nearestStandardColour(art::rgbOf(t.bg)) | (bg & 8));
        }
        return uint8_t(bg << 4 | fg);
    };
    static constexpr char Ansi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::string out = "\x1b[0m";
    int current = 0x07;
    for (int32_t r = 0; r < art.canvas->rows(); ++r) {
        int32_t end = columns;
        while (end > 0) {
            const art::Cell cell = art.canvas->at(r, end - 1);
            const bool blankChar = cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF;
            if (!blankChar || (attributeOf(r, end - 1) & 0xF0) != 0) break;
            --end;
        }
        for (int32_t c = 0; c < end; ++c) {
            const int attr = attributeOf(r, c);
            if (attr != current) {
                const bool bold = attr & 0x08, blink = attr & 0x80;
                const bool wasBold = current & 0x08, wasBlink = current & 0x80;
                out += "\x1b[";
                std::string params;
                auto add = [&params](const std::string& p) {
                    if (!params.empty()) params += ';';
                    params += p;
                };
                if ((wasBold && !bold) || (wasBlink && !blink)) {
                    add("0");
                    current = 0x07;
                }
                if (bold && !(current & 0x08)) add("1");
                if (blink && !(current & 0x80)) add("5");
                if ((attr & 7) != (current & 7)) add(std::string("3") + Ansi[attr & 7]);
                if (((attr >> 4) & 7) != ((current >> 4) & 7))
                    add(std::string("4") + Ansi[(attr >> 4) & 7]);
                out += params + "m";
                current = attr;
            }
            out += char(safeAnsiCharacter(art.canvas->at(r, c).ch));
        }
        if (end < DosColumns) out += "\r\n";
    }
    out += "\x1b[0m";
    const art::Sauce& s = art.sauce;
    if (!s.present && !look.ice) return out;
    const size_t artBytes = out.size();
    out += '\x1a';
    if (!s.commentLines.empty()) {
        out += "COMNT";
        for (const std::string& line : s.commentLines) appendSauceText(out, line, 64, ' ');
    }
    out += "SAUCE00";
    appendSauceText(out, s.title, 35, ' ');
    appendSauceText(out, s.author, 20, ' ');
    appendSauceText(out, s.group, 20, ' ');
    appendSauceText(out, s.date, 8, ' ');
    appendWord(out, uint32_t(artBytes), 4);
    out += char(art::SauceDataType::Character);
    out += char(art::SauceCharacterType::Ansi);
    appendWord(out, uint32_t(columns), 2);
    appendWord(out, uint32_t(std::min(art.canvas->rows(), 0xFFFF)), 2);
    appendWord(out, 0, 4);
    out += char(std::min<size_t>(s.commentLines.size(), 255));
    // iCE colours as drawn; the letter spacing and aspect bits of the record kept.
    const uint8_t kept = s.hasDrawingHints() ? uint8_t(s.flags & 0x1E) : 0;
    out += char(kept | (look.ice ? 1 : 0));
    appendSauceText(out, s.hasDrawingHints() ? s.fontName : std::string(), 22, '\0');
    return out;
}

}  // namespace exporter
