// One art file into one picture: the file is opened once, its SAUCE hints and the options decide
// how it is drawn, the readers draw it into a canvas, the PNG writer takes its rows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/art_file.h"
#include "options.h"
#include "picture.h"
#include "png/writer.h"

namespace exporter {

// The look of a file: each option given, else the file's own font and palette and the SAUCE
// hints, else what a VGA does in mode 03h. A font this build lacks is drawn in SAUCE's fallback;
// a name outside SAUCE's list adds a warning. `fileFont` is the font the file brings, or nullptr.
Look chooseLook(const DrawOptions& options, const art::ArtFile& file, const Font* fileFont,
                std::vector<std::string>& warnings);

// A file drawn into its cells, with the look it is shown in: what every output starts from.
struct DrawnArt {
    art::Sauce sauce;
    std::unique_ptr<art::Canvas> canvas;
    int32_t columns = 0;  // the width of the picture in cells
    Look look;
    Font fileFont;  // the font the file brings, where look.font points to it

    DrawnArt() = default;
    DrawnArt(const DrawnArt&) = delete;
    DrawnArt& operator=(const DrawnArt&) = delete;
};

// Draws the file's bytes into `out` (which points into them: they outlive it); gives false with
// a reason as exportArt does.
bool drawArt(std::span<const uint8_t> file, std::string_view name, const DrawOptions& options,
             DrawnArt& out, std::vector<std::string>& warnings, std::string& error,
             size_t cellLimit = art::CanvasCellLimit);

// The PNG picture of drawn art into `sink`, with a warning for a picture that common readers
// refuse by default; `threads` lends its compression more threads (as png::Spread).
bool writePicture(const DrawnArt& art, const png::ByteSink& sink,
                  std::vector<std::string>& warnings, std::string& error,
                  const DrawOptions::Threads& threads = {});

// Draws the file's bytes and writes the picture into `sink`; `name` is the file's name, whose
// extension tells its format where the file and its SAUCE record do not. Gives false with a
// reason for a file that cannot be drawn; an empty reason when the sink refused bytes (it
// knows why). A file whose cells break off is drawn as far as they go, with a warning. Art of
// more than `cellLimit` cells is refused as too large.
bool exportArt(std::span<const uint8_t> file, std::string_view name, const DrawOptions& options,
               const png::ByteSink& sink, std::vector<std::string>& warnings, std::string& error,
               size_t cellLimit = art::CanvasCellLimit);

}  // namespace exporter
