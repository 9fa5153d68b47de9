// A piece played as it arrived over a modem, into an animated PNG or GIF: the bytes paced at
// the rate on the frames of a VGA (70.086 Hz) onto a screen that scrolls as a terminal does,
// a frame sampled at each, identical frames merged, the finished screen held at the end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "png/writer.h"

namespace exporter {

// Plays the file's bytes at options.playRate under options.rules and writes the animation
// (a GIF where options.format asks for one) into `sink`; gives false with a reason as
// exportArt does. Only ANSI art plays.
bool exportPlayed(std::span<const uint8_t> file, std::string_view name, const DrawOptions& options,
                  const png::ByteSink& sink, std::vector<std::string>& warnings,
                  std::string& error);

}  // namespace exporter
