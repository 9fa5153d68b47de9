#include "render.h"

#include <algorithm>

namespace exporter {

Look chooseLook(const DrawOptions& options, const art::ArtFile& file, const Font* fileFont,
                std::vector<std::string>& warnings) {
    Look look;
    std::string fontName = options.font;
    if (fontName.empty()) fontName = std::string(file.fontName());
    look.font = &vgaFont();
    if (!fontName.empty()) {
        if (const Font* f = findFont(fontName))
            look.font = f;
        else
            warnings.push_back("no font \"" + fontName + "\": drawn with IBM VGA");
    }
    if (fileFont != nullptr && options.font.empty()) look.font = fileFont;
    if (options.dots) {
        look.dots = *options.dots;
    } else {
        look.dots = file.letterSpacing() == art::LetterSpacing::EightDots ? 8 : 9;
    }
    look.ice = options.ice.value_or(file.iceColours());
    look.stretch = options.aspect.value_or(file.aspect() == art::AspectHint::Stretch);
    if (const art::Palette16* palette = file.palette()) {
        for (int i = 0; i < 16; ++i) {
            const uint8_t* c = palette->colour[i];
            look.colours[size_t(i)] = {pc::dacTo8(c[0]), pc::dacTo8(c[1]), pc::dacTo8(c[2])};
        }
    }
    look.scale = options.scale;
    look.thumbnailWidth = options.thumbnailWidth;
    look.animate = options.animate;
    return look;
}

namespace {

bool tooLarge(const art::Canvas& canvas, std::string& error) {
    if (canvas.full()) {
        error = "too large: the art passes " + std::to_string(art::CanvasCellLimit) +
                " character cells";
        return true;
    }
    if (canvas.rows() == 0) {
        error = "nothing to draw";
        return true;
    }
    return false;
}

}  // namespace

bool exportArt(std::span<const uint8_t> bytes, std::string_view name, const DrawOptions& options,
               const png::ByteSink& sink, std::vector<std::string>& warnings, std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    art::SpanInput input(bytes);
    art::ArtFile file = art::open(input, name);
    if (!file.drawable()) {
        error = file.refusal;
        return false;
    }
    art::readInWidth(file, options.columns);
    art::Canvas canvas(art::drawingColumns(file, options.rules, options.columns));
    art::CanvasSink cells(canvas);
    if (const art::Drawn drawn = art::draw(file, input, options.rules, cells); !drawn.note.empty())
        warnings.push_back(drawn.note);
    if (tooLarge(canvas, error)) return false;
    Font fileFont;
    if (file.hasOwnFont()) {
        fileFont.name = "the file's own";
        fileFont.height = file.layout.fontHeight;
        fileFont.glyphs = bytes.data() + file.layout.fontAt;
        fileFont.banks = file.layout.glyphCount / 256;
    }
    const Look look = chooseLook(options, file, file.hasOwnFont() ? &fileFont : nullptr, warnings);
    Prepared prepared;
    if (!preparePicture(canvas, art::pictureColumns(file, canvas, options.columns), look, prepared,
                        error))
        return false;
    return png::writePng(prepared.picture, prepared.rows, sink, error);
}

}  // namespace exporter
