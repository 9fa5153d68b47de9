// readGif over arbitrary bytes on a fresh emulated machine, every picture drawn into the frame
// of its mode and each key wait answered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/settings.h"
#include "graphics/gif.h"
#include "graphics/modes.h"
#include "pc/host/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small banks move the window for nearly every row; 64 KB banks split rows.
    pc::testing::boot({size % 2 != 0 ? "--vesa-granularity=4" : "--vesa-granularity=64"});
    viewerSettings.vesaPresent = detectVesa();
    // One key for every image the bytes could hold, up to a few.
    int images = 0;
    for (size_t i = 0; i < size && images < 8; ++i)
        if (data[i] == ImageIntroducer) ++images;
    std::string keys;
    for (int k = 0; k < images; ++k) keys += "idle; key Enter; ";
    if (!keys.empty()) pc::testing::addKeys(keys);
    sourceFromBytes(gifSource, data, size);
    try {
        GifResult result = readGif();
        if (result > GifUnsupportedMode) __builtin_trap();
    } catch (const pc::testing::ProgramExit&) {
        // More images than keys: the headless machine ends at the key wait.
    }
    sourceFromBytes(gifSource, nullptr, 0);
    return 0;
}
