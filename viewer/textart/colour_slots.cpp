#include "textart/colour_slots.h"

#include <climits>
#include <cstring>

#include "base/farbuf.h"
#include "base/settings.h"
#include "graphics/file_look.h"
#include "graphics/modes.h"
#include "pc/host/colours.h"
#include "textart/overview.h"
#include "textart/viewed_file.h"

namespace {

bool textMode() {
    const ViewMode m = viewerSettings.viewMode;
    return m == ViewMode::Text25 || m == ViewMode::Text50;
}

// The colour of slot `i` in the overview's blends, and in the DAC in a text mode.
void showColour(uint8_t i) {
    const uint8_t* c = viewedFile.display.colour[i];
    for (int k = 0; k < 3; ++k) overviewPalette16[i][k] = pc::dacTo8(c[k]);
    // Entry 0 is what cells nothing wrote show.
    if (i == 0)
        for (int k = 0; k < 3; ++k) paletteBuffer[k] = overviewPalette16[0][k];
    if (textMode()) setDacColour(pc::TextAttributePalette[i], c);
}

}  // namespace

void showFileColours() {
    if (!viewedFile.display.ownColours) return;
    for (uint8_t i = 0; i < 16; ++i) showColour(i);
}

uint8_t colourSlot(uint32_t colour) {
    FileDisplay& d = viewedFile.display;
    const uint8_t rgb[3] = {uint8_t(colour >> 18 & 0x3F), uint8_t(colour >> 10 & 0x3F),
                            uint8_t(colour >> 2 & 0x3F)};
    uint8_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint8_t i = 0; i < d.slotsGiven; ++i) {
        int32_t distance = 0;
        for (int k = 0; k < 3; ++k)
            distance += (d.colour[i][k] - rgb[k]) * (d.colour[i][k] - rgb[k]);
        if (distance == 0) return i;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (d.slotsGiven == 16) return best;
    const uint8_t slot = d.slotsGiven++;
    std::memcpy(d.colour[slot], rgb, 3);
    showColour(slot);
    return slot;
}
