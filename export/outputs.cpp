#include "outputs.h"

#include "html_output.h"
#include "pc/host/cp437.h"
#include "text_output.h"

namespace exporter {

bool writeOutput(const DrawnArt& art, const DrawOptions& options, std::string_view name,
                 const png::ByteSink& sink, std::vector<std::string>& warnings,
                 std::string& error) {
    std::string text;
    switch (options.format) {
        case OutputFormat::Png:
            return writePicture(art, sink, warnings, error, options.compressionThreads);
        case OutputFormat::Utf8:
            text = utf8Text(art, codePageOf(textFontName(options, art.sauce)), options.textColours);
            break;
        case OutputFormat::Ansi:
            if (art.columns > 80)
                warnings.push_back("the art is " + std::to_string(art.columns) +
                                   " columns wide: its first 80 are kept");
            text = ansiText(art);
            break;
        case OutputFormat::Html: {
            // The SAUCE title is in the art's code page, the file's name already host text.
            const CodePage page = codePageOf(textFontName(options, art.sauce));
            std::string title;
            for (unsigned char c : art.sauce.title) pc::appendUtf8(title, page[c]);
            if (title.empty()) title = name;
            text = htmlPage(art, page, title, warnings);
            break;
        }
        case OutputFormat::Gif:
            // Only a played piece, which exportArt hands to the player, is a GIF.
            error = "a GIF is written of a played piece: give --play too";
            return false;
    }
    if (!sink(reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        error.clear();
        return false;
    }
    return true;
}

}  // namespace exporter
