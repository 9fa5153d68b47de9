// Golden files: text a test makes compared with a stored copy in the source tree. On a
// mismatch the text made is written beside the build's other outputs and its path is named in
// the failure, ready for a diff. With OMBREL_RENEW_GOLDENS set in the environment (as `make
// goldens` does) the stored copy is written instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"

namespace testsupport {

inline bool renewingGoldens() {
    const char* value = std::getenv("OMBREL_RENEW_GOLDENS");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// FNV-1a, 64 bits, as 16 hex digits: a short stand-in for an image in a golden file.
inline std::string fnv1a64(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(h));
    return text;
}

// Compares `actual` with the golden file `golden`. On a mismatch writes `actual` to
// `actualPath` and names both files and the first line that differs.
inline ::testing::AssertionResult matchesGolden(const std::filesystem::path& golden,
                                                const std::filesystem::path& actualPath,
                                                const std::string& actual) {
    std::error_code ec;
    if (renewingGoldens()) {
        writeBytes(golden, actual);
        std::filesystem::remove(actualPath, ec);
        return ::testing::AssertionSuccess() << "renewed " << golden.string();
    }
    if (!std::filesystem::exists(golden, ec)) {
        writeBytes(actualPath, actual);
        return ::testing::AssertionFailure()
               << "no golden file " << golden.string() << "; the text made is in "
               << actualPath.string() << " (make goldens renews the golden files)";
    }
    const std::string expected = readBytes(golden);
    if (expected == actual) {
        std::filesystem::remove(actualPath, ec);
        return ::testing::AssertionSuccess();
    }
    writeBytes(actualPath, actual);
    std::istringstream e(expected), a(actual);
    std::string el, al;
    int line = 1;
    for (;; ++line) {
        const bool moreE = bool(std::getline(e, el)), moreA = bool(std::getline(a, al));
        if (!moreE || !moreA || el != al) {
            if (!moreE) el = "(end of file)";
            if (!moreA) al = "(end of file)";
            break;
        }
    }
    return ::testing::AssertionFailure()
           << golden.filename().string() << " differs from line " << line << "\n  expected: " << el
           << "\n  actual:   " << al << "\n  diff " << golden.string() << " " << actualPath.string()
           << "\n  (make goldens renews the golden files)";
}

}  // namespace testsupport
