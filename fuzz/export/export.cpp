// Arbitrary bytes through the exporter's canvas renderer: the SAUCE reader, the interpreter
// into a canvas under both rule sets, the picture's rows and the PNG writer, then the whole
// exporter under a name of one of the formats. Nothing may crash, and the encoded size must
// agree with what the writer was told.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "art/art_file.h"
#include "picture.h"
#include "png/writer.h"
#include "render.h"

namespace {

// Small enough that every input renders quickly: 25 rows of 80 cells.
constexpr size_t FuzzCells = 80 * 25;

void check(bool ok) {
    if (!ok) std::abort();
}

void renderOnce(std::span<const uint8_t> file, const exporter::DrawOptions& options) {
    art::SpanInput input(file);
    art::ArtFile art = art::open(input, "A.ANS");
    check(art.sauce.artBytes <= file.size());
    // Drawn as ANSI whatever its bytes say, so that every input reaches the interpreter.
    art.format = art::ArtFormat::Ansi;
    art.layout = art::FormatLayout{};
    art.layout.dataEnd = art.sauce.artBytes;
    art::Canvas canvas(art::drawingColumns(art, options.rules, options.columns), FuzzCells);
    art::CanvasSink sink(canvas);
    art::draw(art, input, options.rules, sink);
    check(canvas.rows() <= int32_t(FuzzCells / size_t(canvas.columns())));
    if (canvas.rows() == 0) return;
    std::vector<std::string> warnings;
    const exporter::Look look = exporter::chooseLook(options, art, nullptr, warnings);
    exporter::Prepared prepared;
    std::string error;
    const int32_t columns = art::pictureColumns(art, canvas, options.columns);
    check(columns <= canvas.columns());
    if (!exporter::preparePicture(canvas, columns, look, prepared, error)) return;
    size_t bytes = 0;
    check(png::writePng(
        prepared.picture, prepared.rows,
        [&bytes](const uint8_t*, size_t n) {
            bytes += n;
            return true;
        },
        error));
    check(bytes > 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    exporter::DrawOptions terminal;
    renderOnce(file, terminal);
    // The other choices in one pass: the viewer's rules, 8 dots, both blink phases, stretched
    // rows and a thumbnail, with the width taken from the size.
    exporter::DrawOptions other;
    other.rules = art::RuleSet::Viewer;
    other.dots = 8;
    other.animate = true;
    other.aspect = true;
    other.thumbnailSize = 1 + int(size % 97);
    other.columns = size % 3 == 0 ? int32_t(1 + size % 200) : 0;
    renderOnce(file, other);
    // The whole exporter under a name of each format, so that the other readers, files' own
    // fonts and palettes and truecolour pictures are drawn too.
    static const char* const Names[] = {"A.ANS", "A.BIN", "A.XB",  "A.ADF",
                                        "A.IDF", "A.TND", "A.PCB", "A.AVT"};
    std::vector<std::string> warnings;
    std::string error;
    exporter::exportArt(
        file, Names[size % 8], terminal, [](const uint8_t*, size_t) { return true; }, warnings,
        error);
    return 0;
}
