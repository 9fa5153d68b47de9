// Stand-ins for the two viewers until their own definitions are linked in; the real ones
// replace these.
#include "graphics/gif.h"
#include "textart/textview.h"

__attribute__((weak)) void viewTextFile(const char*) {}
__attribute__((weak)) void viewGif(const char*) {}
