#include "fonts.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "art/fonts.h"

namespace exporter {

namespace {

// The fonts the names have given so far, each made once when first asked for and kept for
// the rest of the run (pictures point at them). Making every font at start-up cost more than
// drawing a small file.
class FontTable {
  public:
    const Font& fontOf(const art::Font& f) {
        std::lock_guard lock(mutex_);
        for (const Font& font : fonts_)
            if (font.name == f.name) return font;
        names_.push_back(f.name);
        return fonts_.emplace_back(Font{names_.back(), f.height, f.glyphs, 1, f.eightDots});
    }

  private:
    std::mutex mutex_;
    std::deque<std::string> names_;  // a deque keeps each name where the fonts point at it
    std::deque<Font> fonts_;
};

FontTable& table() {
    static FontTable fonts;
    return fonts;
}

}  // namespace

const Font& vgaFont() {
    return table().fontOf(art::chooseFont("").font);
}

const Font& chooseFont(std::string_view name, std::vector<std::string>& warnings) {
    const art::FontChoice choice = art::chooseFont(name);
    if (!choice.known) warnings.push_back(art::unknownFontWarning(name, choice.font));
    return table().fontOf(choice.font);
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
