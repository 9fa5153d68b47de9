// A chunky 5x7 pixel alphabet for logos drawn with half blocks.
#pragma once

#include <functional>
#include <string_view>

namespace packart {

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;

// Whether pixel (x, y) of the glyph for `ch` is set; unknown characters are blank.
bool glyphPixel(char ch, int x, int y);

// Calls plot(x, y) for every set pixel of `text` drawn from (x0, y0), each glyph `scale` pixels
// a dot and `gap` dots apart; gives the width in pixels.
int drawBigText(std::string_view text, int x0, int y0, int scale, int gap,
                const std::function<void(int, int)>& plot);
int bigTextWidth(std::string_view text, int scale, int gap);

}  // namespace packart
