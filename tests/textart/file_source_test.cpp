// The interpreter over a DOS file, which comes a chunk at a time, against the same bytes in
// memory: sequences and runs of characters cut by the end of a chunk must come out the same.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "art/art_file.h"
#include "files.h"
#include "graphics/modes.h"
#include "pc/files.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "temp_dir.h"
#include "textart/open_art.h"
#include "textart/render.h"
#include "textart/view_keys.h"
#include "textart/viewed_file.h"

namespace {

struct Rendered {
    uint16_t rows;
    std::vector<uint8_t> page;
    std::vector<uint8_t> palette;
};

TEST(FileSource, GivesWhatMemoryGivesWhereverAChunkEnds) {
    testsupport::TempDir dir;
    pc::testing::boot({}, dir.path().string());
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = PageBufferParagraphs;
    pc::int86(0x21, r);
    ASSERT_FALSE(r.carry());
    pageBufferSegment = r.ax;
    keyState = 0;
    pauseHeld = 0;

    // Colours of several parameters, more than six of them, an overlong number, runs of blocks
    // and half blocks, a column past 79, saved positions and both line ends.
    const std::string piece =
        "\x1b[1;33;44mAB\xdb\xdc\x1b[0;5;31m\xdfxy\r\n\x1b[12C\x1b[?7h\xb1\xb2"
        "\x1b[1;2;3;4;5;6;7;37m\x1b[99999C!\x1b[3;100H#\x1b[7m  \x1b[s\n\x1b[u\x1b[40m\xde\r\n";
    for (size_t cut = 0; cut <= piece.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string art =
            std::string(art::detail::InputChunkBytes - cut, '.') + piece + piece;
        testsupport::writeBytes(dir.path() / "ART.ANS", art);
        for (RenderTarget target : {RenderTarget::PageText, RenderTarget::Overview}) {
            Rendered memory{0, std::vector<uint8_t>(PageBufferBytes), {}};
            memory.rows = renderAnsiBytes(reinterpret_cast<const uint8_t*>(art.data()), art.size(),
                                          target, memory.page.data());
            memory.palette.assign(paletteBuffer, paletteBuffer + 768);

            uint8_t* page = pc::farPtr(pageBufferSegment, 0);
            std::memset(page, 0, PageBufferBytes);
            ASSERT_TRUE(openArt("ART.ANS")) << viewedFile.message;
            Rendered fromFile{renderArt(target), std::vector<uint8_t>(page, page + PageBufferBytes),
                              std::vector<uint8_t>(paletteBuffer, paletteBuffer + 768)};
            closeArt();
            EXPECT_EQ(fromFile.rows, memory.rows);
            EXPECT_EQ(fromFile.page, memory.page);
            EXPECT_EQ(fromFile.palette, memory.palette);
        }
    }
    pageBufferSegment = 0;
}

}  // namespace
