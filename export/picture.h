// A canvas of cells as a picture: glyphs, colours and blink phases as a VGA in text mode shows
// them, then the rows stretched for a 4:3 monitor, scaled or averaged down to a thumbnail.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "art/canvas.h"
#include "fonts.h"
#include "pc/host/colours.h"
#include "png/writer.h"

namespace exporter {

// The VGA's 16 text colours as the viewer's scanout shows them.
inline constexpr std::array<png::Rgb, 16> VgaColours = pc::TextColours;

// How one file is drawn, every choice made.
struct Look {
    const Font* font = nullptr;
    // The 16 colours of the attributes: the VGA's, or a palette the file brings.
    std::array<png::Rgb, 16> colours = VgaColours;
    int dots = 9;
    bool ice = false;  // bright backgrounds; else attribute bit 7 blinks
    // Colours 8-15 shown as 0-7, as the viewer sets the VGA's palette for a font of two banks.
    // The palette serves backgrounds too, so bright backgrounds then show as 0-7.
    bool eightColours = false;
    bool stretch = false;  // rows repeated as a 4:3 monitor shows 720x400 or 640x400
    int scale = 1;
    int thumbnailWidth = 0;
    bool animate = false;      // two frames: the visible and the hidden blink phase
    bool transparent = false;  // colour 0 transparent
    // Each of the 16 colours has its index, in order, whether it shows or not: the frames of
    // a played piece share one palette.
    bool allColours = false;
};

// A VGA frame stays on the screen for 16 frames of 70.086 Hz in each blink phase.
constexpr uint16_t BlinkDelayNumerator = 8000;
constexpr uint16_t BlinkDelayDenominator = 35043;

// The picture of a canvas, ready for the PNG writer: its header and its rows.
struct Prepared {
    png::Picture picture;
    png::RowSource rows;
    // Sources of the same rows for the PNG writer's other threads (full-size pictures only).
    std::function<png::RowSource()> moreRows;
};

// Prepares the picture of the first `columns` columns of `canvas`: indexed at the smallest bit
// depth that holds the colours that show, truecolour when they are more than 256. Gives false
// with a reason when it would pass PNG's bounds.
bool preparePicture(const art::Canvas& canvas, int32_t columns, const Look& look, Prepared& out,
                    std::string& error);

}  // namespace exporter
