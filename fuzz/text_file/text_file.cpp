// Text files read as numbers: whatever a point file holds, reading ends without a fault,
// every error is 106, and the end of the file reads as 0 without an error. The first input
// byte picks the mix of Read and ReadLn calls; the rest is the file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../fuzz_folder.h"
#include "pc/console.h"
#include "pc/host/testing.h"

namespace fs = std::filesystem;

namespace {

// One machine for the whole run; its script outlasts any number of inputs.
struct Folder : FuzzFolder {
    Folder() : FuzzFolder("pcdos-text") {
        pc::testing::boot({"--keys=wait 100000000"}, path.string(), path.string());
    }
};

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    if (size == 0) return 0;
    const uint8_t pattern = data[0];
    std::ofstream(folder.path / "POINTS.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));

    pc::con::TextFile f;
    check(f.open("points.dat") == 0);
    for (int step = 0; step < 4 * int(size) + 8; ++step) {
        switch ((pattern >> (step % 4 * 2)) & 3) {
            case 0:
            case 1:
                f.readInt();
                break;
            case 2:
                f.readInt16();
                break;
            default:
                f.readLn();
                break;
        }
        check(f.error() == 0 || f.error() == 106);
    }
    // Every step reads at least one byte until the end: the file is read through by now.
    check(f.readInt() == 0 && f.error() == 0);
    f.close();
    return 0;
}
