// The batch at scale: the files of an archive read in one pass at every number of jobs, and the
// memory the jobs running at once hold kept under one bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive_recipes.h"
#include "batch.h"
#include "files.h"
#include "inputs.h"
#include "temp_dir.h"

namespace {

using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::makeArchive;
using testsupport::TempDir;

// Standard error of a batch whose messages do not matter here.
struct Quiet {
    std::FILE* file = std::fopen("/dev/null", "w");
    ~Quiet() { std::fclose(file); }
};

// Files of many sizes in no order of size, so that the largest-first order of several cores
// is not the archive's.
std::vector<ArchiveItem> manyFiles(int count) {
    std::vector<ArchiveItem> items;
    for (int i = 0; i < count; ++i) {
        const int size = 1 + (i * 37) % count;
        items.push_back({"F" + std::to_string(1000 + i) + ".ANS", std::string(size_t(size), 'x')});
    }
    return items;
}

class OnePass : public ::testing::TestWithParam<ArchiveFormat> {};

// Several jobs reading one archive out of its order went back to its first header for nearly
// every file: the more jobs, the slower.
TEST_P(OnePass, TheFilesOfAnArchiveAreReadInOnePassAtEveryJobCount) {
    TempDir t;
    const std::vector<ArchiveItem> items = manyFiles(400);
    t.write("PACK.ZIP", makeArchive(GetParam(), items));
    const Quiet quiet;
    for (int jobs : {1, 3, 8}) {
        exporter::JobList list = exporter::collectJobs({(t / "PACK.ZIP").string()}, false);
        ASSERT_EQ(list.jobs.size(), items.size());
        ASSERT_EQ(list.archives.size(), 1u);
        exporter::BatchSettings settings;
        settings.outputFolder = t / ("out" + std::to_string(jobs));
        settings.jobs = jobs;
        const exporter::BatchCounts counts = exporter::runBatch(list.jobs, settings, quiet.file);
        EXPECT_EQ(counts.made, items.size()) << jobs;
        // The table, then one pass.
        EXPECT_LE(exporter::headersRead(*list.archives[0]), 2 * items.size()) << jobs;
    }
    EXPECT_EQ(testsupport::filesBelow(t / "out8"), testsupport::filesBelow(t / "out1"));
}

// A job that failed before it read (its folder could not be made) left its file waiting: the
// files passed on its way were kept for it to the end of the run.
TEST(Batch, AJobThatFailsStillTakesItsFileOfTheArchive) {
    TempDir t;
    t.write("PACK.ZIP", makeArchive(ArchiveFormat::ZipDeflate,
                                    {{"SUB/A.ANS", std::string(1000, 'a')}, {"Z.ANS", "z"}}));
    // A file where the picture's folder would be.
    t.write("out/PACK.ZIP/SUB", "");
    const Quiet quiet;
    exporter::JobList list = exporter::collectJobs({(t / "PACK.ZIP").string()}, false);
    ASSERT_EQ(list.jobs.size(), 2u);
    exporter::BatchSettings settings;
    settings.outputFolder = t / "out";
    const exporter::BatchCounts counts = exporter::runBatch(list.jobs, settings, quiet.file);
    EXPECT_EQ(counts.made, 1u);
    EXPECT_EQ(counts.failed, 1u);
    EXPECT_EQ(exporter::bytesKept(*list.archives[0]), 0u);
}

INSTANTIATE_TEST_SUITE_P(Archives, OnePass,
                         ::testing::Values(ArchiveFormat::ZipDeflate, ArchiveFormat::SevenZip),
                         [](const auto& p) { return testsupport::formatName(p.param); });

// A file of some size, alone or sharing a reader.
class SizedFile : public exporter::ArtSource {
  public:
    SizedFile(uint64_t size, const void* group) : size_(size), group_(group) {}
    bool read(std::vector<uint8_t>&, std::string&) const override { return false; }
    uint64_t sizeHint() const override { return size_; }
    const void* readerGroup() const override { return group_; }

