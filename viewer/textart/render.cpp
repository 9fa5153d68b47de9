#include "textart/render.h"

#include "art/art_file.h"
#include "graphics/modes.h"
#include "pc/memory.h"
#include "textart/colour_slots.h"
#include "textart/destinations.h"
#include "textart/overview.h"
#include "textart/viewed_file.h"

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

}  // namespace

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
