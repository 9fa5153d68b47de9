// Scanout speed: an 80x25 text frame at 720x400 against a memcpy of a frame of that size (the
// budget is 1.5 times the copy) and a 1280x1024 VESA frame; and the cost of a VESA bank
// switch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// VESA mode 107h, its frame written through window A 64 KB at a time. The bank switches run
// virtual time on: a key script that waits keeps the headless run from ending.
void vesaScreen(int width = 1280, int height = 1024) {
    pc::testing::boot({"--keys=wait 100000000"});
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
        static uint8_t bytes[0x10000];
        const uint32_t count = std::min<uint32_t>(0x10000, size - window * 0x10000);
        for (uint32_t i = 0; i < count; ++i) bytes[i] = uint8_t((window * 0x10000 + i) * 31 / 7);
        pc::farCopy(pc::FarPtr{pc::GraphicsSegment, 0}, bytes, count);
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

// The reference: the same frame's bytes copied from one buffer to another.
void CopyTextFrame(benchmark::State& state) {
    std::vector<uint32_t> from(720 * 400, 0x00AA5500), to(720 * 400);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof to[0]);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 720 * 400);
}
BENCHMARK(CopyTextFrame)->Unit(benchmark::kMicrosecond);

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

// The overview's drawing in a VESA mode: a row of 80 bytes at each of 20 window positions,
// with the window moved before each row (INT 10h 4F05h), and the same rows after a video BIOS
// call that does nothing (0Fh, the current mode). The difference is the cost of the move
// itself, which must stay below that of copying the 4 KB that a move by a 4 KB granularity
// brings into the window.
void vesaRows(benchmark::State& state, bool move) {
    vesaScreen();
    uint16_t bank = 0;
    for (auto _ : state) {
        pc::Regs r;
        r.ax = move ? 0x4F05 : 0x0F00;
        r.dx = bank;
        pc::int86(0x10, r);
        pc::farFill(pc::FarPtr{pc::GraphicsSegment, uint16_t(bank * 640)}, uint8_t(bank), 80);
        bank = uint16_t((bank + 1) % 20);
    }
}

void VesaRowAfterBankSwitch(benchmark::State& state) {
    vesaRows(state, true);
}
BENCHMARK(VesaRowAfterBankSwitch)->Unit(benchmark::kMicrosecond);

void VesaRowAfterOtherCall(benchmark::State& state) {
    vesaRows(state, false);
}
BENCHMARK(VesaRowAfterOtherCall)->Unit(benchmark::kMicrosecond);

void Copy4Kb(benchmark::State& state) {
    static uint8_t from[4096], to[4096];
    for (auto _ : state) {
        std::memcpy(to, from, sizeof to);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Copy4Kb)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time (microseconds) for the budgets printed after the usual report.
class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0) micros_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // -1 when the benchmark did not run.
    double micros(const std::string& name) const {
        auto it = micros_.find(name);
        return it == micros_.end() ? -1 : it->second;
    }

  private:
    std::map<std::string, double> micros_;
};

const char* verdict(bool within) {
    return within ? "within budget" : "OVER BUDGET";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double text = reporter.micros("TextFrame720x400");
    const double frameCopy = reporter.micros("CopyTextFrame");
    if (text >= 0 && frameCopy > 0)
        std::printf(
            "80x25 text frame at 720x400: %.4f ms, %.2f times a memcpy of the frame (%.4f ms; "
            "budget 1.5 times): %s\n",
            text / 1000, text / frameCopy, frameCopy / 1000, verdict(text <= 1.5 * frameCopy));
    const double withMove = reporter.micros("VesaRowAfterBankSwitch");
    const double alone = reporter.micros("VesaRowAfterOtherCall");
    const double copy = reporter.micros("Copy4Kb");
    if (withMove >= 0 && alone >= 0 && copy >= 0) {
        const double move = std::max(0.0, withMove - alone);
        std::printf(
            "VESA bank switch beyond a BIOS call: %.3f us (budget: a 4 KB copy, %.3f us): "
            "%s\n",
            move, copy, verdict(move <= copy));
    }
    benchmark::Shutdown();
    return 0;
}
