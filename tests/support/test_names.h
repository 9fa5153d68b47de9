// Test names from the names of table cases: letters and digits kept, '_' for the rest.
#pragma once

#include <cctype>
#include <string>

namespace testsupport {

inline std::string caseName(const char* name) {
    std::string out = name;
    for (char& ch : out)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return out;
}

}  // namespace testsupport
