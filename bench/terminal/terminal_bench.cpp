// Terminal output: a full repaint of an 80x25 text frame and a one-cell change, with the
// bytes each writes (a one-cell change has to stay under 64 bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "terminal_paint.h"

namespace {

using namespace pc::term;

// A busy text screen: every code, attributes changing every few cells, as ANSI art has them.
TextScreen busyScreen() {
    TextScreen s;
    s.cells.resize(80 * 25);
    for (int i = 0; i < 80 * 25; ++i) {
        s.cells[size_t(i)] = {uint8_t(i * 7), uint8_t((i / 3) * 13)};
    }
    static const pc::Rgb ega[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                    {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                    {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) s.colours[i] = ega[i];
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
        composeText(busyScreen(), textLayout(false, 25), 80, 25, grid, shown);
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

BENCHMARK_CAPTURE(fullRepaint, truecolour, ColourDepth::TrueColour);
BENCHMARK_CAPTURE(fullRepaint, palette256, ColourDepth::Palette256);
BENCHMARK_CAPTURE(oneCell, truecolour, ColourDepth::TrueColour);
BENCHMARK_CAPTURE(oneCell, palette256, ColourDepth::Palette256);

}  // namespace

BENCHMARK_MAIN();
