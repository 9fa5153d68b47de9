// Drawn art as one self-contained web page: the text in a <pre> of spans (selectable,
// searchable, copyable) in the art's exact colours, drawn in the IBM VGA glyphs of a web font
// embedded in the page, blinking as a VGA blinks.
#pragma once

#include <string>
#include <string_view>

#include "text_output.h"

namespace exporter {

// Where the IBM VGA web fonts lie (Debian's fonts-pc), 8 and 9 dots wide.
constexpr const char* VgaWebFont8 = "/usr/share/fonts/pc/Px_IBM_VGA8.ttf";
constexpr const char* VgaWebFont9 = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf";

// The page of a file titled `title`; without the font file the page names it in a warning and
// falls back to the browser's monospace font.
std::string htmlPage(const DrawnArt& art, const CodePage& codePage, std::string_view title,
                     std::vector<std::string>& warnings);

// Text with &, <, > and " escaped for HTML.
std::string htmlEscaped(std::string_view text);

}  // namespace exporter
