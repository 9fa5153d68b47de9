// Real-world GIFs: each ends in its result without a fault, and every row that giflib decodes
// is on the screen, pixel for pixel, when the picture waits for its key.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "gif_machine.h"
#include "pc/files.h"
#include "pc/host/testing.h"
#include "test_names.h"

namespace {

const std::filesystem::path corpusDir = GIF_CORPUS_DIR;

struct CorpusFile {
    const char* name;
    GifResult result;
    int shown;  // images shown, each until a key
};

void PrintTo(const CorpusFile& c, std::ostream* os) {
    *os << c.name;
}

// Our results follow the viewer's rules, which differ from giflib's on damaged files: a
// missing end code, a bad code after valid pixels, code sizes outside 2..8, no trailer, and
// images larger than every mode.
const CorpusFile corpusFiles[] = {
    {"gen-harvesters-1280x1024-il.gif", GifOk, 1},
    {"gen-harvesters-1280x1024.gif", GifOk, 1},
    {"gen-harvesters-321x200.gif", GifOk, 1},
    {"gen-harvesters-800x600.gif", GifOk, 1},
    {"giflib-fire.gif", GifOk, 33},
    {"giflib-porsche.gif", GifOk, 1},
    {"giflib-solid2.gif", GifOk, 1},
    {"giflib-treescap-interlaced.gif", GifOk, 1},
    {"giflib-treescap.gif", GifOk, 1},
    {"giflib-welcome2.gif", GifOk, 6},
    {"giflib-x-trans.gif", GifOk, 1},
    {"imagegif-interlaced.gif", GifOk, 1},
    {"imagegif-issue-101-infinite-empty-loop.gif", GifUnsupportedMode, 0},
    {"imagegif-issue-117-out-of-range.gif", GifBadSymbolSize, 1},
    {"imagegif-issue-208-block-type.gif", GifOk, 1},
    {"imagegif-issue-209-extension-block-type.gif", GifOk, 1},
    {"imagegif-issue-96-small-codesize.gif", GifBadSymbolSize, 1},
    {"imagegif-sample_big.gif", GifOk, 259},
    {"imagegif-set_hsts.gif", GifBadSymbolSize, 1},
    {"imagegif-test.gif", GifUnsupportedMode, 0},
    {"mod-porsche-codesize9.gif", GifBadSymbolSize, 1},
    {"mod-porsche-not-gif.gif", GifBadFile, 0},
    {"nsgif-afl-000023.gif", GifOk, 0},
    {"nsgif-afl-000390.gif", GifBadSymbolSize, 1},
    {"nsgif-lzwof.gif", GifBadLzwCode, 1},
    {"nsgif-lzwoob.gif", GifBadSymbolSize, 1},
    {"pygif-4095-codes-clear.gif", GifOk, 1},
    {"pygif-4095-codes.gif", GifOk, 1},
    {"pygif-animation.gif", GifOk, 4},
    {"pygif-depth1.gif", GifOk, 1},
    {"pygif-depth2.gif", GifOk, 1},
    {"pygif-depth3.gif", GifOk, 1},
    {"pygif-depth4.gif", GifOk, 1},
    {"pygif-depth5.gif", GifOk, 1},
    {"pygif-depth6.gif", GifOk, 1},
    {"pygif-depth7.gif", GifOk, 1},
    {"pygif-depth8.gif", GifOk, 1},
    {"pygif-extra-pixels.gif", GifOk, 1},
    {"pygif-gif87a.gif", GifOk, 1},
    {"pygif-high-color.gif", GifOk, 4},
    {"pygif-image-zero-size.gif", GifBadRead, 0},
    {"pygif-image-zero-width.gif", GifBadSymbolSize, 1},
    {"pygif-interlace.gif", GifOk, 1},
    {"pygif-invalid-code.gif", GifBadLzwCode, 1},
    {"pygif-large-codes.gif", GifOk, 1},
    {"pygif-large-comment.gif", GifOk, 1},
    {"pygif-local-color-table.gif", GifOk, 1},
    {"pygif-many-clears.gif", GifOk, 1},
    {"pygif-max-codes.gif", GifBadSymbolSize, 1},
    {"pygif-max-height.gif", GifUnsupportedMode, 0},
    {"pygif-max-width.gif", GifUnsupportedMode, 0},
    {"pygif-no-clear-and-eoi.gif", GifUnexpectedEnd, 1},
    {"pygif-no-eoi.gif", GifUnexpectedEnd, 1},
    {"pygif-no-global-color-table.gif", GifOk, 1},
    {"pygif-overflow-codes.gif", GifBadSymbolSize, 1},
    {"pygif-plain-text.gif", GifOk, 1},
    {"pygif-unknown-extension.gif", GifOk, 1},
    {"pygif-xmp-data.gif", GifOk, 1},
    {"synth-4095-codes-1byte-blocks.gif", GifOk, 1},
    {"synth-bad-first-code.gif", GifBadFirstCode, 1},
    {"trunc-porsche-before-codesize119.gif", GifBadFile, 0},
    {"trunc-porsche-desc114.gif", GifBadRead, 0},
    {"trunc-porsche-gct63.gif", GifBadRead, 0},
    {"trunc-porsche-header12.gif", GifBadFile, 0},
    {"trunc-porsche-mid-data.gif", GifUnexpectedEnd, 1},
    {"trunc-porsche-no-trailer.gif", GifOk, 1},
    {"wuffs-animated-red-blue.gif", GifOk, 4},
    {"wuffs-bricks-dither.gif", GifOk, 1},
    {"wuffs-bricks-gray.gif", GifOk, 1},
    {"wuffs-empty-palette.gif", GifOk, 2},
    {"wuffs-frame-out-of-bounds.gif", GifOk, 4},
    {"wuffs-harvesters.gif", GifOk, 1},
    {"wuffs-hippopotamus.interlaced.gif", GifOk, 1},
    {"wuffs-hippopotamus.interlaced.truncated.gif", GifUnexpectedEnd, 1},
    {"wuffs-muybridge.gif", GifOk, 15},
    {"wuffs-no-frames.gif", GifOk, 0},
    {"wuffs-pixel-data-none.gif", GifOk, 1},
    {"wuffs-pixel-data-not-enough.gif", GifOk, 1},
    {"wuffs-pixel-data-too-much-bad-lzw.gif", GifBadLzwCode, 1},
    {"wuffs-pjw-thumbnail.gif", GifOk, 1},
    {"wuffs-small-frame-interlaced.gif", GifOk, 1},
    {"wuffs-zero-width-frame.gif", GifOk, 1},
};

struct Reference {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<bool> decoded;  // rows giflib gave
};

// giflib's view of every image: row by row, so that the rows before a fault count too.
std::vector<Reference> giflibImages(const std::filesystem::path& path) {
    std::vector<Reference> out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return out;
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (bool going = true; going;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) break;
            Reference r;
            r.width = gif->Image.Width;
            r.height = gif->Image.Height;
            r.pixels.resize(size_t(r.width) * size_t(r.height));
            r.decoded.assign(size_t(r.height), false);
            auto line = [&](int y) {
                if (DGifGetLine(gif, r.pixels.data() + size_t(y) * size_t(r.width), r.width) ==
                    GIF_ERROR)
                    return false;
                r.decoded[size_t(y)] = true;
                return true;
            };
            if (gif->Image.Interlace) {
                for (int pass = 0; pass < 4 && going; ++pass)
                    for (int y = start[pass]; y < r.height && going; y += step[pass])
                        going = line(y);
            } else {
                for (int y = 0; y < r.height && going; ++y) going = line(y);
            }
            out.push_back(std::move(r));
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* block;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) going = false, block = nullptr;
        } else {
            going = false;
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

// Every picture of small files is looked at; of long animations the first few and the last.
bool looked(int k, int shown) {
    return shown <= 40 || k < 5 || k == shown - 1;
}

class CorpusTest : public GifMachineTest, public ::testing::WithParamInterface<CorpusFile> {};

TEST_P(CorpusTest, EndsInItsResultShowingGiflibsRows) {
    const CorpusFile& c = GetParam();
    const std::filesystem::path path = corpusDir / c.name;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << corpusDir;
    boot();
    std::filesystem::copy_file(path, dir_ / "PICTURE.GIF");
    std::string keys;
    for (int k = 0; k < c.shown; ++k)
        keys += looked(k, c.shown) ? "idle; snap p" + std::to_string(k) + "; key Enter; "
                                   : "idle; key Enter; ";
    pc::testing::addKeys(keys);

    pc::FileStream file;
    ASSERT_TRUE(file.open("PICTURE.GIF", "rb"));
    sourceFromFile(gifSource, file);
    GifResult result = GifMemoryError;
    try {
        result = readGif();
    } catch (const pc::testing::ProgramExit& e) {
        FAIL() << "the machine ended with " << e.code << " (more key waits than expected?)";
    }
    file.close();
    EXPECT_EQ(result, c.result);

    const std::vector<Reference> refs = giflibImages(path);
    for (int k = 0; k < c.shown && k < int(refs.size()); ++k) {
        if (!looked(k, c.shown)) continue;
        // A code size the viewer refuses leaves its screen empty.
        if (k == c.shown - 1 && c.result == GifBadSymbolSize) continue;
        const Reference& r = refs[size_t(k)];
        const testsupport::Snapshot s = snap("p" + std::to_string(k));
        ASSERT_TRUE(s.found) << "picture " << k;
        ASSERT_LE(r.width, s.width);
        ASSERT_LE(r.height, s.height);
        int wrong = 0;
        for (int y = 0; y < r.height; ++y) {
            if (!r.decoded[size_t(y)]) continue;
            for (int x = 0; x < r.width; ++x) {
                uint8_t index = r.pixels[size_t(y) * size_t(r.width) + size_t(x)];
                if (!(s.at(x, y) == s.colourOf(index)) && ++wrong <= 3)
                    ADD_FAILURE() << "picture " << k << " pixel " << x << "," << y
                                  << " differs from giflib's index " << int(index);
            }
        }
        EXPECT_EQ(wrong, 0) << "picture " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusTest, ::testing::ValuesIn(corpusFiles),
                         [](const auto& p) { return testsupport::caseName(p.param.name); });

TEST(CorpusTableTest, NamesEveryFileOfTheFolder) {
    if (!std::filesystem::exists(corpusDir)) GTEST_SKIP() << "no corpus at " << corpusDir;
    std::set<std::string> listed;
    for (const CorpusFile& c : corpusFiles) listed.insert(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(corpusDir)) {
        if (entry.path().extension() != ".gif") continue;
        EXPECT_TRUE(listed.count(entry.path().filename().string()))
            << entry.path().filename() << " has no expected result";
    }
}

}  // namespace
