#include "art/fonts.h"

#include <array>
#include <cctype>

#include "pc/host/code_page_fonts.h"
#include "pc/host/code_pages.h"
#include "pc/host/cp437.h"

namespace art {

namespace {

// The cell heights of the IBM fonts SAUCE names. VGA25G is the 8x19 font of a graphics mode,
// which this build does not have: SAUCE draws it as VGA.
struct IbmBase {
    std::string_view key;
    std::string_view drawnAs;
    int height;
};
constexpr std::array<IbmBase, 5> IbmBases{{
    {"ibm vga", "IBM VGA", 16},
    {"ibm vga50", "IBM VGA50", 8},
    {"ibm vga25g", "IBM VGA", 16},
    {"ibm ega", "IBM EGA", 14},
    {"ibm ega43", "IBM EGA43", 8},
}};
constexpr std::array<std::string_view, 5> IbmNames{"IBM VGA", "IBM VGA50", "IBM VGA25G", "IBM EGA",
                                                   "IBM EGA43"};

// The code pages SAUCE lists after an IBM font's name.
constexpr std::array<std::string_view, 22> SauceCodePages{
    "437", "720", "737", "775", "819", "850", "852", "855", "857", "858", "860",
    "861", "862", "863", "864", "865", "866", "869", "872", "KAM", "MAZ", "MIK"};

// SAUCE's Amiga fonts. This build has Topaz 1 (Kickstart 1.x): the others fall back to it.
constexpr std::array<std::string_view, 8> AmigaNames{
    "Amiga Topaz 1",    "Amiga Topaz 1+",    "Amiga Topaz 2",      "Amiga Topaz 2+",
    "Amiga P0T-NOoDLE", "Amiga MicroKnight", "Amiga MicroKnight+", "Amiga mOsOul"};

// No Debian package has PETSCII or ATASCII glyphs in their own order: SAUCE names them, and
// they are drawn in IBM VGA.
constexpr std::array<std::string_view, 3> OtherNames{"C64 PETSCII unshifted", "C64 PETSCII shifted",
                                                     "Atari ATASCII"};

// The names ansilove's users type, as the SAUCE names they stand for.
struct ShortName {
    std::string_view name;
    std::string_view sauceName;
};
constexpr std::array<ShortName, 13> ShortNames{{
    {"80x25", "IBM VGA"},
    {"80x50", "IBM VGA50"},
    {"amiga", "Amiga Topaz 2"},
    {"topaz", "Amiga Topaz 2"},
    {"topaz+", "Amiga Topaz 2+"},
    {"topaz500", "Amiga Topaz 1"},
    {"topaz500+", "Amiga Topaz 1+"},
    {"topaz1200", "Amiga Topaz 2"},
    {"topaz1200+", "Amiga Topaz 2+"},
    {"microknight", "Amiga MicroKnight"},
    {"microknight+", "Amiga MicroKnight+"},
    {"mosoul", "Amiga mOsOul"},
    {"pot-noodle", "Amiga P0T-NOoDLE"},
}};

// Lower case, each run of spaces one space, none at either end.
std::string key(std::string_view name) {
    std::string k;
    for (char c : name) {
        if (c == ' ' && (k.empty() || k.back() == ' ')) continue;
        k += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view k) {
    for (std::string_view n : names)
        if (key(n) == k) return true;
    return false;
}

Font ibmFont(const IbmBase& base, int codePage) {
    const pc::CodePageFont* glyphs = &pc::CodePageFonts[0];
    for (const pc::CodePageFont& f : pc::CodePageFonts)
        if (f.codePage == codePage) glyphs = &f;
    Font font;
    font.name = std::string(base.drawnAs);
    if (glyphs->codePage != 437) font.name += " " + std::to_string(glyphs->codePage);
    font.height = base.height;
    font.glyphs = base.height == 16   ? glyphs->font8x16
                  : base.height == 14 ? glyphs->font8x14
                                      : glyphs->font8x8;
    font.glyphs16 = glyphs->font8x16;
    font.glyphs14 = glyphs->font8x14;
    font.glyphs8 = glyphs->font8x8;
    font.codePage = glyphs->codePage;
    return font;
}

Font vga() {
    return ibmFont(IbmBases[0], 437);
}

Font topaz() {
    Font font;
    font.name = "Amiga Topaz 1";
    font.height = 16;
    font.glyphs = font.glyphs16 = pc::Topaz8x16;
    font.glyphs14 = pc::Topaz8x14;
    font.glyphs8 = pc::Topaz8x8;
    font.codePage = 0;
    font.eightDots = true;
    return font;
}

// Fills `choice` for an IBM font's name, with or without a code page; false for any other name.
bool ibmChoice(const std::string& k, FontChoice& choice) {
    for (const IbmBase& base : IbmBases) {
        if (!k.starts_with(base.key)) continue;
        const std::string_view rest = std::string_view(k).substr(base.key.size());
        if (rest.empty()) {
            choice = {ibmFont(base, 437), true};
            return true;
        }
        if (rest.front() != ' ') continue;
        const std::string_view page = rest.substr(1);
        for (std::string_view listedPage : SauceCodePages) {
            if (key(listedPage) != page) continue;
            const int number = std::isdigit(static_cast<unsigned char>(page.front()))
                                   ? std::stoi(std::string(page))
                                   : 437;
            choice = {ibmFont(base, number), true};
            return true;
        }
        choice = {ibmFont(base, 437), false};
        return true;
    }
    return false;
}

}  // namespace

FontChoice chooseFont(std::string_view name) {
    std::string k = key(name);
    if (k.empty()) return {vga(), true};
    for (const ShortName& s : ShortNames)
        if (k == s.name) k = key(s.sauceName);
    // A code page by its number, with or without "cp".
    const std::string page = k.starts_with("cp") ? k.substr(2) : k;
    if (listed(SauceCodePages, page) && std::isdigit(static_cast<unsigned char>(page.front())))
        k = "ibm vga " + page;
    FontChoice choice;
    if (ibmChoice(k, choice)) return choice;
    if (listed(AmigaNames, k)) return {topaz(), true};
    if (listed(OtherNames, k)) return {vga(), true};
    // SAUCE draws an Amiga font it does not know in Topaz 1.
    if (k.starts_with("amiga ")) return {topaz(), false};
    return {vga(), false};
}

char32_t codePointOf(const Font& font, uint8_t byte) {
    if (font.codePage == 0) return byte;
    if (byte < 0x80 || font.codePage == 437) return pc::Cp437ToUnicode[byte];
    for (const pc::CodePageTable& t : pc::CodePageTables)
        if (t.number == font.codePage) return t.upper[byte - 0x80];
    return pc::Cp437ToUnicode[byte];
}

std::string unknownFontWarning(std::string_view name, const Font& drawn) {
    return "no font \"" + std::string(name) + "\": drawn with " + drawn.name;
}

std::vector<FontListing> fontListing() {
    std::vector<FontListing> list;
    const auto add = [&](std::string_view name, bool shortName) {
        list.push_back({std::string(name), chooseFont(name).font.name, shortName});
    };
    for (std::string_view base : IbmNames) {
        add(base, false);
        for (std::string_view page : SauceCodePages)
            add(std::string(base) + " " + std::string(page), false);
    }
    for (std::string_view n : AmigaNames) add(n, false);
    for (std::string_view n : OtherNames) add(n, false);
    for (const ShortName& s : ShortNames) add(s.name, true);
    for (std::string_view page : SauceCodePages)
        if (std::isdigit(static_cast<unsigned char>(page.front()))) add(page, true);
    return list;
}

}  // namespace art
