// A run's files drawn on all cores, each picture written under a temporary name and renamed
// into place, with one line on standard error for each file that fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "inputs.h"
#include "options.h"

namespace exporter {

// The memory the jobs running at once may hold, whatever the number of cores: each holds its
// file's bytes and its picture's canvas and rows. A job larger than this runs alone.
constexpr uint64_t BatchMemoryBound = uint64_t(512) << 20;

struct BatchSettings {
    DrawOptions draw;
    std::filesystem::path outputFolder;
    bool toStandardOutput = false;  // the one job's picture to standard output
    int jobs = 1;
    bool progress = false;  // a progress line on `messages`, which is a terminal
    bool warnings = true;   // false: only failures are reported
    uint64_t memoryBound = BatchMemoryBound;
};

struct BatchCounts {
    size_t made = 0;
    size_t failed = 0;
};

// The order the batch takes the jobs in: on several cores the largest files first, so that
// none is left to run alone at the end; the files that share a reader keep their order, ranked
// by the largest of them, so that the reader passes through its archive once.
std::vector<size_t> jobOrder(const std::vector<Job>& jobs, bool severalCores);

// How many threads a running job may borrow from `cores` for its picture's compression, with
// `busy` cores running jobs (or about to) and `lent` threads already lent: those no job and no
// loan takes; or, when the job (`size` bytes) would outlast the jobs not done besides it
// (`others` bytes) spread over the other cores, so that the batch's end waits for it alone,
// every core besides its own (the batch then starts no job until they come back).
size_t threadsToLend(size_t cores, size_t busy, size_t lent, uint64_t size, uint64_t others);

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
