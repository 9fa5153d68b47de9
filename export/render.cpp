#include "render.h"

#include <algorithm>

#include "art/read.h"
#include "outputs.h"
#include "thumbnail.h"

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
    look.animate = options.animate;
    look.transparent = options.transparent;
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

// A file of one of the other formats, through its reader.
bool drawFormat(std::span<const uint8_t> file, art::ArtFormat format, const DrawOptions& options,
                DrawnArt& out, std::vector<std::string>& warnings, std::string& error) {
    art::SpanInput input(file);
    art::FormatLayout layout;
    if (!art::readLayout(input, out.sauce, format, layout, error)) return false;
    int32_t columns = layout.columns;
    // The viewer shows 80 columns: the first of wider art.
    if (options.rules == art::RuleSet::Viewer) columns = art::StandardColumns;
    if (options.columns > 0) columns = std::min(options.columns, art::CanvasColumnLimit);
    out.canvas = std::make_unique<art::Canvas>(columns);
    art::CanvasSink cells(*out.canvas);
    if (std::string note = art::decodeCells(input, layout, cells); !note.empty())
        warnings.push_back(note);
    if (tooLarge(*out.canvas, error)) return false;
    if (layout.glyphCount != 0) {
        out.fileFont.name = "the file's own";
        out.fileFont.height = layout.fontHeight;
        out.fileFont.glyphs = file.data() + layout.fontAt;
        out.fileFont.banks = layout.glyphCount / 256;
    }
    out.look = formatLook(options, out.sauce, layout, layout.glyphCount ? &out.fileFont : nullptr,
                          warnings);
    out.columns = out.canvas->columns();
    return true;
}

}  // namespace

bool drawArt(std::span<const uint8_t> file, std::string_view name, const DrawOptions& options,
             DrawnArt& out, std::vector<std::string>& warnings, std::string& error) {
    if (file.empty()) {
        error = "empty file";
        return false;
    }
    out.sauce = art::readSauce(file);
    art::SpanInput input(file);
    const art::ArtFormat format = art::chooseFormat(out.sauce, name, input);
    if (format != art::ArtFormat::Ansi) {
        if (!drawFormat(file, format, options, out, warnings, error)) return false;
    } else {
        if (std::string why = art::binaryReason(file.first(out.sauce.artBytes)); !why.empty()) {
            error = "not text art: " + why;
            return false;
        }
        out.canvas = std::make_unique<art::Canvas>(
            art::drawingColumns(out.sauce, options.rules, options.columns));
        art::readAnsi(file, out.sauce, options.rules, *out.canvas);
        if (tooLarge(*out.canvas, error)) return false;
        out.look = chooseLook(options, out.sauce, warnings);
        out.columns = art::pictureColumns(*out.canvas, options.columns);
    }
    if (options.thumbnailSize > 0) fitThumbnail(out, options.thumbnailSize);
    return true;
}

bool writePicture(const DrawnArt& art, const png::ByteSink& sink, std::string& error) {
    Prepared prepared;
    if (!preparePicture(*art.canvas, art.columns, art.look, prepared, error)) return false;
    if (art.look.transparent) {
        prepared.picture.hasTransparent = true;
        prepared.picture.transparent = art.look.colours[0];
    }
    return png::writePng(prepared.picture, prepared.rows, sink, error);
}

bool exportArt(std::span<const uint8_t> file, std::string_view name, const DrawOptions& options,
               const png::ByteSink& sink, std::vector<std::string>& warnings, std::string& error) {
    DrawnArt art;
    return drawArt(file, name, options, art, warnings, error) &&
           writeOutput(art, options, name, sink, warnings, error);
}

}  // namespace exporter
