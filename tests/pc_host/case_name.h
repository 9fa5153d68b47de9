// Readable names for table-driven tests: the case's index and its text, reduced to the letters
// and digits a test name may hold.
#pragma once

#include <cctype>
#include <string>

namespace pctest {

inline std::string caseName(size_t index, const std::string& text) {
    std::string name = std::to_string(index) + "_";
    bool gap = false;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && name.back() != '_') name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
        if (name.size() >= 40) break;
    }
    return name;
}

}  // namespace pctest
