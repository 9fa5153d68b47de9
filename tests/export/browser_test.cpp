// The exporter's web pages in a real browser (headless Chromium): the page of one piece looks
// as its picture does, and the gallery of a collection opens with no console errors, every
// image and link resolving and one thumbnail a piece.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "browser.h"
#include "files.h"
#include "gallery_fixture.h"
#include "png_decode.h"
#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readBytes;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

RunResult exportWith(std::vector<std::string> args) {
    args.insert(args.begin(), EXPORTER);
    return runProgram(args);
}

// Every colour on its complement, blocks, letters, shades and box lines.
std::string fixture() {
    std::string art;
    for (int fg = 0; fg < 8; ++fg)
        for (int bold = 0; bold < 2; ++bold)
            art += "\x1b[" + std::to_string(bold) + ";3" + std::to_string(fg) + ";4" +
                   std::to_string(7 - fg) + "m\xdb\xdb" + "Ab";
    art += "\x1b[0m\r\n\x1b[1;37;44mHello, world! \xc9\xcd\xbb\xb0\xb1\xb2\x1b[0m\r\n";
    return art;
}

TEST(Browser, TheWebPageOfAPieceLooksAsItsPicture) {
    TempDir t;
    t.write("a.ans", fixture());
    ASSERT_EQ(exportWith({"-q", "-o", (t / "a.html").string(), (t / "a.ans").string()}).status, 0);
    ASSERT_EQ(exportWith({"-q", "-o", (t / "a.png").string(), (t / "a.ans").string()}).status, 0);
    const exporttest::Decoded picture = exporttest::decodePng(readBytes(t / "a.png"));
    ASSERT_EQ(picture.error, "");
    const exporttest::BrowserResult shot = exporttest::openInBrowser(
        t / "a.html", int(picture.width), int(picture.height), t / "shot.png");
    if (shot.status == 127) GTEST_SKIP() << "chromium is not there (scripts/install-deps.sh)";
    ASSERT_EQ(shot.status, 0);
    EXPECT_EQ(shot.console, "");
    const exporttest::Decoded page = exporttest::decodePng(readBytes(t / "shot.png"));
    ASSERT_EQ(page.error, "");
    ASSERT_EQ(page.width, picture.width);
    ASSERT_EQ(page.height, picture.height);
    // The web font draws the VGA's glyphs pixel for pixel but for a few dots of its outlines.
    size_t differ = 0;
    for (uint32_t y = 0; y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x) differ += page.pixel(x, y) != picture.pixel(x, y);
    EXPECT_LT(differ, size_t(page.width) * page.height / 200) << differ << " pixels differ";
}

// Run in a copy of a page when it has loaded: notes in the body's attributes which images did
// not load, where each image lies, and how many of the grid's pieces the filter box leaves for
// "bo byte".
constexpr const char* Probe = R"(<script>
window.addEventListener("load", function () {
  var body = document.body, broken = [], placed = [];
  var images = document.querySelectorAll("img");
  for (var i = 0; i < images.length; i++) {
    var image = images[i], box = image.getBoundingClientRect();
    if (!image.complete || image.naturalWidth === 0) broken.push(image.getAttribute("src"));
    placed.push([image.getAttribute("src"), Math.round(box.left), Math.round(box.top),
                 Math.round(box.width), Math.round(box.height)].join(" "));
  }
  body.setAttribute("data-broken", broken.join(" "));
  body.setAttribute("data-placed", placed.join(";"));
  var filter = document.getElementById("filter");
  filter.value = "bo byte";
  filter.dispatchEvent(new Event("input"));
  var shown = 0, pieces = document.querySelectorAll(".grid figure");
  for (var k = 0; k < pieces.length; k++) shown += pieces[k].hidden ? 0 : 1;
  body.setAttribute("data-filtered", String(shown));
});
</script>
)";

struct Placed {
    std::string src;
    int x = 0, y = 0, width = 0, height = 0;
};

struct Probed {
    std::string dom;
    std::string broken;
    std::vector<Placed> images;
    int filtered = -1;
};

std::string attribute(const std::string& dom, const std::string& name) {
    std::smatch m;
    return std::regex_search(dom, m, std::regex(name + "=\"([^\"]*)\"")) ? m[1].str() : "?";
}

