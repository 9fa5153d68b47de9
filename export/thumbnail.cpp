#include "thumbnail.h"

#include <algorithm>

namespace exporter {

void fitThumbnail(DrawnArt& art, int size) {
    const Look& look = art.look;
    const uint64_t width = uint64_t(art.columns) * uint64_t(look.dots);
    // A text row's height in pixels, as a fraction: stretched rows take 27/20 (9 dots) or 6/5.
    uint64_t numerator = uint64_t(look.font->height), denominator = 1;
    if (look.stretch) {
        numerator *= look.dots == 9 ? 27 : 6;
        denominator = look.dots == 9 ? 20 : 5;
    }
    const int32_t squareRows = int32_t(std::max<uint64_t>(1, width * denominator / numerator));
    const art::Canvas& full = *art.canvas;
    if (full.rows() > squareRows) {
        auto top = std::make_unique<art::Canvas>(full.columns());
        for (int32_t r = 0; r < squareRows; ++r) {
            const art::Cell* cells = full.row(r);
            const art::TrueColours* colours = full.colourRow(r);
            for (int32_t c = 0; c < full.columns(); ++c) {
                if (colours != nullptr && colours[c] != art::TrueColours{})
                    top->drawTrue(r, c, cells[c], colours[c]);
                else
                    top->draw(r, c, cells[c]);
            }
        }
        art.canvas = std::move(top);
    }
    const uint64_t height = uint64_t(art.canvas->rows()) * numerator / denominator;
    const uint64_t longest = std::max(width, height);
    if (longest <= uint64_t(size)) return;
    art.look.thumbnailWidth = int(std::max<uint64_t>(1, width * uint64_t(size) / longest));
}

}  // namespace exporter
