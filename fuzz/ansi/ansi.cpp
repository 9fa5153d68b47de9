// Arbitrary bytes through the ANSI interpreter into each of its three targets: nothing may
// change outside the target (guard bands around the page buffer, the text memory below the
// screen), and the length of the file stays within the 409 rows of the page buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/settings.h"
#include "pc/host/testing.h"
#include "pc/memory.h"
#include "textart/ansi.h"
#include "textart/textview.h"

namespace {

constexpr size_t Guard = 4096;
constexpr uint8_t GuardByte = 0xA5;
constexpr uint32_t TextBytes = 0x8000;

void check(bool ok) {
    if (!ok) std::abort();
}

void renderIntoPage(const uint8_t* data, size_t size, RenderTarget target) {
    static std::vector<uint8_t> bytes(Guard + PageBufferBytes + Guard);
    std::fill(bytes.begin(), bytes.end(), GuardByte);
    uint8_t* page = bytes.data() + Guard;
    std::fill(page, page + PageBufferBytes, uint8_t(0));
    check(renderAnsiBytes(data, size, target, page) <= 409);
    check(std::all_of(bytes.begin(), bytes.begin() + Guard,
                      [](uint8_t b) { return b == GuardByte; }));
    check(std::all_of(bytes.end() - Guard, bytes.end(), [](uint8_t b) { return b == GuardByte; }));
}

void renderOntoScreen(const uint8_t* data, size_t size, ViewMode mode) {
    viewerSettings.viewMode = mode;
    uint32_t shown = mode == ViewMode::Text50 ? 8000 : 4000;
    uint8_t* text = pc::farPtr(pc::TextSegment, 0);
    std::fill(text + shown, text + TextBytes, GuardByte);
    renderAnsiBytes(data, size, RenderTarget::Direct, nullptr);
    check(std::all_of(text + shown, text + TextBytes, [](uint8_t b) { return b == GuardByte; }));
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
    renderIntoPage(data, size, RenderTarget::PageText);
    renderIntoPage(data, size, RenderTarget::Overview);
    renderOntoScreen(data, size, ViewMode::Text25);
    renderOntoScreen(data, size, ViewMode::Text50);
    return 0;
}
