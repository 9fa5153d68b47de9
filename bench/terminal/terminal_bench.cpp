// Terminal output: a full repaint of an 80x25 text frame, a one-cell change, and real art
// scrolled one row a frame as a held key scrolls a text view, with the bytes each writes (a
// one-cell change has to stay under 64 bytes, a frame of one-row scrolling under 400). And
// pixels: a turning cloud of dots in mode 13h, as pellux draws it, sent as kitty images and as
// sixels into a 1500x1150 text area; at 70 frames a second kitty's budget is 5% of a core and
// 2 MB/s, so 0.71 ms and 28.6 KB a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "terminal_graphics.h"
#include "terminal_paint.h"
#include "textart/render.h"

namespace {

using namespace pc::term;

const pc::Rgb Ega[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                         {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                         {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                         {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// A busy text screen: every code, attributes changing every few cells, as ANSI art has them.
TextScreen busyScreen() {
    TextScreen s;
    s.cells.resize(80 * 25);
    for (int i = 0; i < 80 * 25; ++i) {
        s.cells[size_t(i)] = {uint8_t(i * 7), uint8_t((i / 3) * 13)};
    }
    for (int i = 0; i < 16; ++i) s.colours[i] = Ega[i];
    s.cursorVisible = true;
    s.cursorRow = 24;
    s.cursorColumn = 0;
    s.cursorStart = 14;
    s.cursorEnd = 15;
    return s;
}

// The busy screen laid out for an 80x25 terminal, and a painter for it.
struct Bench {
    explicit Bench(ColourDepth depth) : painter(depth) {
        CursorState shown;
        composeText(busyScreen(), textLayout(false), 80, 25, grid, shown);
        cursor = shown;
        painter.resize(80, 25);
    }
    std::vector<Cell> grid;
    CursorState cursor;
    Painter painter;
    std::string out;
};

void fullRepaint(benchmark::State& state, ColourDepth depth) {
    Bench b(depth);
    auto& [grid, cursor, painter, out] = b;
    for (auto _ : state) {
        painter.invalidate();
        out.clear();
        painter.paint(grid, cursor, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}

void oneCell(benchmark::State& state, ColourDepth depth) {
    Bench b(depth);
    auto& [grid, cursor, painter, out] = b;
    painter.paint(grid, cursor, out);
    size_t most = 0;
    int k = 0;
    for (auto _ : state) {
        // A cell in the middle of the screen changes character and both colours.
        Cell& c = grid[size_t(12 * 80 + 40)];
        c = (k++ & 1) ? Cell{U'\u2593', {255, 255, 85}, {170, 0, 170}}
                      : Cell{U'x', {85, 255, 255}, {0, 0, 170}};
        out.clear();
        painter.paint(grid, cursor, out);
        most = std::max(most, out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(most);
    if (most >= 64) state.SkipWithError("a one-cell change costs 64 bytes or more");
}

// A held Down key in a text view: the art of a corpus file, laid into the page buffer by the
// viewer's interpreter, moves up one row a frame from its top to its bottom. The figure is the
// mean bytes of a frame after the first.
constexpr double ScrollBudgetBytes = 400;

void scrollArt(benchmark::State& state, const char* name, ColourDepth depth) {
    std::ifstream in(std::filesystem::path(CORPUS_DIR) / "ansi" / name, std::ios::binary);
    const std::string art{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> page(PageBufferBytes);
    const int rows = renderAnsiBytes(reinterpret_cast<const uint8_t*>(art.data()), art.size(),
                                     RenderTarget::PageText, page.data());
    if (rows < 50) {
        state.SkipWithError("the art must be at least 50 rows high");
        return;
    }
    TextScreen screen = busyScreen();
    screen.cursorVisible = false;
    std::vector<Cell> grid;
    CursorState cursor;
    std::string out;
    size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        Painter painter(depth);
        painter.resize(80, 25);
        for (int top = 0; top + 25 <= rows; ++top) {
            for (size_t i = 0; i < screen.cells.size(); ++i)
                screen.cells[i] = {page[size_t(top) * 160 + 2 * i],
                                   page[size_t(top) * 160 + 2 * i + 1]};
            composeText(screen, textLayout(false), 80, 25, grid, cursor);
            out.clear();
            painter.paint(grid, cursor, out);
            if (top > 0) bytes += out.size(), ++frames;
        }
        benchmark::DoNotOptimize(out.data());
    }
    const double mean = double(bytes) / double(std::max<size_t>(frames, 1));
    state.counters["bytes_per_frame"] = mean;
    state.counters["budget"] = ScrollBudgetBytes;
    if (mean >= ScrollBudgetBytes) state.SkipWithError("one-row scrolling costs 400 bytes or more");
}

// Frame `k` of a cloud of dots on an ellipsoid turning about the vertical, grey by depth.
void dotFrame(int k, pc::IndexedImage& frame) {
    frame.width = 320;
    frame.height = 200;
    frame.palette.assign(256, pc::Rgb{});
    for (int i = 1; i < 16; ++i)
        frame.palette[size_t(i)] = {uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17)};
    frame.indexes.assign(320 * 200, 0);
    const double turn = k * 0.03;
    for (int i = 0; i < 1500; ++i) {
        const double a = i * 2.399963, h = 1.0 - 2.0 * (i + 0.5) / 1500;
        const double r = std::sqrt(1 - h * h);
        const double x = r * std::cos(a + turn), z = r * std::sin(a + turn);
        const int px = 200 + int(x * 30), py = 100 + int(h * 45);
        frame.indexes[size_t(py) * 320 + size_t(px)] = uint8_t(8 + int(z * 7));
    }
}

constexpr double FrameBudgetMs = 1000.0 * 0.05 / 70;
constexpr double FrameBudgetBytes = 2e6 / 70;

void dotCloud(benchmark::State& state, GraphicsProtocol protocol) {
    constexpr int Frames = 140;
    std::vector<pc::IndexedImage> frames(Frames);
    for (int k = 0; k < Frames; ++k) dotFrame(k, frames[size_t(k)]);
    std::string out;
    size_t bytes = 0, painted = 0;
    double seconds = 0;
    for (auto _ : state) {
        PixelPainter painter(protocol);
        painter.resize(166, 67, 9, 17);  // 1494x1139 pixels
        out.clear();
        painter.paint(frames[0], out);
        const auto start = std::chrono::steady_clock::now();
        for (int k = 1; k < Frames; ++k) {
            out.clear();
            painter.paint(frames[size_t(k)], out);
            bytes += out.size();
            benchmark::DoNotOptimize(out.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        painted += Frames - 1;
    }
    const double ms = 1000 * seconds / double(painted), perFrame = double(bytes) / double(painted);
    // The reference: the frame's pixels as RGB at the scale shown (4: 1280x960).
    state.counters["ms_per_frame"] = ms;
    state.counters["bytes_per_frame"] = perFrame;
    state.counters["rgb_bytes_per_frame"] = 1280.0 * 960 * 3;
    if (protocol == GraphicsProtocol::Kitty) {
        state.counters["time_of_budget"] = ms / FrameBudgetMs;
        state.counters["bytes_of_budget"] = perFrame / FrameBudgetBytes;
        if (ms >= FrameBudgetMs || perFrame >= FrameBudgetBytes)
            state.SkipWithError(
                "a kitty frame of dots is over 5% of a core or 2 MB/s at 70 a second");
    }
}

BENCHMARK_CAPTURE(dotCloud, kitty, GraphicsProtocol::Kitty)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dotCloud, sixel, GraphicsProtocol::Sixel)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(scrollArt, eagle_truecolour, "zO-flyingEagleTutorial.ANS",
                  ColourDepth::TrueColour)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollArt, academy_truecolour, "LDA-ANSIACADEMY.ANS", ColourDepth::TrueColour)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollArt, tutor_truecolour, "BF-TUTOR.ANS", ColourDepth::TrueColour)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scrollArt, academy_palette256, "LDA-ANSIACADEMY.ANS", ColourDepth::Palette256)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(fullRepaint, truecolour, ColourDepth::TrueColour);
BENCHMARK_CAPTURE(fullRepaint, palette256, ColourDepth::Palette256);
BENCHMARK_CAPTURE(oneCell, truecolour, ColourDepth::TrueColour);
BENCHMARK_CAPTURE(oneCell, palette256, ColourDepth::Palette256);

}  // namespace

BENCHMARK_MAIN();