  private:
    uint64_t size_;
    const void* group_;
};

TEST(Batch, SeveralCoresTakeTheLargestFirstAndTheFilesOfAnArchiveInItsOrder) {
    const int archiveA = 0, archiveB = 0;
    struct File {
        const char* label;
        uint64_t size;
        const void* group;
    };
    const File files[] = {{"small", 5, nullptr},  {"a1", 1, &archiveA}, {"a2", 90, &archiveA},
                          {"large", 50, nullptr}, {"b1", 7, &archiveB}, {"a3", 3, &archiveA},
                          {"b2", 2, &archiveB}};
    std::vector<exporter::Job> jobs;
    for (const File& f : files)
        jobs.push_back({f.label, "", std::make_shared<SizedFile>(f.size, f.group)});
    auto labels = [&](bool severalCores) {
        std::string out;
        for (size_t i : exporter::jobOrder(jobs, severalCores)) out += jobs[i].label + " ";
        return out;
    };
    EXPECT_EQ(labels(false), "small a1 a2 large b1 a3 b2 ");
    EXPECT_EQ(labels(true), "a1 a2 a3 large b1 b2 small ");
}

TEST(Batch, PicturesBorrowTheCoresNoJobTakesAndTheLastLongJobAllOfThem) {
    struct Case {
        size_t cores, busy, lent;
        uint64_t size, others;
        size_t expected;
    };
    const Case cases[] = {
        {15, 1, 0, 100, 0, 14},      // one file alone
        {15, 15, 0, 10, 1000, 0},    // every core runs a job
        {15, 5, 6, 10, 1000, 4},     // what the jobs and loans leave
        {15, 15, 0, 100, 1300, 14},  // it outlasts the rest spread over 14 cores
        {15, 15, 0, 100, 1400, 0},   // it does not
        {15, 15, 0, 100, 100, 14},   // two long jobs both borrow: each outlasts the other
        {1, 1, 0, 100, 0, 0},       {2, 2, 0, 100, 50, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exporter::threadsToLend(c.cores, c.busy, c.lent, c.size, c.others), c.expected)
            << c.cores << " cores, " << c.busy << " busy, " << c.lent << " lent, size " << c.size
            << " against " << c.others;
}

// A file that says it is large, and counts how many such files are being read at once.
class LargeFile : public exporter::ArtSource {
  public:
    LargeFile(uint64_t claimed, std::atomic<int>& reading, std::atomic<int>& most)
        : claimed_(claimed), reading_(reading), most_(most) {}
    bool read(std::vector<uint8_t>& bytes, std::string&) const override {
        const int now = ++reading_;
        int seen = most_.load();
        while (now > seen && !most_.compare_exchange_weak(seen, now)) {
        }
        // Long enough for the other jobs to start reading, were they let.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --reading_;
        bytes.assign({'a', 'r', 't'});
        return true;
    }
    uint64_t sizeHint() const override { return claimed_; }

  private:
    uint64_t claimed_;
    std::atomic<int>& reading_;
    std::atomic<int>& most_;
};

// Each job held its file whatever the others held: memory grew with the number of cores.
TEST(Batch, JobsRunAtOnceOnlyAsFarAsTheMemoryBoundHolds) {
    TempDir t;
    const Quiet quiet;
    struct Case {
        uint64_t claimed;
        int most;  // files read at once, at most
    };
    for (const Case c :
         {Case{exporter::BatchMemoryBound / 2, 1}, Case{exporter::BatchMemoryBound / 4, 3}}) {
        std::atomic<int> reading{0}, most{0};
        std::vector<exporter::Job> jobs;
        for (int i = 0; i < 10; ++i) {
            jobs.push_back({"F" + std::to_string(i), "F" + std::to_string(i) + ".png",
                            std::make_shared<LargeFile>(c.claimed, reading, most)});
        }
        exporter::BatchSettings settings;
        settings.outputFolder = t / "out";
        settings.jobs = 8;
        EXPECT_EQ(exporter::runBatch(jobs, settings, quiet.file).made, jobs.size());
        EXPECT_LE(most.load(), c.most) << c.claimed;
        EXPECT_GE(most.load(), 1);
    }
    // A file larger than the bound runs alone, and runs.
    std::atomic<int> reading{0}, most{0};
    const std::vector<exporter::Job> huge = {
        {"H", "H.png", std::make_shared<LargeFile>(2 * exporter::BatchMemoryBound, reading, most)}};
    exporter::BatchSettings settings;
    settings.outputFolder = t / "huge";
    settings.jobs = 8;
    EXPECT_EQ(exporter::runBatch(huge, settings, quiet.file).made, 1u);
}

}  // namespace
