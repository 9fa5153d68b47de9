// Scanout speed: an 80x25 text frame at 720x400 (the budget is 0.2 ms a frame) and a
// 1280x1024 VESA frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "pc/host/screen.h"
#include "pc/host/testing.h"

#include "machine.h"
#include "pc/host/rom_fonts.h"

namespace {

using pc::detail::machine;

void textScreen() {
    pc::testing::boot();
    auto& v = machine().core.vga;
    v.vesaMode = 0;
    v.biosMode = 0x03;
    v.nineDotCells = true;
    v.lineGraphics = true;
    v.blinkEnabled = true;
    v.crtc[0x09] = 0x0F;
    v.crtc[0x0A] = 0x0D;
    v.crtc[0x0B] = 0x0E;
    for (int c = 0; c < 256; ++c) std::memcpy(v.font + c * 32, pc::RomFont8x16 + c * 16, 16);
    for (int i = 0; i < 64; ++i) v.dac[i][0] = v.dac[i][1] = v.dac[i][2] = uint8_t(i);
    // A busy screen: every code and every attribute, line graphics included.
    uint8_t* text = machine().memory.data() + 0xB8000;
    for (int i = 0; i < 80 * 25; ++i) {
        text[2 * i] = uint8_t(i * 7);
        text[2 * i + 1] = uint8_t(i * 13);
    }
}

void vesaScreen(int width, int height) {
    pc::testing::boot();
    auto& v = machine().core.vga;
    v.biosMode = 0xFF;
    v.vesaMode = 0x107;
    v.width = uint16_t(width);
    v.height = uint16_t(height);
    v.vesaFrame.assign(size_t(width) * size_t(height), 0);
    for (size_t i = 0; i < v.vesaFrame.size(); ++i) v.vesaFrame[i] = uint8_t(i * 31 / 7);
    for (int i = 0; i < 256; ++i) v.dac[i][0] = v.dac[i][1] = v.dac[i][2] = uint8_t(i / 4);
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
