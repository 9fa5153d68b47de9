// ombrel-export over every art file of the corpus, PNG written to files as the program writes
// them: files a second and MB of art a second on one core and on all cores. The budget: the
// whole corpus on all cores in well under a tenth of a second. versus-ansilove.sh beside this
// file compares one core with ansilove, run once a file; the goal there is ten times faster.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "batch.h"
#include "inputs.h"

namespace {

namespace fs = std::filesystem;

constexpr double CorpusBudgetMs = 100;

struct Corpus {
    std::vector<exporter::Job> jobs;
    size_t bytes = 0;
};

const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus out;
        std::error_code ec;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(ART_CORPUS_DIR, ec))
            if (entry.is_regular_file() && exporter::hasArtExtension(entry.path()))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            out.bytes += bytes.size();
            out.jobs.push_back({f.filename().string(), f.filename().string() + ".png",
                                std::make_shared<exporter::MemoryFile>(std::move(bytes))});
        }
        return out;
    }();
    return c;
}

int allCores() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void exportCorpus(benchmark::State& state) {
    const Corpus& c = corpus();
    if (c.jobs.empty()) {
        state.SkipWithError("the art corpus is not there");
        return;
    }
    const fs::path out = fs::temp_directory_path() / ("export-bench-" + std::to_string(::getpid()));
    exporter::BatchSettings settings;
    settings.outputFolder = out;
    settings.jobs = int(state.range(0));
    // Font warnings would repeat every round: only failures matter here.
    std::FILE* quiet = std::fopen("/dev/null", "w");
    size_t failed = 0;
    for (auto _ : state) failed += exporter::runBatch(c.jobs, settings, quiet).failed;
    std::fclose(quiet);
    if (failed != 0) state.SkipWithError("some files failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.jobs.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytes));
    state.counters["files"] = double(c.jobs.size());
    std::error_code ec;
    fs::remove_all(out, ec);
}

BENCHMARK(exportCorpus)
    ->Name("ExportCorpus/jobs")
    ->Arg(1)
    ->Arg(allCores())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Prints the all-cores figure against its budget after the usual report.
class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0 && run.benchmark_name() == "ExportCorpus/jobs/" +
                                                                  std::to_string(allCores()) +
                                                                  "/real_time")
                corpusMs_ = run.GetAdjustedRealTime();
    }
    double corpusMs() const { return corpusMs_; }

  private:
    double corpusMs_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.corpusMs() >= 0)
        std::printf("%zu corpus files on %d cores: %.1f ms (budget %.0f ms): %s\n",
                    corpus().jobs.size(), allCores(), reporter.corpusMs(), CorpusBudgetMs,
                    reporter.corpusMs() < CorpusBudgetMs ? "within budget" : "OVER BUDGET");
    benchmark::Shutdown();
    return 0;
}
