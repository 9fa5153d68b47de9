// Rendering 64 KB of colourful ANSI art into the page buffer, as cells and as overview pixels,
// from memory and from a DOS file (the viewer's own path), beside a bare loop over the same
// bytes in the same run: it reads each byte, tests it for a control byte and stores it with an
// attribute into a page buffer. The figures to watch are printed at the end as ratios to that
// loop against their budgets: 1.0 into the page buffer from memory, 0.8 from a DOS file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pc/files.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"

#include "textart/open_art.h"
#include "textart/render.h"
#include "textart/textview.h"

namespace {

constexpr size_t ArtBytes = 64 * 1024;

// Rows of shaded blocks, half blocks and letters with a colour change every few cells, some
// cursor moves and bold or blink runs: what scene art looks like to the interpreter. All of it
// fits within the 409 rows, so every byte is read.
std::string colourfulArt() {
    static const uint8_t glyphs[] = {0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, 0xDD, 0xDE,
                                     ' ',  'a',  'R',  '#',  0xC4, 0xCD, 0xBA, 0xFE};
    std::string art = "\x1b[0m\x1b[2J";
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    while (art.size() < ArtBytes) {
        int column = 0;
        // 79 cells and a line end: a full row of 80 would wrap before its CR LF.
        while (column < 79) {
            uint32_t r = next();
            if (r % 3 == 0) {
                art += "\x1b[" + std::to_string(r % 2) + ";" + std::to_string(30 + r / 2 % 8) +
                       ";" + std::to_string(40 + r / 16 % 8) + "m";
            } else if (r % 11 == 0) {
                art += "\x1b[" + std::to_string(30 + r % 8) + "m";
            } else if (r % 29 == 0 && column < 74) {
                art += "\x1b[3C";
                column += 3;
            }
            int run = 1 + int(r % 4);
            for (int i = 0; i < run && column < 79; ++i, ++column)
                art += char(glyphs[(r >> 3 ^ uint32_t(i)) % sizeof glyphs]);
        }
        art += "\r\n";
    }
    art.resize(ArtBytes);
    return art;
}

void renderArt(benchmark::State& state, RenderTarget target) {
    const std::string art = colourfulArt();
    std::vector<uint8_t> page(PageBufferBytes);
    keyState = 0;
    pauseHeld = 0;
    uint16_t rows = 0;
    for (auto _ : state) {
        rows = renderAnsiBytes(reinterpret_cast<const uint8_t*>(art.data()), art.size(), target,
                               page.data());
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(art.size()));
    state.counters["rows"] = rows;
    if (rows == 0 || rows >= 409) state.SkipWithError("the art must fill less than the page");
}

void BM_RenderPageText(benchmark::State& state) {
    renderArt(state, RenderTarget::PageText);
}
void BM_RenderOverview(benchmark::State& state) {
    renderArt(state, RenderTarget::Overview);
}

// The view's own path: the file opened and read through DOS on a headless machine, a chunk at a
// time, into the page buffer in DOS memory.
void renderFile(benchmark::State& state, RenderTarget target) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("ansi-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string art = colourfulArt();
    std::ofstream(dir / "ART.ANS", std::ios::binary) << art;
    pc::testing::boot({}, dir.string());
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = PageBufferParagraphs;
    pc::int86(0x21, r);
    if (r.carry()) {
        state.SkipWithError("no DOS block for the page buffer");
        return;
    }
    pageBufferSegment = r.ax;
    keyState = 0;
    uint16_t rows = 0;
    // Opened once, as the view opens it; each pass draws it from its first byte.
    if (!openArt("ART.ANS")) {
        state.SkipWithError("the art cannot be opened");
        return;
    }
    for (auto _ : state) rows = renderArt(target);
    closeArt();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(art.size()));
    state.counters["rows"] = rows;
    pageBufferSegment = 0;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_RenderPageTextFromFile(benchmark::State& state) {
    renderFile(state, RenderTarget::PageText);
}
void BM_RenderOverviewFromFile(benchmark::State& state) {
    renderFile(state, RenderTarget::Overview);
}

// The reference: the least an interpreter of these bytes does. A control byte changes the
// attribute, so that the tests cannot be taken out of the loop.
void BM_BareLoop(benchmark::State& state) {
    const std::string art = colourfulArt();
    std::vector<uint8_t> page(PageBufferBytes);
    for (auto _ : state) {
        const uint8_t* in = reinterpret_cast<const uint8_t*>(art.data());
        uint8_t attribute = 7;
        size_t at = 0;
        for (size_t i = 0; i < art.size(); ++i) {
            const uint8_t b = in[i];
            if (b < 0x20) {
                attribute = uint8_t(attribute ^ b);
                continue;
            }
            page[at] = b;
            page[at + 1] = attribute;
            at += 2;
            if (at == PageBufferBytes) at = 0;
        }
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(art.size()));
}

BENCHMARK(BM_BareLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPageText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderOverview)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPageTextFromFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderOverviewFromFile)->Unit(benchmark::kMicrosecond);

struct Budget {
    const char* benchmark;
    const char* what;
    double ratio;  // the least rate as a share of the bare loop's
};

const Budget budgets[] = {
    {"BM_RenderPageText", "page buffer from memory", 1.0},
    {"BM_RenderPageTextFromFile", "page buffer from a DOS file", 0.8},
    {"BM_RenderOverviewFromFile", "overview from a DOS file", 0.8},
};

// Keeps each run's rate in MB/s (CPU time: waiting for a core on a shared machine does not
// count) so that the budgets can be printed after the table.
class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Of repetitions, the median stands (it comes after the runs it sums up); the other
            // aggregates are no rates.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            const double seconds = r.GetAdjustedCPUTime() / 1e6;  // the unit is microseconds
            if (!r.error_occurred && seconds > 0)
                rates[r.run_name.str()] = double(ArtBytes) / seconds / 1e6;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto loop = reporter.rates.find("BM_BareLoop");
    if (loop == reporter.rates.end()) {
        std::printf("no bare loop measured: no ratios\n");
    } else {
        std::printf("%-28s %6.0f MB/s, the reference\n", "bare loop", loop->second);
        for (const Budget& b : budgets) {
            auto rate = reporter.rates.find(b.benchmark);
            if (rate == reporter.rates.end()) continue;
            const double ratio = rate->second / loop->second;
            std::printf("%-28s %6.0f MB/s, %.2f of the loop (budget %.2f)%s\n", b.what,
                        rate->second, ratio, b.ratio, ratio < b.ratio ? " UNDER BUDGET" : "");
        }
    }
    benchmark::Shutdown();
    return 0;
}
