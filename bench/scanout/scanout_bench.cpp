// Scanout speed: an 80x25 text frame at 720x400 (the budget is 0.2 ms a frame) and a
// 1280x1024 VESA frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace {

// The DAC entries from 0 on, as grey levels.
void loadGreyDac(int entries, int divisor) {
    pc::outPort(0x3C8, 0);
    for (int i = 0; i < entries; ++i)
        for (int k = 0; k < 3; ++k) pc::outPort(0x3C9, uint8_t(i / divisor));
}

// Mode 03h as the machine starts in it (9-dot cells, the ROM 8x16 font, cursor lines 13-14).
void textScreen() {
    pc::testing::boot();
    loadGreyDac(64, 1);
    // A busy screen: every code and every attribute, line graphics included.
    uint8_t* text = pc::farPtr(pc::TextSegment, 0);
    for (int i = 0; i < 80 * 25; ++i) {
        text[2 * i] = uint8_t(i * 7);
        text[2 * i + 1] = uint8_t(i * 13);
    }
}

// VESA mode 107h, its frame written through window A 64 KB at a time.
void vesaScreen(int width, int height) {
    pc::testing::boot();
    pc::Regs r;
    r.ax = 0x4F02;
    r.bx = 0x107;
    pc::int86(0x10, r);
    const uint32_t size = uint32_t(width) * uint32_t(height);
    for (uint32_t window = 0; window * 0x10000 < size; ++window) {
        r.ax = 0x4F05;
        r.bx = 0;
        r.dx = uint16_t(window);
        pc::int86(0x10, r);
        uint8_t* bytes = pc::farPtr(pc::GraphicsSegment, 0);
        for (uint32_t i = 0; i < 0x10000 && window * 0x10000 + i < size; ++i)
            bytes[i] = uint8_t((window * 0x10000 + i) * 31 / 7);
    }
    loadGreyDac(256, 4);
}

void TextFrame720x400(benchmark::State& state) {
    textScreen();
    pc::Image image;
    for (auto _ : state) {
        pc::screen::render(image);
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 720 * 400);
}
BENCHMARK(TextFrame720x400)->Unit(benchmark::kMicrosecond);

void VesaFrame1280x1024(benchmark::State& state) {
    vesaScreen(1280, 1024);
    pc::Image image;
    for (auto _ : state) {
        pc::screen::render(image);
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1280 * 1024);
}
BENCHMARK(VesaFrame1280x1024)->Unit(benchmark::kMicrosecond);

// Prints the text frame's figure against its budget after the usual report.
class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.benchmark_name() != "TextFrame720x400" || run.iterations == 0) continue;
            textMs_ = run.GetAdjustedRealTime() / 1000.0;
        }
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
        std::printf("80x25 text frame at 720x400: %.4f ms (budget 0.2 ms): %s\n", reporter.textMs(),
                    reporter.textMs() < 0.2 ? "within budget" : "OVER BUDGET");
    benchmark::Shutdown();
    return 0;
}
