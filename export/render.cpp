#include "render.h"

#include <algorithm>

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

Look formatLook(const DrawOptions& options, const art::Sauce& sauce,
                const art::FormatLayout& layout, const Font* fileFont,
                std::vector<std::string>& warnings) {
    Look look = chooseLook(options, sauce, warnings);
    if (fileFont != nullptr && options.font.empty()) look.font = fileFont;
    if (!options.ice) look.ice = look.ice || layout.iceColours;
    if (layout.hasPalette) {
        for (int i = 0; i < 16; ++i) {
            const uint8_t* c = layout.palette.colour[i];
            look.colours[size_t(i)] = {art::widen6(c[0]), art::widen6(c[1]), art::widen6(c[2])};
        }
    }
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

bool writePicture(const art::Canvas& canvas, int32_t columns, const Look& look,
                  const png::ByteSink& sink, std::string& error) {
    Prepared prepared;
    if (!preparePicture(canvas, columns, look, prepared, error)) return false;
    return png::writePng(prepared.picture, prepared.rows, sink, error);
}

// A file of one of the other formats, through its reader.
bool exportFormat(std::span<const uint8_t> file, const art::Sauce& sauce, art::ArtFormat format,
                  const DrawOptions& options, const png::ByteSink& sink,
                  std::vector<std::string>& warnings, std::string& error) {
    art::SpanInput input(file);
    art::FormatLayout layout;
    if (!art::readLayout(input, sauce, format, layout, error)) return false;
    int32_t columns = layout.columns;
    // The viewer shows 80 columns: the first of wider art.
    if (options.rules == art::RuleSet::Viewer) columns = art::StandardColumns;
    if (options.columns > 0) columns = std::min(options.columns, art::CanvasColumnLimit);
    art::Canvas canvas(columns);
    art::CanvasSink cells(canvas);
    if (std::string note = art::decodeCells(input, layout, cells); !note.empty())
        warnings.push_back(note);
    if (tooLarge(canvas, error)) return false;
    Font fileFont;
    if (layout.glyphCount != 0) {
        fileFont.name = "the file's own";
        fileFont.height = layout.fontHeight;
        fileFont.glyphs = file.data() + layout.fontAt;
        fileFont.banks = layout.glyphCount / 256;
    }
    const Look look =
        formatLook(options, sauce, layout, layout.glyphCount ? &fileFont : nullptr, warnings);
    return writePicture(canvas, canvas.columns(), look, sink, error);
}

}  // namespace

bool exportArt(std::span<const uint8_t> file, std::string_view name, const DrawOptions& options,
               const png::ByteSink& sink, std::vector<std::string>& warnings, std::string& error) {
    if (file.empty()) {
        error = "empty file";
        return false;
    }
    const art::Sauce sauce = art::readSauce(file);
    art::SpanInput input(file);
    const art::ArtFormat format = art::chooseFormat(sauce, name, input);
    if (format != art::ArtFormat::Ansi)
        return exportFormat(file, sauce, format, options, sink, warnings, error);
    if (std::string why = art::binaryReason(file.first(sauce.artBytes)); !why.empty()) {
        error = "not text art: " + why;
        return false;
    }
    art::Canvas canvas(art::drawingColumns(sauce, options.rules, options.columns));
    art::readAnsi(file, sauce, options.rules, canvas);
    if (tooLarge(canvas, error)) return false;
    const Look look = chooseLook(options, sauce, warnings);
    return writePicture(canvas, art::pictureColumns(canvas, options.columns), look, sink, error);
}

}  // namespace exporter
