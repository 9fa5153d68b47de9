// The headless machine under test as the tests look at it: how a program ended, and the text
// a row of the screen shows.
#pragma once

#include <string>

#include "pc/host/screen.h"
#include "pc/host/testing.h"

namespace testsupport {

// Runs `body` and gives the exit code it ended the program with, or -1 when it returned.
template <class Body>
int exitCodeOf(Body body) {
    try {
        body();
    } catch (const pc::testing::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

// The characters of a text row as code page 437 bytes, without the blanks and NULs at its end.
inline std::string textRow(int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) text += char(pc::screen::cell(row, column).ch);
    while (!text.empty() && (text.back() == ' ' || text.back() == 0)) text.pop_back();
    return text;
}

}  // namespace testsupport
