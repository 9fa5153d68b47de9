// The SAUCE reader over arbitrary file contents: the browser's summary and the information
// screen, which draws every field of the record onto the lower text page.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../fuzz_folder.h"
#include "pc/host/testing.h"
#include "sauce/sauce_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder("sauce-fuzz");
    const std::filesystem::path& dir = folder.path;
    // A fresh machine for every input: inputs stay independent, and the headless time limit
    // of one machine is never reached.
    pc::testing::boot({}, dir.string(), dir.string());
    {
        std::ofstream out(dir / "ART.ANS", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    if (readSauceSummary("ART.ANS", 0)) {
        // A summary needs a whole record and its five letters.
        if (size < 128 || std::memcmp(data + size - 128, "SAUCE", 5) != 0) std::abort();
        if (std::strcmp(sauceSummaries.name[0], "ART.ANS") != 0) std::abort();
    }
    drawSauceInfo("ART.ANS");
    return 0;
}
