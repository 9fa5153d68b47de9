// The lines of a text file, as the tests read the snapshots and reports the programs write.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> readLines(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

}  // namespace testsupport
