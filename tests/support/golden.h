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
#include "png_reader.h"

namespace testsupport {

inline bool renewingGoldens() {
    const char* value = std::getenv("OMBREL_RENEW_GOLDENS");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// Compares the picture of the PNG file `made` with the golden picture `golden`, pixel by pixel
// (the bytes of two encodings of one picture may differ). On a mismatch copies `made` to
// `actualPath` and names the first pixel that differs.
inline ::testing::AssertionResult matchesGoldenPicture(const std::filesystem::path& golden,
                                                       const std::filesystem::path& actualPath,
                                                       const std::filesystem::path& made) {
    std::error_code ec;
    if (renewingGoldens()) {
        std::filesystem::copy_file(made, golden, std::filesystem::copy_options::overwrite_existing,
                                   ec);
        std::filesystem::remove(actualPath, ec);
        if (ec) return ::testing::AssertionFailure() << "cannot write " << golden.string();
        return ::testing::AssertionSuccess() << "renewed " << golden.string();
    }
    const Png got = readPng(made.string());
    if (!got.error.empty())
        return ::testing::AssertionFailure() << made.string() << ": " << got.error;
    const Png want = readPng(golden.string());
    std::string difference;
    if (!want.error.empty()) {
        difference = golden.string() + ": " + want.error;
    } else if (want.width != got.width || want.height != got.height) {
        difference = "the picture is " + std::to_string(got.width) + "x" +
                     std::to_string(got.height) + ", the golden one " + std::to_string(want.width) +
                     "x" + std::to_string(want.height);
    } else {
        for (size_t i = 0; i < want.pixels.size() && difference.empty(); ++i)
            if (want.pixels[i] != got.pixels[i]) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %zu,%zu is %06X, the golden one %06X",
                              i % size_t(want.width), i / size_t(want.width),
                              unsigned(got.pixels[i]), unsigned(want.pixels[i]));
                difference = text;
            }
    }
    if (difference.empty()) {
        std::filesystem::remove(actualPath, ec);
        return ::testing::AssertionSuccess();
    }
    std::filesystem::create_directories(actualPath.parent_path(), ec);
    std::filesystem::copy_file(made, actualPath, std::filesystem::copy_options::overwrite_existing,
                               ec);
    return ::testing::AssertionFailure()
           << golden.filename().string() << ": " << difference << "\n  the picture made is "
           << actualPath.string() << "\n  (make goldens renews the golden files)";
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
