#include "render.h"

#include <algorithm>

#include "outputs.h"
#include "play.h"
#include "thumbnail.h"

namespace exporter {

Look chooseLook(const DrawOptions& options, const art::ArtFile& file, const Font* fileFont,
                std::vector<std::string>& warnings) {
    Look look;
    if (fileFont != nullptr && options.font.empty())
        look.font = fileFont;
    else
        look.font = &chooseFont(options.font.empty() ? file.fontName() : options.font, warnings);
    if (options.dots) {
        look.dots = *options.dots;
    } else {
        // An Amiga font has no ninth column.
        const bool eight = file.letterSpacing() == art::LetterSpacing::EightDots;
        look.dots = eight || look.font->eightDots ? 8 : 9;
    }
    look.ice = options.ice.value_or(file.iceColours());
    look.eightColours = options.rules == art::RuleSet::Viewer && look.font->banks == 2;
    look.stretch = options.aspect.value_or(file.aspect() == art::AspectHint::Stretch);
    if (const art::Palette16* palette = file.palette()) {
        for (int i = 0; i < 16; ++i) {
            const uint8_t* c = palette->colour[i];
            look.colours[size_t(i)] = {pc::dacTo8(c[0]), pc::dacTo8(c[1]), pc::dacTo8(c[2])};
        }
    }
    look.scale = options.scale;
    look.animate = options.animate;
    look.transparent = options.transparent;
    return look;
}

namespace {

bool tooLarge(const art::Canvas& canvas, size_t cellLimit, std::string& error) {
    if (canvas.full()) {
        error = "too large: the art passes " + std::to_string(cellLimit) + " character cells";
        return true;
    }
    if (canvas.rows() == 0) {
        error = "nothing to draw";
        return true;
    }
    return false;
}

}  // namespace

bool drawArt(std::span<const uint8_t> bytes, std::string_view name, const DrawOptions& options,
             DrawnArt& out, std::vector<std::string>& warnings, std::string& error,
             size_t cellLimit) {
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
    out.sauce = file.sauce;
    out.canvas = std::make_unique<art::Canvas>(
        art::drawingColumns(file, options.rules, options.columns), cellLimit);
    art::CanvasSink cells(*out.canvas);
    if (const art::Drawn drawn = art::draw(file, input, options.rules, cells); !drawn.note.empty())
        warnings.push_back(drawn.note);
    if (tooLarge(*out.canvas, cellLimit, error)) return false;
    if (file.hasOwnFont()) {
        out.fileFont.name = "the file's own";
        out.fileFont.height = file.layout.fontHeight;
        out.fileFont.glyphs = bytes.data() + file.layout.fontAt;
        out.fileFont.banks = file.layout.glyphCount / 256;
    }
    out.look = chooseLook(options, file, file.hasOwnFont() ? &out.fileFont : nullptr, warnings);
    out.columns = art::pictureColumns(file, *out.canvas, options.columns);
    if (options.thumbnailSize > 0) fitThumbnail(out, options.thumbnailSize);
    return true;
}

bool writePicture(const DrawnArt& art, const png::ByteSink& sink,
                  std::vector<std::string>& warnings, std::string& error,
                  const DrawOptions::Threads& threads) {
    Prepared prepared;
    if (!preparePicture(*art.canvas, art.columns, art.look, prepared, error)) return false;
    // libpng, which most programs read PNG through, refuses larger pictures unless told otherwise.
    constexpr uint32_t ReaderLimit = 1000000;
    if (prepared.picture.width > ReaderLimit || prepared.picture.height > ReaderLimit)
        warnings.push_back("the picture is " + std::to_string(prepared.picture.width) + "x" +
                           std::to_string(prepared.picture.height) +
                           " pixels: many PNG readers refuse pictures over " +
                           std::to_string(ReaderLimit) + " pixels wide or high");
    if (art.look.transparent) {
        prepared.picture.hasTransparent = true;
        prepared.picture.transparent = art.look.colours[0];
    }
    return png::writePng(prepared.picture, prepared.rows, sink, error, png::WholeFrameLimit,
                         {threads.take, threads.give, prepared.moreRows});
}

bool exportArt(std::span<const uint8_t> file, std::string_view name, const DrawOptions& options,
               const png::ByteSink& sink, std::vector<std::string>& warnings, std::string& error,
               size_t cellLimit) {
    if (options.playRate > 0) return exportPlayed(file, name, options, sink, warnings, error);
    DrawnArt art;
    return drawArt(file, name, options, art, warnings, error, cellLimit) &&
           writeOutput(art, options, name, sink, warnings, error);
}

}  // namespace exporter
