// A stand-in for the text view until its own definition is linked in.
#include "textart/textview.h"

__attribute__((weak)) void viewTextFile(const char*) {}
