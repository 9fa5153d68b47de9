// Helpers of the viewer tests: fixture files, the text memory of the machine under test, and
// headless runs of the real ombrel. Folders, files and snapshots come from the shared kit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "run_program.h"
#include "snapshot_reader.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

using testsupport::readBytes;
using testsupport::readSnapshot;
using testsupport::RunResult;
using testsupport::Snapshot;
using testsupport::TempDir;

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

// The Unicode form of a code page 437 byte, as the snapshots write it (code 0 as a blank).
std::string cp437ToUtf8(uint8_t c);
// A 4000-byte screen image as the snapshot rows of its characters.
std::string imageRowText(const uint8_t* image, int row);
std::string imageText(const uint8_t* image, int row, int column, int count);

// Runs the real ombrel headless in `startDir` with `home` as its own directory.
RunResult runOmbrel(const fs::path& startDir, const fs::path& home, const fs::path& snapDir,
                    const std::string& keys, const std::vector<std::string>& args = {},
                    const std::vector<std::string>& layerOptions = {});
