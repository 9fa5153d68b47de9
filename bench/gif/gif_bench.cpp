// Decoding every corpus GIF into the emulated frame, beside giflib's DGifSlurp of the same
// bytes in the same run; both read from memory, and ours waits for a key after each image as
// the viewer does. The figure to watch is the ratio of our time to giflib's, printed for every
// file at the end against its budget: at most 1.0 on every file, 0.30 on the large single
// pictures, 0.05 on the 259-image animation.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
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

namespace fs = std::filesystem;

constexpr double EveryFileBudget = 1.0;

// Files with budgets of their own.
struct Budget {
    const char* name;
    double ratio;
};
const Budget Budgets[] = {
    {"gen-harvesters-1280x1024.gif", 0.30}, {"gen-harvesters-1280x1024-il.gif", 0.30},
    {"wuffs-harvesters.gif", 0.30},         {"gen-harvesters-800x600.gif", 0.30},
    {"imagegif-sample_big.gif", 0.05},
};

double budgetOf(const std::string& name) {
    for (const Budget& b : Budgets)
        if (name == b.name) return b.ratio;
    return EveryFileBudget;
}

struct Picture {
    std::string name;
    std::vector<uint8_t> bytes;
    int waits = 0;  // the key waits the viewer makes for this file
};

std::vector<uint8_t> load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

std::string keysFor(int waits) {
    std::string keys;
    for (int k = 0; k < waits; ++k) keys += "idle; key Enter; ";
    return keys;
}

// A fresh machine as the viewer finds it.
void bootViewer() {
    pc::testing::boot();
    viewerSettings.vesaPresent = detectVesa();
}

// Whether the file is read to its end with this many keys (the machine ends at a key wait
// the script lacks).
bool enoughKeys(const Picture& p, int waits) {
    bootViewer();
    pc::testing::addKeys(keysFor(waits));
    sourceFromBytes(gifSource, p.bytes.data(), p.bytes.size());
    bool enough = true;
    try {
        readGif();
    } catch (const pc::testing::ProgramExit&) {
        enough = false;
    }
    sourceFromBytes(gifSource, nullptr, 0);
    return enough;
}

int readMemory(GifFileType* gif, GifByteType* dst, int n);

struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

// The images giflib finds, where the viewer's count of key waits usually is.
int giflibImages(const Picture& p) {
    Memory m{&p.bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&m, readMemory, &error);
    if (gif == nullptr) return 0;
    DGifSlurp(gif);
    const int images = gif->ImageCount;
    DGifCloseFile(gif, &error);
    return images;
}

// The fewest keys that take the viewer through the file: giflib's count of images when it is
// that, else found by bisection.
int waitsOf(const Picture& p) {
    const int guess = giflibImages(p);
    if (enoughKeys(p, guess) && (guess == 0 || !enoughKeys(p, guess - 1))) return guess;
    if (enoughKeys(p, 0)) return 0;
    int low = 0, high = 1;
    while (!enoughKeys(p, high)) {
        low = high;
        high *= 2;
    }
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (enoughKeys(p, middle) ? high : low) = middle;
    }
    return high;
}

std::vector<Picture> corpus() {
    std::vector<Picture> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(GIF_CORPUS_DIR, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".gif")
            out.push_back({entry.path().filename().string(), load(entry.path())});
    std::sort(out.begin(), out.end(),
              [](const Picture& a, const Picture& b) { return a.name < b.name; });
    for (Picture& p : out) p.waits = waitsOf(p);
    return out;
}

int readMemory(GifFileType* gif, GifByteType* dst, int n) {
    auto* m = static_cast<Memory*>(gif->UserData);
    size_t count = std::min(size_t(n), m->bytes->size() - m->position);
    std::memcpy(dst, m->bytes->data() + m->position, count);
    m->position += count;
    return int(count);
}

void ours(benchmark::State& state, const Picture* p) {
    bootViewer();
    const std::string keys = keysFor(p->waits);
    // The key presses are queued inside the timed loop: pausing the timer around them cost
    // 0.42 us an iteration, more than the viewer takes to show a small file.
    for (auto _ : state) {
        pc::testing::addKeys(keys);
        sourceFromBytes(gifSource, p->bytes.data(), p->bytes.size());
        benchmark::DoNotOptimize(readGif());
    }
    sourceFromBytes(gifSource, nullptr, 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p->bytes.size()));
}

void giflib(benchmark::State& state, const Picture* p) {
    for (auto _ : state) {
        Memory m{&p->bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&m, readMemory, &error);
        if (gif != nullptr) {
            benchmark::DoNotOptimize(DGifSlurp(gif));
            DGifCloseFile(gif, &error);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p->bytes.size()));
}

// Keeps each run's CPU time per iteration (time spent waiting for a core on a shared machine
// does not count) so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Picture> pictures = corpus();
    for (const Picture& p : pictures) {
        benchmark::RegisterBenchmark(("ours/" + p.name).c_str(), ours, &p)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.05);
        benchmark::RegisterBenchmark(("giflib/" + p.name).c_str(), giflib, &p)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.05);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int over = 0, compared = 0;
    double worst = 0;
    for (const Picture& p : pictures) {
        auto o = reporter.times.find("ours/" + p.name);
        auto g = reporter.times.find("giflib/" + p.name);
        if (o == reporter.times.end() || g == reporter.times.end() || g->second <= 0) continue;
        const double ratio = o->second / g->second;
        const double budget = budgetOf(p.name);
        ++compared;
        worst = std::max(worst, ratio / budget);
        if (ratio > budget) ++over;
        std::printf("ratio ours/giflib %-46s %4d images %.3f (budget %.2f)%s\n", p.name.c_str(),
                    p.waits, ratio, budget, ratio > budget ? " OVER BUDGET" : "");
    }
    if (compared > 0)
        std::printf("%d files, %d over budget; the worst at %.2f of its budget\n", compared, over,
                    worst);
    benchmark::Shutdown();
    return 0;
}
