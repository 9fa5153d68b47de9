// Helpers of the viewer tests: temporary folders, fixture files, the text memory of the
// machine under test, and the snapshots of headless runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace fs = std::filesystem;

using testsupport::TempDir;

std::string readFile(const fs::path& path);

// A SAUCE record as the writer tools make it: text fields padded with blanks.
struct SauceFields {
    std::string id = "SAUCE";
    std::string version = "00";
    std::string title;
    std::string author;
    std::string group;
    std::string date = "19941001";
    uint32_t fileSize = 0;
    uint8_t dataType = 1;
    uint8_t fileType = 1;
    uint8_t tFlags = 0;
};
std::string sauceRecord(const SauceFields& f);

// Text memory of the machine under test (offsets count bytes from B800:0000).
std::string textRow(int row);  // 80 characters as code page 437 bytes
uint8_t charAt(int column, int row);
uint8_t attrAt(int column, int row);
std::vector<uint8_t> textMemory();

// A snapshot NAME.txt of a text mode: its first line and the rows as shown.
struct Snapshot {
    std::string mode;               // "mode 03h ..."
    std::vector<std::string> rows;  // UTF-8, as written
    std::vector<std::vector<uint8_t>> attrs;
    bool ok = false;
    // The cells of a row from `column`, as UTF-8 text of `count` characters.
    std::string text(int row, int column = 0, int count = 80) const;
    uint8_t attr(int column, int row) const { return attrs.at(size_t(row)).at(size_t(column)); }
};
Snapshot readSnapshot(const fs::path& file);

// The Unicode form of a code page 437 byte, as the snapshots write it (code 0 as a blank).
std::string cp437ToUtf8(uint8_t c);
// A 4000-byte screen image as the snapshot rows of its characters.
std::string imageRowText(const uint8_t* image, int row);
std::string imageText(const uint8_t* image, int row, int column, int count);

// Runs the real ombrel headless in `startDir` with `home` as its own directory.
struct RunResult {
    int status = -1;
    std::string stderrText;
};
RunResult runOmbrel(const fs::path& startDir, const fs::path& home, const fs::path& snapDir,
                    const std::string& keys, const std::vector<std::string>& args = {},
                    const std::vector<std::string>& layerOptions = {});
