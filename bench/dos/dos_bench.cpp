// DOS over a folder of 500 art files with long names, as the browser meets it: find the names
// with a mask, then open and close each one (the SAUCE columns), and read a file through a
// stream. "Settled" folders were last changed long ago, so their listings are kept; "fresh"
// ones were just changed and are listed again for every path.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos_fs.h"
#include "pc/files.h"
#include "pc/host/testing.h"

namespace fs = std::filesystem;
using namespace pc::detail;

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

std::vector<std::string> findNames(DosState& dos) {
    std::vector<std::string> names;
    uint8_t dta[43] = {};
    for (uint16_t e = findFirst(dos, "*.ANS", 0, dta); e == 0; e = findNext(dos, dta)) {
        names.emplace_back(reinterpret_cast<const char*>(dta + 0x1E));
    }
    return names;
}

void findAndOpenAll(benchmark::State& state) {
    const ArtFolder folder(state.range(0) != 0);
    DosState dos;
    mountDrive(dos, 2, folder.path.string());
    dos.currentDrive = 2;
    for (auto _ : state) {
        const std::vector<std::string> names = findNames(dos);
        for (const std::string& name : names) {
            uint16_t handle = 0;
            if (openFile(dos, name, 0, handle) == 0) closeFile(dos, handle);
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
