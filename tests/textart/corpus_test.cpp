// Every file of the shared art corpus, rendered into each target: nothing may land outside
// the target, and the page-buffer forms must agree on the length of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings.h"
#include "files.h"
#include "graphics/modes.h"
#include "page_fixture.h"
#include "pc/host/testing.h"
#include "pc/memory.h"
#include "textart/render.h"
#include "textart/overview.h"
#include "textart/textview.h"

namespace fs = std::filesystem;

namespace {

TEST(Corpus, EveryFileStaysInsideEachTarget) {
    std::vector<fs::path> files = testsupport::corpusFiles(fs::path(CORPUS_DIR) / "ansi");
    if (files.empty()) GTEST_SKIP() << "the shared art corpus is not there";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // The direct screen waits a retrace for every scroll; a script that outlasts them keeps
        // the headless machine from ending the run.
        pc::testing::boot({"--keys=wait 1000000"});
        keyState = 0;
        pauseHeld = 0;
        std::string art = testsupport::readBytes(file);

        GuardedPage text, overview;
        uint16_t textRows = text.render(art, RenderTarget::PageText);
        uint16_t overviewRows = overview.render(art, RenderTarget::Overview);
        EXPECT_TRUE(text.guardsIntact());
        EXPECT_TRUE(overview.guardsIntact());
        EXPECT_EQ(textRows, overviewRows);
        EXPECT_LE(textRows, 409);
        EXPECT_LE(nextPaletteEntry, 256);

        for (ViewMode mode : {ViewMode::Text25, ViewMode::Text50}) {
            viewerSettings.viewMode = mode;
            uint32_t shown = mode == ViewMode::Text50 ? 8000 : 4000;
            uint8_t* screen = pc::farPtr(pc::TextSegment, 0);
            std::fill(screen + shown, screen + 0x8000, uint8_t(0x5A));
            renderAnsiBytes(reinterpret_cast<const uint8_t*>(art.data()), art.size(),
                            RenderTarget::Direct, nullptr);
            EXPECT_TRUE(std::all_of(screen + shown, screen + 0x8000, [](uint8_t b) {
                return b == 0x5A;
            })) << "text memory below the screen changed";
        }
    }
}

}  // namespace
