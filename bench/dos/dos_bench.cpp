// DOS over a folder of 500 art files with long names, as the browser meets it through INT 21h:
// find the names with a mask, then open and close each one (the SAUCE columns), and read a file
// through a stream. "Settled" folders were last changed long ago, so their listings are kept;
// "fresh" ones were just changed and are listed again for every path.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/files.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace fs = std::filesystem;

namespace {

struct ArtFolder {
    fs::path path;
    explicit ArtFolder(bool settled) {
        std::string templ = (fs::temp_directory_path() / "pcdos-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ;
        for (int i = 0; i < 500; ++i) {
            std::ofstream(path / ("Some Long Art Name " + std::to_string(i) + ".ans")) << "art";
        }
        std::ofstream(path / "big.ans", std::ios::binary) << std::string(1 << 20, 'x');
        if (settled) {
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
    }
    ~ArtFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// INT 21h with DS:DX at `name`, put into a DOS block of the program (the DTA follows it).
struct Dos {
    uint16_t block = 0;
    Dos() {
        pc::Regs r;
        r.ax = 0x4800;
        r.bx = 0x10;
        pc::int86(0x21, r);
        block = r.ax;
        r.ax = 0x1A00;
        r.ds = block;
        r.dx = 0x80;
        pc::int86(0x21, r);
    }
    pc::Regs call(uint16_t ax, const std::string& name = {}) const {
        std::memcpy(pc::farPtr(block, 0), name.c_str(), name.size() + 1);
        pc::Regs r;
        r.ax = ax;
        r.ds = block;
        r.dx = 0;
        pc::int86(0x21, r);
        return r;
    }
};

std::vector<std::string> findNames(const Dos& dos) {
    std::vector<std::string> names;
    for (pc::Regs r = dos.call(0x4E00, "*.ANS"); !r.carry(); r = dos.call(0x4F00)) {
        names.emplace_back(reinterpret_cast<const char*>(pc::farPtr(dos.block, 0x80 + 0x1E)));
    }
    return names;
}

void findAndOpenAll(benchmark::State& state) {
    const ArtFolder folder(state.range(0) != 0);
    pc::testing::boot({}, folder.path.string(), folder.path.string());
    const Dos dos;
    for (auto _ : state) {
        const std::vector<std::string> names = findNames(dos);
        for (const std::string& name : names) {
            pc::Regs r = dos.call(0x3D00, name);
            if (!r.carry()) {
                r.bx = r.ax;
                r.ax = 0x3E00;
                pc::int86(0x21, r);
            }
        }
        benchmark::DoNotOptimize(names.size());
    }
    state.SetLabel(state.range(0) ? "settled folder" : "fresh folder");
}
BENCHMARK(findAndOpenAll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void streamOneMegabyte(benchmark::State& state) {
    const ArtFolder folder(true);
    pc::testing::boot({}, folder.path.string(), folder.path.string());
    for (auto _ : state) {
        pc::FileStream in;
        in.open("BIG.ANS", "rb");
        int64_t sum = 0;
        for (int c; (c = in.getByte()) >= 0;) sum += c;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) << 20);
}
BENCHMARK(streamOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
