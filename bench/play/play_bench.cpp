// A 50 KB ANSImation played at 28800 bps (17 s, about 1,200 frames of 70.086 Hz before they
// are merged) exported as an animated PNG and as a GIF on one core, beside the still picture
// of the same file as the reference. The budget: under one second for each animation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render.h"

namespace {

constexpr double BudgetMs = 1000;

// Screens drawn from the cursor home in colour, a line typed out on each, then a box that
// moves down the screen: what the scene's animated pieces do, 50 KB of it.
const std::string& piece() {
    static const std::string art = [] {
        std::string out = "\x1b[2J";
        for (int f = 0; out.size() < 50000; ++f) {
            out += "\x1b[H";
            for (int r = 0; r < 8; ++r) {
                out += "\x1b[" + std::to_string(30 + (r + f) % 8) + ";" +
                       std::to_string(40 + (r * 3 + f) % 8) + "m";
                out += std::string(40, char(0xB0 + (f + r) % 3)) + std::string(40, char(0xDB));
            }
            out += "\x1b[0;1;37m\x1b[" + std::to_string(10 + f % 12) + ";20H" + "Frame " +
                   std::to_string(f) + " of the piece, typed as it arrives";
            out += "\x1b[" + std::to_string(12 + f % 10) + ";" + std::to_string(5 + f % 60) +
                   "H\x1b[44m\xC9\xCD\xCD\xCD\xBB";
        }
        return out;
    }();
    return art;
}

std::span<const uint8_t> bytes() {
    return {reinterpret_cast<const uint8_t*>(piece().data()), piece().size()};
}

std::string exportOnce(const exporter::DrawOptions& options) {
    std::string out;
    const png::ByteSink sink = [&out](const uint8_t* d, size_t n) {
        out.append(reinterpret_cast<const char*>(d), n);
        return true;
    };
    std::vector<std::string> warnings;
    std::string error;
    if (!exporter::exportArt(bytes(), "PIECE.ANS", options, sink, warnings, error)) return {};
    return out;
}

// The frames of an animated PNG: its fcTL chunks.
size_t apngFrames(const std::string& png) {
    size_t n = 0;
    for (size_t at = png.find("fcTL"); at != std::string::npos; at = png.find("fcTL", at + 4)) ++n;
    return n;
}

void exportPiece(benchmark::State& state, exporter::DrawOptions options) {
    std::string written;
    for (auto _ : state) written = exportOnce(options);
    if (written.empty()) state.SkipWithError("the export failed");
    state.counters["KB"] = double(written.size()) / 1024;
    if (options.playRate != 0 && options.format == exporter::OutputFormat::Png)
        state.counters["frames"] = double(apngFrames(written));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(piece().size()));
}

exporter::DrawOptions played(bool gif) {
    exporter::DrawOptions o;
    o.playRate = 28800;
    if (gif) o.format = exporter::OutputFormat::Gif;
    return o;
}

BENCHMARK_CAPTURE(exportPiece, Still, exporter::DrawOptions{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportPiece, PlayedApng, played(false))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportPiece, PlayedGif, played(true))->Unit(benchmark::kMillisecond);

class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations == 0) continue;
            const std::string name = run.benchmark_name();
            if (name == "exportPiece/Still") stillMs = run.GetAdjustedRealTime();
            if (name == "exportPiece/PlayedApng") apngMs = run.GetAdjustedRealTime();
            if (name == "exportPiece/PlayedGif") gifMs = run.GetAdjustedRealTime();
        }
    }
    double stillMs = -1, apngMs = -1, gifMs = -1;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    std::printf("a %zu-byte piece at 28800 bps (%.1f s played); the still picture takes %.1f ms\n",
                piece().size(), double(piece().size()) / 2880, r.stillMs);
    for (const auto& [what, ms] : {std::pair{"animated PNG", r.apngMs}, {"GIF", r.gifMs}})
        if (ms >= 0)
            std::printf(
                "%s: %.1f ms, %.0fx the still picture (budget %.0f ms): %.2f of the "
                "budget, %s\n",
                what, ms, ms / r.stillMs, BudgetMs, ms / BudgetMs,
                ms < BudgetMs ? "within budget" : "OVER BUDGET");
    benchmark::Shutdown();
    return 0;
}
