#include "fonts.h"

#include <algorithm>
#include <deque>

#include "art/fonts.h"

namespace exporter {

namespace {

// Every font the names can give, made once: the IBM fonts in each code page and Topaz.
class FontTable {
  public:
    FontTable() {
        for (const art::FontListing& l : art::fontListing()) {
            const art::Font f = art::chooseFont(l.name).font;
            if (find(f.name) != nullptr) continue;
            names_.push_back(f.name);
            fonts_.push_back(Font{names_.back(), f.height, f.glyphs, 1, f.eightDots});
        }
    }

    const Font* find(std::string_view name) const {
        for (const Font& f : fonts_)
            if (f.name == name) return &f;
        return nullptr;
    }

  private:
    std::deque<std::string> names_;  // a deque keeps each name where the fonts point at it
    std::deque<Font> fonts_;
};

const FontTable& table() {
    static const FontTable fonts;
    return fonts;
}

}  // namespace

const Font& vgaFont() {
    return *table().find("IBM VGA");
}

const Font& chooseFont(std::string_view name, std::vector<std::string>& warnings) {
    const art::FontChoice choice = art::chooseFont(name);
    if (!choice.known) warnings.push_back(art::unknownFontWarning(name, choice.font));
    return *table().find(choice.font.name);
}

std::string fontList() {
    std::string out = "SAUCE font names, and the font each is drawn in:\n";
    bool shortNames = false;
    for (const art::FontListing& l : art::fontListing()) {
        if (l.shortName && !shortNames) {
            out += "\nShort names:\n";
            shortNames = true;
        }
        std::string line = "  " + l.name;
        line.resize(std::max<size_t>(line.size() + 2, 26), ' ');
        out += line + l.drawnAs + "\n";
    }
    out +=
        "\nThe IBM fonts are IBM's VGA 8x16, EGA 8x14 and BIOS 8x8 fonts (fonts-pc, CC BY-SA "
        "4.0); Topaz is\nKickstart 1.x's (fonts-amiga, SIL Open Font License 1.1), 8 dots "
        "wide, each row doubled.\nNo Debian package holds the other Amiga fonts, PETSCII or "
        "ATASCII.\n";
    return out;
}

}  // namespace exporter
