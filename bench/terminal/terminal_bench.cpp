// Terminal output: a full repaint of an 80x25 text frame, a one-cell change, and real art
// scrolled one row a frame as a held key scrolls a text view, with the bytes each writes (a
// one-cell change has to stay under 64 bytes, a frame of one-row scrolling under 400).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
