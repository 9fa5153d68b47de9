// Drawn art written in the chosen output format: a PNG picture, UTF-8 or ANSI text, a web page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "png/writer.h"
#include "render.h"

namespace exporter {

// Writes `art` (drawn from the file named `name`) into `sink` as `options.format` asks.
bool writeOutput(const DrawnArt& art, const DrawOptions& options, std::string_view name,
                 const png::ByteSink& sink, std::vector<std::string>& warnings, std::string& error);

}  // namespace exporter
