// Snapshot speed: `snap NAME` of an 80x25 text screen (the budget is 2 ms: the scanout, NAME.png
// and NAME.txt, written to a folder) and of a mode 13h picture.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pc/host/snapshot.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace {

namespace fs = std::filesystem;

struct SnapFolder {
    fs::path path;
    SnapFolder() {
        std::string templ = (fs::temp_directory_path() / "snap-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) != nullptr) path = templ;
    }
    ~SnapFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const SnapFolder& folder() {
    static const SnapFolder f;
    return f;
}

void boot() {
    pc::testing::boot({"--snap-dir=" + folder().path.string()});
}

// A text screen as the viewer shows art: every code and every attribute, line graphics too.
void textScreen() {
    boot();
    uint8_t* text = pc::farPtr(pc::TextSegment, 0);
    for (int i = 0; i < 80 * 25; ++i) {
        text[2 * i] = uint8_t(i * 7);
        text[2 * i + 1] = uint8_t(i * 13);
    }
}

// Mode 13h with a picture of bands in all 256 colours.
void graphicsScreen() {
    boot();
    pc::Regs r;
    r.ax = 0x0013;
    pc::int86(0x10, r);
    uint8_t* frame = pc::farPtr(pc::GraphicsSegment, 0);
    for (int i = 0; i < 320 * 200; ++i) frame[i] = uint8_t(i / 320 + i % 320 / 16);
}

void snap(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        if (!pc::writeSnapshot("shot", error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

void TextSnapshot(benchmark::State& state) {
    textScreen();
    snap(state);
}
BENCHMARK(TextSnapshot)->Unit(benchmark::kMillisecond);

void GraphicsSnapshot(benchmark::State& state) {
    graphicsScreen();
    snap(state);
}
BENCHMARK(GraphicsSnapshot)->Unit(benchmark::kMillisecond);

// Keeps the text snapshot's time for the budget printed after the usual report.
class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.benchmark_name() == "TextSnapshot" && run.iterations > 0)
                textMs_ = run.GetAdjustedRealTime();
    }
    double textMs() const { return textMs_; }

  private:
    double textMs_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.textMs() >= 0)
        std::printf("80x25 text-screen snapshot: %.3f ms (budget 2 ms): %s\n", reporter.textMs(),
                    reporter.textMs() <= 2.0 ? "within budget" : "OVER BUDGET");
    benchmark::Shutdown();
    return 0;
}
