// readGif over arbitrary bytes on an emulated machine, every picture drawn into the frame of its
// mode and each key wait answered. The machine is kept from one input to the next: readGif
// leaves it in text mode, the card's window granularity is set for each input, and the keys it
// waits for are typed ahead into the BIOS keyboard buffer, so no input waits on the clock.
#include <algorithm>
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
    // byte picks one ("GIF87a": 4 KB), which the reader ignores.
    const int granularity = size > 4 && data[4] == '7' ? 4 : 64;
    // A picture needs an image introducer byte, so bytes with no more of them than the BIOS
    // buffer holds keys never wait in vain; the rest of the input is left out.
    int images = 0;
    size_t used = 0;
    for (; used < size; ++used)
        if (data[used] == ImageIntroducer && ++images > KeyBufferKeys) break;
    images = std::min(images, KeyBufferKeys);

    // One machine for the whole run; its script never runs out, so no wait ends it.
    static const bool booted = [] {
        static const FuzzFolder home("fuzz-gif");
        pc::testing::boot({"--keys=wait 100000000"}, home.path.string(), home.path.string());
        viewerSettings.vesaPresent = detectVesa();
        return true;
    }();
    (void)booted;
    pc::testing::setVesaGranularity(uint16_t(granularity));
    typeAhead(images);
    sourceFromBytes(gifSource, data, used);
    GifResult result = readGif();
    if (result > GifUnsupportedMode) __builtin_trap();
    sourceFromBytes(gifSource, nullptr, 0);
    return 0;
}
