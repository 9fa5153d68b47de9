// Decoding the largest corpus images into the emulated frame, beside giflib's DGifSlurp of the
// same bytes in the same run; both read from memory. The figure to watch is the ratio of our
// time to giflib's, printed for every file at the end against its budget (at most 0.5 on every
// file; the aim is 0.35).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/settings.h"
#include "graphics/gif.h"
#include "graphics/modes.h"
#include "pc/host/testing.h"

namespace {

constexpr double RatioBudget = 0.5;
constexpr double RatioAim = 0.35;

struct Picture {
    const char* name;
    int images;
};

const Picture Pictures[] = {
    {"gen-harvesters-1280x1024.gif", 1}, {"gen-harvesters-1280x1024-il.gif", 1},
    {"wuffs-harvesters.gif", 1},         {"gen-harvesters-800x600.gif", 1},
    {"imagegif-sample_big.gif", 259},
};

std::vector<uint8_t> load(const char* name) {
    std::ifstream in(std::filesystem::path(GIF_CORPUS_DIR) / name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

int readMemory(GifFileType* gif, GifByteType* dst, int n) {
    auto* m = static_cast<Memory*>(gif->UserData);
    size_t count = std::min(size_t(n), m->bytes->size() - m->position);
    std::memcpy(dst, m->bytes->data() + m->position, count);
    m->position += count;
    return int(count);
}

void ours(benchmark::State& state, const Picture& p) {
    const std::vector<uint8_t> bytes = load(p.name);
    if (bytes.empty()) {
        state.SkipWithError("corpus file missing");
        return;
    }
    pc::testing::boot();
    viewerSettings.vesaPresent = detectVesa();
    std::string keys;
    for (int k = 0; k < p.images; ++k) keys += "idle; key Enter; ";
    for (auto _ : state) {
        state.PauseTiming();
        pc::testing::addKeys(keys);
        state.ResumeTiming();
        sourceFromBytes(gifSource, bytes.data(), bytes.size());
        if (readGif() != GifOk) state.SkipWithError("decoding failed");
    }
    sourceFromBytes(gifSource, nullptr, 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void giflib(benchmark::State& state, const Picture& p) {
    const std::vector<uint8_t> bytes = load(p.name);
    if (bytes.empty()) {
        state.SkipWithError("corpus file missing");
        return;
    }
    for (auto _ : state) {
        Memory m{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&m, readMemory, &error);
        if (gif == nullptr || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
        if (gif != nullptr) DGifCloseFile(gif, &error);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Keeps each run's CPU time per iteration (time spent waiting for a core on a shared machine
// does not count) so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Picture& p : Pictures) {
        benchmark::RegisterBenchmark((std::string("ours/") + p.name).c_str(), ours, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("giflib/") + p.name).c_str(), giflib, p)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double sumOurs = 0, sumTheirs = 0;
    for (const Picture& p : Pictures) {
        auto o = reporter.times.find(std::string("ours/") + p.name);
        auto g = reporter.times.find(std::string("giflib/") + p.name);
        if (o == reporter.times.end() || g == reporter.times.end() || g->second <= 0) continue;
        const double ratio = o->second / g->second;
        std::printf("ratio ours/giflib %-34s %.2f (budget %.2f, aim %.2f)%s\n", p.name, ratio,
                    RatioBudget, RatioAim, ratio > RatioBudget ? " over budget" : "");
        sumOurs += o->second;
        sumTheirs += g->second;
    }
    if (sumTheirs > 0) std::printf("ratio ours/giflib overall %.2f\n", sumOurs / sumTheirs);
    benchmark::Shutdown();
    return 0;
}
