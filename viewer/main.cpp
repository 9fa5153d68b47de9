// ombrel on the virtual PC.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "pc/host/printable.h"
#include "pc/program.h"
#include "shell/ombrel.h"

namespace {

// A mask without wildcards lists only a file of that name. When drive C: has none, the word
// was most likely meant as a folder that does not exist: it still becomes the mask, but the
// user hears of it before the screen starts.
bool namesAnEntry(const std::string& folder, const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return s;
    };
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(folder) / name, ec)) return true;
    const std::string wanted = lower(name);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (lower(it->path().filename().string()) == wanted) return true;
    return false;
}

// Once the settings file exists its masks are used, not the command line's.
void checkMasks(int argc, char** argv, const std::string& folder, const std::string& home) {
    if (folder.empty()) return;  // an archive: its names are read later, by DOS
    const bool saved = namesAnEntry(home, "OM11.CFG");
    for (int m = 1; m <= 4 && m < argc; ++m) {
        const std::string mask = argv[m];
        if (mask.empty() || mask.find_first_of("*?") != std::string::npos) continue;
        if (namesAnEntry(folder, mask)) continue;
        if (saved)
            std::fprintf(stderr,
                         "ombrel: no file or folder is named \"%s\"; the masks saved in "
                         "OM11.CFG are used\n",
                         pc::printable(mask).c_str());
        else
            std::fprintf(stderr,
                         "ombrel: no file or folder is named \"%s\"; it is taken as file mask %d\n",
                         pc::printable(mask).c_str(), m);
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const pc::ProgramInfo info{
        "ombrel", "OMBREL.EXE",
        "Usage: ombrel [options] [FOLDER | ARCHIVE] [MASK1 [MASK2 [MASK3 [MASK4]]]]\n"
        "Views the art files of the current directory that match the four masks\n"
        "(default *.ANS *.GIF *.NFO *.DOC). Quote the masks so the shell leaves them alone:\n"
        "  ombrel '*.ANS' '*.TXT'\n"
        "A folder or an art pack's archive (zip, 7z, rar, lha, tar, cab, iso) given among\n"
        "the arguments is browsed instead of the current directory:\n"
        "  ombrel ~/art/pack.zip '*.ANS'\n"
        "The folders and archives of a folder are listed after its files: Enter goes into\n"
        "one and Backspace goes up, so a whole collection is walked from its top:\n"
        "  ombrel ~/art\n"
        "Options > Show Folders turns this off.\n"
        "Art is shown in the font its SAUCE record names (the IBM code pages, the Amiga's\n"
        "Topaz); ombrel-export --list-fonts lists the names and what each is drawn in.\n"
        "A piece its SAUCE record marks as an ANSiMation plays as it arrived over a modem,\n"
        "at 28800 bps; Options > Baud Rate plays every text file at a rate, or none (Off).\n"
        "While it plays, Left and Right change the rate and End draws the rest at once.\n"
        "Once OM11.CFG exists (written at Quit to DOS), its saved masks are used instead:\n"
        "change them with File > Set File Masks, or delete the file to start afresh.\n"
        "The installed pack lies in PREFIX/share/ombrel-pack/pack (PREFIX as given to\n"
        "cmake --install, /usr/local by default): start ombrel there or name the folder.\n",
        "ombrel " PACK_VERSION " (Ombrel art pack)", checkMasks};
    return pc::run(argc, argv, info, ombrelMain);
}
