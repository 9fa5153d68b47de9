// The browser over a collection, as it lists a folder at each start of browsing (the files of
// the masks, their SAUCE columns, the folders and packs with their DIZ lines):
//   - a folder of 300 zips with a FILE_ID.DIZ each, on a fresh machine (budget 300 ms);
//   - entering a zip of 2,000 art files, its entries in name order and shuffled, on a fresh
//     machine (budget 200 ms);
//   - going up from a pack to the folder of 300 zips listed before (budget 14 ms, one frame of the
//   70 Hz text mode: immediate).
// The reference, measured in the same run, is the plain file list of a folder of 300 art files
// with SAUCE records on a fresh machine. The budgets and ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive_recipes.h"
#include "base/settings.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "shell/browser.h"
#include "shell/settings_file.h"

namespace fs = std::filesystem;
using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;

namespace {

// An art file with a SAUCE record, as the browser's columns read it.
std::string art(int n) {
    std::string record(128, ' ');
    record.replace(0, 7, "SAUCE00");
    const std::string title = "Piece " + std::to_string(n);
    record.replace(7, title.size(), title);
    record.replace(42, 9, "Ilse Varn");
    return "\x1b[0;36mart " + std::to_string(n) + "\r\n\x1a" + record;
}

struct Folder {
    fs::path path;
    Folder() {
        std::string templ = (fs::temp_directory_path() / "collections-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ;
        fs::create_directories(path / "home");
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const fs::path& name, const std::string& bytes) const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
};

std::string name(const char* prefix, int n, const char* extension) {
    char out[16];
    std::snprintf(out, sizeof out, "%s%04d.%s", prefix, n, extension);
    return out;
}

// 300 packs of three pieces and a DIZ.
void writePacks(const Folder& f, const fs::path& under) {
    for (int p = 0; p < 300; ++p) {
        std::vector<ArchiveItem> items = {
            {"FILE_ID.DIZ", "Pack " + std::to_string(p) + " of the year\r\nthree pieces\r\n"}};
        for (int k = 0; k < 3; ++k) items.push_back({name("A", k, "ANS"), art(k)});
        f.write(under / name("P", p, "ZIP"),
                testsupport::makeArchive(ArchiveFormat::ZipDeflate, items));
    }
}

// A fresh machine in `start`, with the viewer's default settings.
void bootIn(const Folder& f, const fs::path& start) {
    pc::testing::boot({}, (f.path / start).string(), (f.path / "home").string());
    knownFolders = KnownFolders{};
    char arg0[] = "D:\\OMBREL.EXE";
    char* argv[] = {arg0, nullptr};
    setUpSettings(1, argv);
}

void dos(uint16_t ax, const char* path = nullptr) {
    pc::Regs r;
    r.ax = ax;
    if (path != nullptr) {
        std::memcpy(pc::farPtr(0x9800, 0), path, std::strlen(path) + 1);
        r.ds = 0x9800;
        r.dx = 0;
    }
    pc::int86(0x21, r);
    if (r.carry()) std::abort();
}

// What the browser does at a start of browsing in a new folder.
void listFolder() {
    dos(viewerSettings.showFolders ? 0xE501 : 0xE500);
    scanFiles();
    scanFolders();
    readSauceColumns();
}

void PlainFileList(benchmark::State& state) {
    Folder f;
    for (int n = 0; n < 300; ++n) f.write(fs::path("art") / name("A", n, "ANS"), art(n));
    for (auto _ : state) {
        state.PauseTiming();
        bootIn(f, "art");
        viewerSettings.showFolders = 0;
        state.ResumeTiming();
        listFolder();
        if (fileCount != 300 || sauceCount != 255) state.SkipWithError("wrong list");
    }
}
BENCHMARK(PlainFileList)->Unit(benchmark::kMillisecond);

void ListThreeHundredPacks(benchmark::State& state) {
    Folder f;
    writePacks(f, "1996");
    for (auto _ : state) {
        state.PauseTiming();
        bootIn(f, "1996");
        state.ResumeTiming();
        listFolder();
        if (folderList.count != 300 || std::strcmp(folderList.diz[299], "Pack 299 of the year"))
            state.SkipWithError("wrong list");
    }
}
BENCHMARK(ListThreeHundredPacks)->Unit(benchmark::kMillisecond);

void EnterPackOf2000Files(benchmark::State& state) {
    Folder f;
    std::vector<ArchiveItem> items;
    for (int n = 0; n < 2000; ++n) items.push_back({name("B", n, "ANS"), art(n)});
    if (state.range(0) != 0) std::shuffle(items.begin(), items.end(), std::mt19937(1994));
    f.write("start/BIG.ZIP", testsupport::makeArchive(ArchiveFormat::ZipDeflate, items));
    for (auto _ : state) {
        state.PauseTiming();
        bootIn(f, "start");
        dos(0xE501);
        state.ResumeTiming();
        dos(0x3B00, "BIG.ZIP");
        listFolder();
        if (fileCount != 500 || sauceCount != 255) state.SkipWithError("wrong list");
    }
    state.SetLabel(state.range(0) ? "shuffled entries" : "entries in name order");
}
BENCHMARK(EnterPackOf2000Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void GoUpFromAPack(benchmark::State& state) {
    Folder f;
    writePacks(f, "1996");
    bootIn(f, "1996");
    listFolder();
    for (auto _ : state) {
        state.PauseTiming();
        dos(0x3B00, "P0150.ZIP");
        listFolder();
        state.ResumeTiming();
        dos(0x3B00, "..");
        listFolder();
        if (folderList.count != 300) state.SkipWithError("wrong list");
    }
}
BENCHMARK(GoUpFromAPack)->Unit(benchmark::kMillisecond);

class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0) ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double reference = reporter.ms.count("PlainFileList") ? reporter.ms["PlainFileList"] : 0;
    struct Figure {
        const char* benchmark;
        const char* what;
        double budget;
    };
    for (const Figure& fig :
         {Figure{"ListThreeHundredPacks", "listing 300 zips with DIZ lines", 300},
          Figure{"EnterPackOf2000Files/0", "entering a zip of 2,000 files (name order)", 200},
          Figure{"EnterPackOf2000Files/1", "entering a zip of 2,000 files (shuffled)", 200},
          Figure{"GoUpFromAPack", "going up to the 300 zips", 14}}) {
        auto it = reporter.ms.find(fig.benchmark);
        if (it == reporter.ms.end()) continue;
        std::printf(
            "%-44s %8.2f ms  budget %5.0f ms  ratio %.2f  (%.1fx the plain list of 300 "
            "files, %.2f ms)%s\n",
            fig.what, it->second, fig.budget, it->second / fig.budget,
            reference > 0 ? it->second / reference : 0.0, reference,
            it->second > fig.budget ? "  OVER BUDGET" : "");
    }
    benchmark::Shutdown();
    return 0;
}
