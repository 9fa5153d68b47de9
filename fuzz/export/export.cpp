// Arbitrary bytes through the exporter, on two paths. The canvas renderer: the SAUCE reader,
// the interpreter into a canvas, the picture's rows and the PNG writer, with the bounds of the
// canvas and the picture checked. And the input as a command line names it: the job collection
// takes it as an art file or opens it as an archive (its art files, and the archives inside
// it), and each job's bytes are drawn by the whole exporter, under a name of one of the formats
// where the input is the art file itself, so that the other readers, files' own fonts and
// palettes and truecolour pictures are drawn too. Nothing may crash. Canvases are kept small,
// so that every input draws quickly.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "../fuzz_folder.h"
#include "art/art_file.h"
#include "inputs.h"
#include "picture.h"
#include "png/writer.h"
#include "render.h"

namespace {

// 2 rows of 80 cells: pictures of some 23,000 pixels a frame.
constexpr size_t FuzzCells = 80 * 2;
// The jobs of one input drawn, at most: an archive may hold thousands.
constexpr size_t FuzzJobs = 16;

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
    check(size_t(canvas.rows()) <= FuzzCells / size_t(canvas.columns()));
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

// The input as a file named on the command line, and each of its jobs drawn.
void exportInput(std::span<const uint8_t> file, const exporter::DrawOptions& options) {
    static const FuzzFolder folder("export");
    // No extension: the collection opens it as an archive where it is one.
    const std::filesystem::path path = folder.path / "input";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const exporter::JobList list = exporter::collectJobs({path.string()}, false);
    check(!list.jobs.empty() || !list.refused.empty());
    static const char* const Names[] = {"A.ANS", "A.BIN", "A.XB",  "A.ADF",
                                        "A.IDF", "A.TND", "A.PCB", "A.AVT"};
    for (size_t i = 0; i < list.jobs.size() && i < FuzzJobs; ++i) {
        const exporter::ArtSource& source = *list.jobs[i].source;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!source.read(bytes, error)) {
            check(!error.empty() && bytes.empty());
            continue;
        }
        check(bytes.size() <= exporter::MaxFileBytes);
        const std::string name = source.name() == "input" ? Names[file.size() % 8] : source.name();
        std::vector<std::string> warnings;
        exporter::exportArt(
            bytes, name, options, [](const uint8_t*, size_t) { return true; }, warnings, error,
            FuzzCells);
    }
}

// The default choices, or the others: the viewer's rules, 8 dots and stretched rows, a width
// taken from the size, and now and then both blink phases or a thumbnail (each costs more
// passes over the picture's pixels, a thumbnail the most).
exporter::DrawOptions choices(size_t size, bool others) {
    exporter::DrawOptions options;
    if (!others) return options;
    options.rules = art::RuleSet::Viewer;
    options.dots = 8;
    options.aspect = true;
    options.animate = size % 4 == 1;
    options.thumbnailSize = size % 20 == 3 ? 1 + int(size % 97) : 0;
    options.columns = size % 3 == 0 ? int32_t(1 + size % 200) : 0;
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    // Each path under one set of choices, the other path under the other: inputs of either
    // parity take both paths under both.
    const bool odd = size % 2 != 0;
    renderOnce(file, choices(size, odd));
    exportInput(file, choices(size, !odd));
    return 0;
}
