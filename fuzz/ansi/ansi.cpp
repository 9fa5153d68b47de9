// Arbitrary bytes through the ANSI interpreter into one of its three targets (the screen at
// either height), picked by the input's length: nothing may change outside the target (guard
// bands around the page buffer, the text memory below the screen), and the length of the file
// stays within the 409 rows of the page buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/settings.h"
#include "pc/host/testing.h"
#include "pc/memory.h"
#include "textart/render.h"
#include "textart/textview.h"

namespace {

constexpr size_t Guard = 4096;
constexpr uint8_t GuardByte = 0xA5;
constexpr uint32_t TextBytes = 0x8000;

void check(bool ok) {
    if (!ok) std::abort();
}

// Guard bytes to compare with: memcmp keeps the checks out of the instrumented code, which
// would otherwise trace every byte of them for every input.
const std::vector<uint8_t>& guardBytes() {
    static const std::vector<uint8_t> bytes(TextBytes, GuardByte);
    return bytes;
}

bool guarded(const uint8_t* p, size_t n) {
    return std::memcmp(p, guardBytes().data(), n) == 0;
}

void renderIntoPage(const uint8_t* data, size_t size, RenderTarget target) {
    static std::vector<uint8_t> bytes(Guard + PageBufferBytes + Guard);
    uint8_t* page = bytes.data() + Guard;
    std::memset(bytes.data(), GuardByte, Guard);
    std::memset(page, 0, PageBufferBytes);
    std::memset(page + PageBufferBytes, GuardByte, Guard);
    check(renderAnsiBytes(data, size, target, page) <= 409);
    check(guarded(bytes.data(), Guard));
    check(guarded(page + PageBufferBytes, Guard));
}

void renderOntoScreen(const uint8_t* data, size_t size, ViewMode mode) {
    viewerSettings.viewMode = mode;
    uint32_t shown = mode == ViewMode::Text50 ? 8000 : 4000;
    uint8_t* text = pc::farPtr(pc::TextSegment, 0);
    std::memset(text + shown, GuardByte, TextBytes - shown);
    renderAnsiBytes(data, size, RenderTarget::Direct, nullptr);
    check(guarded(text + shown, TextBytes - shown));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One machine for the whole run; its script outlasts any number of scroll frames.
    static const bool booted = [] {
        pc::testing::boot({"--keys=wait 100000000"});
        return true;
    }();
    (void)booted;
    keyState = 0;
    pauseHeld = 0;
    // One target an input, picked by its length, so each input is interpreted once.
    switch (size % 4) {
        case 0:
            renderIntoPage(data, size, RenderTarget::PageText);
            break;
        case 1:
            renderIntoPage(data, size, RenderTarget::Overview);
            break;
        case 2:
            renderOntoScreen(data, size, ViewMode::Text25);
            break;
        default:
            renderOntoScreen(data, size, ViewMode::Text50);
            break;
    }
    return 0;
}
