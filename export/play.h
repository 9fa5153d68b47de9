// A piece played as it arrived over a modem, into an animated PNG or GIF: the bytes paced at
// the rate on the frames of a VGA (70.086 Hz) onto a screen that scrolls as a terminal does,
// a frame sampled at each, identical frames merged, the finished screen held at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art/art_file.h"
#include "options.h"
#include "picture.h"
#include "png/writer.h"

namespace exporter {

// One screen as it stood for `frames` frames of the VGA.
struct PlayedScreen {
    std::vector<art::Cell> cells;  // rows * 80
    bool visible = true;           // the blink phase
    uint32_t frames = 0;
};

struct Played {
    int32_t columns = 80;
    int32_t rows = 25;
    std::vector<PlayedScreen> screens;
};

// Plays the file at options.playRate under options.rules; `ice` says whether blinking cells
// show a second phase.
Played playArt(const art::ArtFile& file, art::ByteInput& input, const DrawOptions& options,
               bool ice);

// Writes what was played as an animated PNG, or GIF where options.gif; gives false with a
// reason (empty when the sink refused bytes).
bool writePlayed(const Played& played, const Look& look, const DrawOptions& options,
                 const png::ByteSink& sink, std::string& error);

}  // namespace exporter
