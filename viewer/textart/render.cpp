#include "textart/render.h"

#include "art/art_file.h"
#include "art/playback.h"
#include "base/settings.h"
#include "graphics/modes.h"
#include "pc/memory.h"
#include "textart/colour_slots.h"
#include "textart/destinations.h"
#include "textart/overview.h"
#include "textart/view_keys.h"
#include "textart/viewed_file.h"
#include "textui/screen.h"

uint16_t pageBufferSegment = 0;
AnsiState ansiState;

namespace {

int32_t directHeight() {
    return textRowsShown();
}

template <class Destination>
uint16_t drawInto(const art::ArtFile& file, art::ByteInput& input, Destination destination) {
    return uint16_t(art::draw(file, input, art::RuleSet::Viewer, destination, ansiState).rows);
}

uint16_t drawAt(const art::ArtFile& file, art::ByteInput& input, RenderTarget target, uint8_t* page,
                uint8_t foregroundMask) {
    switch (target) {
        case RenderTarget::Direct:
            drawInto(file, input, ScreenDestination(directHeight()));
            return 0;
        case RenderTarget::PageText:
            return drawInto(file, input, PageDestination(page));
        case RenderTarget::Overview:
            return drawInto(file, input, OverviewDestination(page, foregroundMask));
    }
    return 0;
}

// The screen's retraces as the clock of playback; the frames a held Enter or Space pauses do not
// count.
class RetraceClock final : public art::PlayClock {
  public:
    RetraceClock() : start_(retracesSeen) {}

    uint64_t frame() override { return uint64_t(retracesSeen - start_) - paused_; }
    bool waitFrame() override {
        waitRetrace();
        return !stopAsked();
    }
    int rateSteps() override {
        // No call point lies between the read and the clear: no key can come in between.
        const int steps = ::rateSteps;
        ::rateSteps = 0;
        return steps;
    }
    bool finishAsked() override { return (keyTaps & KeyEnd) != 0; }
    // A held Enter or Space holds the drawing here, before the interpreter could take the held
    // key for a stop. Then: Esc held, or let go since.
    bool stopAsked() override {
        while (pauseHeld != 0) {
            waitRetrace();
            ++paused_;
        }
        if ((keyTaps & EscTapped) != 0 || (keyState & KeyStop) != 0) stopped = true;
        return stopped;
    }

    bool stopped = false;

  private:
    uint32_t start_;
    uint64_t paused_ = 0;
};

}  // namespace

uint32_t playbackRate() {
    // Only a stream of bytes can arrive over a line; the formats of whole screens are drawn.
    const art::ArtFile& file = viewedFile.file;
    if (file.format != art::ArtFormat::Ansi) return 0;
    const uint8_t setting = viewerSettings.baudRate;
    if (setting == BaudAuto) return art::isAnsimation(file.sauce) ? art::AnsimationRate : 0;
    if (setting <= BaudOff || size_t(setting - BaudOff) >= art::PlayRates.size()) return 0;
    return art::PlayRates[size_t(setting - BaudOff)];
}

bool playArt(uint32_t bitsPerSecond) {
    resetOverviewColours();
    ScreenDestination screen(directHeight());
    RetraceClock clock;
    rateSteps = 0;
    art::play(viewedFile.file, viewedFile.input, art::RuleSet::Viewer, screen, ansiState, clock,
              bitsPerSecond);
    // The interpreter also ends at a stop it sees between frames.
    return !clock.stopped && ((keyState & KeyStop) == 0 || pauseHeld != 0);
}

uint16_t renderArt(RenderTarget target) {
    uint8_t* page = nullptr;
    if (target != RenderTarget::Direct) {
        // Without a block the page targets would write over the vector table at segment 0.
        if (pageBufferSegment == 0) return 0;
        page = pc::farPtr(pageBufferSegment, 0);
    }
    resetOverviewColours();
    useOverviewShapes(viewedFile.display.font);
    showFileColours();
    // In a font of two banks attribute bit 3 picks the bank, not a brighter colour.
    const uint8_t mask = viewedFile.file.layout.glyphCount == 512 ? 7 : 15;
    return drawAt(viewedFile.file, viewedFile.input, target, page, mask);
}

uint16_t renderAnsiBytes(const uint8_t* data, size_t size, RenderTarget target, uint8_t* page) {
    art::SpanInput input({data, size});
    art::ArtFile file;
    file.layout.dataEnd = size;
    resetOverviewColours();
    useOverviewShapes(art::chooseFont("").font);
    return drawAt(file, input, target, page, 15);
}
