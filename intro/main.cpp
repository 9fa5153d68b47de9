// prelude on the virtual PC.
#include "pc/program.h"
#include "prelude.h"

int main(int argc, char** argv) {
    static const pc::ProgramInfo info{
        "prelude", "PRELUDE.EXE",
        "Usage: prelude [options] [FOLDER | ARCHIVE]\n"
        "The pack's intro: a palette animation over its picture. Esc ends it.\n",
        "prelude " PACK_VERSION " (Ombrel art pack)"};
    return pc::run(argc, argv, info, preludeMain);
}
