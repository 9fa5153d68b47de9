#include "html_output.h"

#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "pc/host/cp437.h"
#include "picture.h"

namespace exporter {

namespace {

std::string base64(const std::string& bytes) {
    static constexpr char Digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= uint8_t(bytes[i + 2]);
        out += Digits[(v >> 18) & 63];
        out += Digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? Digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? Digits[v & 63] : '=';
    }
    return out;
}

// The font file as base64, read once for the whole run.
const std::string& embeddedFont(int dots) {
    auto load = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return in ? base64(std::string(std::istreambuf_iterator<char>(in), {})) : std::string();
    };
    static const std::string eight = load(VgaWebFont8);
    static const std::string nine = load(VgaWebFont9);
    return dots == 8 ? eight : nine;
}

std::string hex(png::Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

}  // namespace

std::string htmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string htmlPage(const DrawnArt& art, const CodePage& codePage, std::string_view title,
                     std::vector<std::string>& warnings) {
    const int dots = art.look.dots == 8 ? 8 : 9;
    const std::string& font = embeddedFont(dots);
    if (font.empty())
        warnings.push_back(std::string("no web font ") + (dots == 8 ? VgaWebFont8 : VgaWebFont9) +
                           " (fonts-pc): the page uses the browser's monospace font");
    // One class a look of cell: colours, and blinking.
    std::map<std::tuple<uint32_t, uint32_t, bool>, size_t> classes;
    std::string body;
    auto key = [](const CellLook& l) {
        return std::make_tuple(uint32_t(l.fg.r << 16 | l.fg.g << 8 | l.fg.b),
                               uint32_t(l.bg.r << 16 | l.bg.g << 8 | l.bg.b), l.blink);
    };
    for (int32_t r = 0; r < art.canvas->rows(); ++r) {
        size_t open = SIZE_MAX;
        for (int32_t c = 0; c < art.columns; ++c) {
            const CellLook cell = cellLook(art, r, c);
            const auto [it, fresh] = classes.try_emplace(key(cell), classes.size());
            if (it->second != open) {
                if (open != SIZE_MAX) body += "</span>";
                body += "<span class=\"c" + std::to_string(it->second) + "\">";
                open = it->second;
            }
            std::string glyph;
            pc::appendUtf8(glyph, codePage[cell.ch]);
            body += htmlEscaped(glyph);
        }
        if (open != SIZE_MAX) body += "</span>";
        body += '\n';
    }
    std::string style;
    for (const auto& [look, index] : classes) {
        const auto [fg, bg, blink] = look;
        style += ".c" + std::to_string(index) +
                 "{color:" + hex({uint8_t(fg >> 16), uint8_t(fg >> 8), uint8_t(fg)}) +
                 ";background:" + hex({uint8_t(bg >> 16), uint8_t(bg >> 8), uint8_t(bg)}) +
                 (blink ? ";animation:blink " +
                              std::to_string(2.0 * BlinkDelayNumerator / BlinkDelayDenominator) +
                              "s step-end infinite"
                        : std::string()) +
                 "}\n";
    }
    const std::string family = dots == 8 ? "IBM VGA 8x16" : "IBM VGA 9x16";
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<title>" + htmlEscaped(title) + "</title>\n";
    page +=
        "<!-- The font: the IBM VGA glyphs of the Ultimate Oldschool PC Font Pack "
        "(https://int10h.org/oldschool-pc-fonts/), licensed CC BY-SA 4.0. -->\n<style>\n";
    if (!font.empty())
        page += "@font-face{font-family:\"" + family + "\";src:url(data:font/ttf;base64," + font +
                ") format(\"truetype\")}\n";
    // A blinking cell shows its background for half of each 32 VGA frames.
    page += "@keyframes blink{50%{color:transparent}}\n";
    page += "body{margin:0;background:#000;color:#aaa}\n";
    page += "pre.art{font-family:\"" + family +
            "\",monospace;font-size:16px;line-height:16px;"
            "margin:0;display:inline-block;font-kerning:none;-webkit-font-smoothing:none;"
            "font-smooth:never}\n";
    page += "footer{font:12px sans-serif;color:#888;margin:8px}\nfooter a{color:#aaa}\n";
    page += style + "</style>\n</head>\n<body>\n<pre class=\"art\">" + body + "</pre>\n";
    page +=
        "<footer>Drawn in the IBM VGA font of the <a "
        "href=\"https://int10h.org/oldschool-pc-fonts/\">Ultimate Oldschool PC Font Pack</a>, "
        "<a href=\"https://creativecommons.org/licenses/by-sa/4.0/\">CC BY-SA 4.0</a>.</footer>\n";
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace exporter
