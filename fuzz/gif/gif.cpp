// readGif over arbitrary bytes on an emulated machine, every picture drawn into the frame of its
// mode and each key wait answered. The machine is kept from one input to the next and built
// again only when the window granularity changes: readGif leaves it in text mode, and the keys
// it waits for are typed ahead into the BIOS keyboard buffer, so no input waits on the clock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../fuzz_folder.h"
#include "base/settings.h"
#include "graphics/gif.h"
#include "graphics/modes.h"
#include "pc/host/testing.h"
#include "pc/memory.h"

namespace {

// The BIOS keyboard buffer: head and tail offsets in the BIOS data area, then 16 words of which
// 15 can hold keys.
constexpr uint16_t KeyHead = 0x1A, KeyTail = 0x1C, KeyBufferStart = 0x1E;
constexpr int KeyBufferKeys = 15;
constexpr uint16_t EnterKey = 0x1C0D;

int bootedGranularity = 0;  // KB; 0 when the machine must be built again

void bootFor(int granularity, const std::string& keys) {
    static FuzzFolder home("fuzz-gif");
    pc::testing::boot({"--vesa-granularity=" + std::to_string(granularity), "--keys=" + keys},
                      home.path.string(), home.path.string());
    viewerSettings.vesaPresent = detectVesa();
}

void typeAhead(int keys) {
    const pc::FarPtr head{pc::BiosDataSegment, KeyHead}, tail{pc::BiosDataSegment, KeyTail};
    uint16_t at = KeyBufferStart;
    for (int k = 0; k < keys; ++k, at = uint16_t(at + 2))
        pc::pokeWord(pc::FarPtr{pc::BiosDataSegment, at}, EnterKey);
    pc::pokeWord(head, KeyBufferStart);
    pc::pokeWord(tail, at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small banks move the window for nearly every row; 64 KB banks split rows. The version
    // byte picks one ("GIF87a": 4 KB): the reader ignores it, and mutations seldom change it, so
    // the machine is seldom built again.
    const int granularity = size > 4 && data[4] == '7' ? 4 : 64;
    // One key for every image the bytes could hold.
    int images = 0;
    for (size_t i = 0; i < size && images <= KeyBufferKeys; ++i)
        if (data[i] == ImageIntroducer) ++images;

    if (images <= KeyBufferKeys) {
        // The script never runs out, so a wait past the typed keys cannot end the machine.
        if (granularity != bootedGranularity) bootFor(granularity, "wait 100000000");
        bootedGranularity = granularity;
        typeAhead(images);
    } else {
        // More images than the buffer holds keys: a machine of its own whose script gives
        // them, ending at the key wait after the last.
        std::string keys;
        for (int k = 0; k < KeyBufferKeys; ++k) keys += "idle; key Enter; ";
        bootFor(granularity, keys);
        bootedGranularity = 0;
    }
    sourceFromBytes(gifSource, data, size);
    try {
        GifResult result = readGif();
        if (result > GifUnsupportedMode) __builtin_trap();
    } catch (const pc::testing::ProgramExit&) {
        bootedGranularity = 0;
    }
    sourceFromBytes(gifSource, nullptr, 0);
    return 0;
}
