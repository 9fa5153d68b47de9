// Test names from the texts of table cases: letters and digits kept, each run of anything else
// one '_' (none at the end).
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

namespace detail {

inline void appendNamePart(std::string& name, std::string_view text, size_t limit) {
    bool gap = false;
    for (char ch : text) {
        if (name.size() >= limit) break;
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            gap = true;
            continue;
        }
        if (gap && !name.empty() && name.back() != '_') name += '_';
        name += ch;
        gap = false;
    }
}

}  // namespace detail

inline std::string caseName(std::string_view text) {
    std::string name;
    detail::appendNamePart(name, text, std::string::npos);
    return name.empty() ? "_" : name;
}

// With the case's index first, for tables whose texts are long or alike: about 40 characters.
inline std::string caseName(size_t index, std::string_view text) {
    std::string name = std::to_string(index) + "_";
    detail::appendNamePart(name, text, 40);
    return name;
}

}  // namespace testsupport