constexpr int Width = 1000;
constexpr int Height = 1400;

// Opens a copy of `page` with the probe beside it, so that its links resolve as the page's own.
Probed probe(const fs::path& page, std::string& console, int& status) {
    const fs::path copy = page.parent_path() / ("probe-" + page.filename().string());
    std::string html = readBytes(page);
    html.insert(html.rfind("</body>"), Probe);
    {
        std::ofstream out(copy, std::ios::binary);
        out << html;
    }
    const exporttest::BrowserResult r = exporttest::openInBrowser(copy, Width, Height);
    fs::remove(copy);
    status = r.status;
    console = r.console;
    Probed p;
    p.dom = r.dom;
    p.broken = attribute(r.dom, "data-broken");
    const std::string filtered = attribute(r.dom, "data-filtered");
    p.filtered = filtered == "?" ? -1 : std::stoi(filtered);
    std::istringstream placed(attribute(r.dom, "data-placed"));
    for (std::string one; std::getline(placed, one, ';');) {
        std::istringstream fields(one);
        Placed image;
        fields >> image.src >> image.x >> image.y >> image.width >> image.height;
        p.images.push_back(image);
    }
    return p;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Browser, TheGalleryOpensWithEveryPictureLinkAndThumbnail) {
    TempDir t;
    exporttest::writeCollection(t);
    ASSERT_EQ(
        exportWith({"-q", "--gallery", "-r", "-o", (t / "site").string(), (t / "art").string()})
            .status,
        0);
    struct Page {
        const char* path;
        size_t thumbnails;  // in the grid: one a piece
        int filtered;       // of them, those that "bo byte" leaves
    };
    const Page pages[] = {
        {"index.html", 0, -1},
        {"packs/acid.html", 3, 1},
        {"authors/Ann_Ink.html", 2, 0},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.path);
        std::string console;
        int status = 0;
        const Probed p = probe(t / "site" / page.path, console, status);
        if (status == 127) GTEST_SKIP() << "chromium is not there (scripts/install-deps.sh)";
        ASSERT_EQ(status, 0);
        EXPECT_EQ(console, "");
        EXPECT_EQ(p.broken, "");
        exporttest::expectLinksResolve(t / "site" / page.path, p.dom);
        if (page.thumbnails > 0) {
            EXPECT_EQ(countOf(p.dom, "<figure"), page.thumbnails);
            EXPECT_EQ(p.filtered, page.filtered);
        } else {
            // The index: a row and a thumbnail a pack, the filter box without a grid.
            EXPECT_EQ(countOf(p.dom, "<img"), 2u);
            EXPECT_EQ(p.images.size(), 2u);
        }
    }

    // The pack's grid as the browser draws it: each thumbnail where the page placed it, pixel
    // for pixel.
    std::string console;
    int status = 0;
    const Probed p = probe(t / "site/packs/acid.html", console, status);
    ASSERT_EQ(p.images.size(), 3u);
    const exporttest::BrowserResult shot =
        exporttest::openInBrowser(t / "site/packs/acid.html", Width, Height, t / "grid.png");
    ASSERT_EQ(shot.status, 0);
    const exporttest::Decoded grid = exporttest::decodePng(readBytes(t / "grid.png"));
    ASSERT_EQ(grid.error, "");
    for (const Placed& image : p.images) {
        SCOPED_TRACE(image.src);
        const exporttest::Decoded thumb =
            exporttest::decodePng(readBytes(t / "site/packs" / exporttest::urlDecoded(image.src)));
        ASSERT_EQ(thumb.error, "");
        ASSERT_EQ(uint32_t(image.width), thumb.width);
        ASSERT_EQ(uint32_t(image.height), thumb.height);
        ASSERT_LE(uint32_t(image.x + image.width), grid.width);
        ASSERT_LE(uint32_t(image.y + image.height), grid.height);
        size_t differ = 0;
        for (uint32_t y = 0; y < thumb.height; ++y)
            for (uint32_t x = 0; x < thumb.width; ++x)
                differ +=
                    grid.pixel(uint32_t(image.x) + x, uint32_t(image.y) + y) != thumb.pixel(x, y);
        EXPECT_EQ(differ, 0u);
    }
}

}  // namespace
