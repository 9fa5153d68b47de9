#include "render.h"

#include "art/read.h"

namespace exporter {

Look chooseLook(const DrawOptions& options, const art::Sauce& sauce,
                std::vector<std::string>& warnings) {
    Look look;
    std::string fontName = options.font;
    if (fontName.empty() && sauce.hasDrawingHints()) fontName = sauce.fontName;
    look.font = &vgaFont();
    if (!fontName.empty()) {
        if (const Font* f = findFont(fontName))
            look.font = f;
        else
            warnings.push_back("no font \"" + fontName + "\": drawn with IBM VGA");
    }
    if (options.dots) {
        look.dots = *options.dots;
    } else {
        look.dots = sauce.letterSpacing() == art::LetterSpacing::EightDots ? 8 : 9;
    }
    look.ice = options.ice.value_or(sauce.iceColours());
    look.stretch = options.aspect.value_or(sauce.aspect() == art::AspectHint::Stretch);
    look.scale = options.scale;
    look.thumbnailWidth = options.thumbnailWidth;
    look.animate = options.animate;
    return look;
}

bool exportArt(std::span<const uint8_t> file, const DrawOptions& options, const png::ByteSink& sink,
               std::vector<std::string>& warnings, std::string& error) {
    if (file.empty()) {
        error = "empty file";
        return false;
    }
    const art::Sauce sauce = art::readSauce(file);
    if (std::string why = art::binaryReason(file.first(sauce.artBytes)); !why.empty()) {
        error = "not text art: " + why;
        return false;
    }
    art::Canvas canvas(art::drawingColumns(sauce, options.rules, options.columns));
    art::readAnsi(file, sauce, options.rules, canvas);
    if (canvas.full()) {
        error = "too large: the art passes " + std::to_string(art::CanvasCellLimit) +
                " character cells";
        return false;
    }
    if (canvas.rows() == 0) {
        error = "nothing to draw";
        return false;
    }
    const Look look = chooseLook(options, sauce, warnings);
    Prepared prepared;
    if (!preparePicture(canvas, art::pictureColumns(canvas, options.columns), look, prepared,
                        error))
        return false;
    return png::writePng(prepared.picture, prepared.rows, sink, error);
}

}  // namespace exporter
