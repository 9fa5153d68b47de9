// pellux on the virtual PC.
#include "pc/program.h"
#include "pellux.h"

int main(int argc, char** argv) {
    static const pc::ProgramInfo info{
        "pellux", "PELLUX.EXE",
        "Usage: pellux [options] [FOLDER | ARCHIVE]\n"
        "The dot-cloud demo: reads POINTS1.DAT and points2.dat from the current directory\n"
        "(or from the folder or archive given) and turns and morphs their points until a\n"
        "key is pressed. The pack's point files are installed in\n"
        "PREFIX/share/ombrel-pack/pack (PREFIX as given to cmake --install, /usr/local by\n"
        "default): start pellux there, or name that folder.\n",
        "pellux " PACK_VERSION " (Ombrel art pack)"};
    return pc::run(argc, argv, info, pelluxMain);
}
