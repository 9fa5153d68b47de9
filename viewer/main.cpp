// ombrel on the virtual PC.
#include "pc/program.h"
#include "shell/ombrel.h"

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
        "Art is shown in the font its SAUCE record names (the IBM code pages, the Amiga's\n"
        "Topaz); ombrel-export --list-fonts lists the names and what each is drawn in.\n"
        "Once OM11.CFG exists (written at Quit to DOS), its saved masks are used instead:\n"
        "change them with File > Set File Masks, or delete the file to start afresh.\n"
        "The installed pack lies in PREFIX/share/ombrel-pack/pack (PREFIX as given to\n"
        "cmake --install, /usr/local by default): start ombrel there or name the folder.\n"};
    return pc::run(argc, argv, info, ombrelMain);
}
