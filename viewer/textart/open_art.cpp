#include "textart/open_art.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "textart/viewed_file.h"

ViewedFile viewedFile;

namespace {

// The longest message the message box holds on one row.
constexpr int MessageColumns = 76;

void say(std::string text) {
    // The readers' reasons start in lower case, for the middle of a line; here one stands alone
    // ("not text art: ..." becomes "Not text art: ...", "iCE Draw IDF: ..." stays as it is).
    if (text.size() > 1 && std::islower(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    std::snprintf(viewedFile.message, sizeof viewedFile.message, "%.*s", MessageColumns,
                  text.c_str());
}

}  // namespace

bool openArt(const char* name) {
    viewedFile.file = art::ArtFile{};
    viewedFile.display = FileDisplay{};
    viewedFile.message[0] = 0;
    if (!viewedFile.input.open(name)) {
        say(std::string("Can't open ") + name);
        return false;
    }
    viewedFile.file = art::open(viewedFile.input, name);
    const art::ArtFile& file = viewedFile.file;
    if (!file.drawable()) {
        say(file.refusal);
        closeArt();
        return false;
    }
    FileDisplay& d = viewedFile.display;
    d.brightBackgrounds = file.iceColours();
    // A font the file brings comes before the one SAUCE names. A name outside SAUCE's list is
    // shown in its fallback without a message, which would stop the view.
    d.font = art::chooseFont(file.hasOwnFont() ? std::string_view() : file.fontName()).font;
    d.eightDots = file.letterSpacing() == art::LetterSpacing::EightDots || d.font.eightDots;
    if (const art::Palette16* palette = file.palette()) {
        d.ownColours = true;
        std::memcpy(d.colour, palette->colour, sizeof d.colour);
    }
    return true;
}

void closeArt() {
    viewedFile.input.close();
}
