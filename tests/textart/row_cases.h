// Recipes for the rows that line ends and drawing reach, shared by the tests of every target:
// each draws a full block at column 0 of `markRow` and nothing else at column 0 between row 0
// and it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct RowCase {
    const char* name;
    std::string art;
    int markRow;
    uint16_t usedRows;  // page-buffer targets only
};

inline void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

inline const std::vector<RowCase>& rowCases() {
    static const std::vector<RowCase> cases = {
        {"lone LF starts the next row", "ab\n\xdb", 1, 2},
        {"CR LF is one line end", "ab\r\n\xdb", 1, 2},
        {"LF after CR LF is another line end", "ab\r\n\n\xdb", 2, 3},
        {"LF CR is one line end", "ab\n\r\xdb", 1, 2},
        {"LF CR LF is one line end", "ab\n\r\n\xdb", 1, 2},
        {"LF CR LF CR is two", "ab\n\r\n\r\xdb", 2, 3},
        {"LF, a sequence and CR are one line end", "ab\n\x1b[0m\r\xdb", 1, 2},
        {"LF, a sequence and CR LF are one line end", "ab\n\x1b[0m\r\n\xdb", 1, 2},
        {"CR after CR LF is another line end", "ab\r\n\r\xdb", 2, 3},
        {"three lone LFs", "ab\n\n\n\xdb", 3, 4},
        {"art below the last cursor row counts", "\x1b[5;1H\xdb\x1b[H", 4, 5},
    };
    return cases;
}
