// A run's files drawn on all cores, each picture written under a temporary name and renamed
// into place, with one line on standard error for each file that fails.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "inputs.h"
#include "options.h"

namespace exporter {

struct BatchSettings {
    DrawOptions draw;
    std::filesystem::path outputFolder;
    bool toStandardOutput = false;  // the one job's picture to standard output
    int jobs = 1;
    bool progress = false;  // a progress line on `messages`, which is a terminal
    bool warnings = true;   // false: only failures are reported
};

struct BatchCounts {
    size_t made = 0;
    size_t failed = 0;
};

// Runs every job and reports failures and warnings on `messages`, one line each, named by the
// job's label.
BatchCounts runBatch(const std::vector<Job>& jobs, const BatchSettings& settings,
                     std::FILE* messages);

// One file into one picture written at `picture` (through a temporary file beside it).
// Gives false with a reason; warnings are added to `warnings`.
bool exportToFile(const ArtSource& source, const DrawOptions& draw,
                  const std::filesystem::path& picture, std::vector<std::string>& warnings,
                  std::string& error);

}  // namespace exporter
