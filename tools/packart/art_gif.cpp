// The pack's pictures, rendered from formulas into 256-colour GIFs.
#include <algorithm>
#include <cmath>
#include <complex>

#include "art.h"
#include "gif_writer.h"
#include "sauce_writer.h"

namespace packart {

namespace {

// Computes four indexed pictures pixel by pixel and returns them as finished GIF files. A drawing
// function builds its palette of 768 bytes and a buffer with one index per pixel, stored row by
// row, hands both to encodeGif and passes the result to finish, which adds the SAUCE record and
// the file name. The index ranges a formula yields must agree with the palette entries laid out
// for them, so the two have to change together. The pictures share no state and can be built in
// any order.
constexpr double Pi = 3.14159265358979323846;

uint8_t toByte(double v) {
    return uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

// A smooth palette: colour(t) = a + b * cos(2 pi (c t + d)) for each component.
std::vector<uint8_t> cosinePalette(const double a[3], const double b[3], const double c[3],
                                   const double d[3]) {
    // A component whose c is a whole number completes full cycles, so entry 255 equals entry 0 and
    // indices can wrap without a seam. With c = 0.5 it covers half a cycle.
    std::vector<uint8_t> pal(768);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            pal[size_t(i * 3 + k)] =
                toByte(a[k] + b[k] * std::cos(2 * Pi * (c[k] * i / 255.0 + d[k])));
    return pal;
}

void setColour(std::vector<uint8_t>& pal, int i, double r, double g, double b) {
    pal[size_t(i * 3)] = toByte(r);
    pal[size_t(i * 3 + 1)] = toByte(g);
    pal[size_t(i * 3 + 2)] = toByte(b);
}

ArtFile finish(std::string name, std::vector<uint8_t> bytes, std::string title, std::string author,
               std::string date, uint16_t width, uint16_t height) {
    SauceFields f;
    f.title = std::move(title);
    f.author = std::move(author);
    f.group = "Corvane";
    f.date = std::move(date);
    // In SAUCE, data type 2 with file type 0 is a GIF, and the two tInfo fields then hold the
    // pixel width and height.
    f.dataType = 2;
    f.fileType = 0;
    f.tInfo1 = width;
    f.tInfo2 = height;
    appendSauce(bytes, f);
    return ArtFile{std::move(name), std::move(bytes)};
}

// 320x200: a sun going down behind hills over a glowing grid.
ArtFile dusk() {
    constexpr int W = 320, H = 200, Horizon = 120;
    std::vector<uint8_t> pal(768);
    // 0-99 sky: night blue to magenta to orange; 100-131 sun; 132-163 hills; 164-227 floor.
    for (int i = 0; i < 100; ++i) {
        const double t = i / 99.0;
        setColour(pal, i, 0.08 + 0.9 * t * t, 0.02 + 0.45 * std::pow(t, 3),
                  0.25 + 0.35 * std::sin(t * Pi));
    }
    for (int i = 0; i < 32; ++i) {
        const double t = i / 31.0;
        setColour(pal, 100 + i, 1.0, 0.95 - 0.6 * t, 0.3 - 0.25 * t);
    }
    for (int i = 0; i < 32; ++i)
        setColour(pal, 132 + i, 0.10 + 0.12 * i / 31.0, 0.02, 0.16 + 0.1 * i / 31.0);
    for (int i = 0; i < 64; ++i) {
        const double t = i / 63.0;
        setColour(pal, 164 + i, 0.05 + 0.95 * t, 0.0 + 0.3 * t * t, 0.12 + 0.75 * t);
    }
    std::vector<uint8_t> px(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t v;
            if (y < Horizon) {
                // The clamp keeps the noise from pushing the lowest sky rows into the sun's
                // entries: row 119 gives 98 plus up to 4, which must stop at 99.
                v = uint8_t(
                    std::clamp(int(y * 99.0 / Horizon + noise2(x * 0.05, y * 0.05, 2) * 4), 0, 99));
                const double dx = x - 160.0, dy = y - 92.0;
                // Cuts gaps into the lower sun that widen towards the horizon: 1 row at y = 94, 2
                // at 101, 3 at 108 and 4 at 115.
                const bool band = y > 80 && (y - 80) % 7 < (y - 80) / 8;
                if (dx * dx + dy * dy < 52 * 52 && !band)
                    v = uint8_t(100 + std::clamp((y - 40) * 31 / 80, 0, 31));
                const double ridge =
                    Horizon - 14 - noise2(x * 0.02, 0, 4) * 30 - noise2(x * 0.08, 1, 5) * 8;
                // Runs after sky and sun so that the hills cover both. The shade moves two entries
                // per pixel below the ridge and stays at the last one from about 16 pixels down.
                if (y > ridge) v = uint8_t(132 + std::clamp(int((y - ridge) * 2), 0, 31));
            } else {
                // Perspective grid: lines of constant depth and lines through the vanishing point.
                const double depth = 40.0 / (y - Horizon + 1);
                // Depth falls from 40 at the horizon to 0.5 in the bottom row, so the lines
                // through the vanishing point lie 80 pixels apart at the bottom and crowd together
                // higher up.
                const double wx = (x - 160.0) * depth / 40.0;
                const double gz = std::fmod(depth * 3, 1.0);
                // The half in 100.5 puts a line where wx is whole. The 100 keeps fmod's argument
                // positive except in the horizon row, where glow is 0 and hides the result.
                const double gx = std::fabs(std::fmod(wx + 100.5, 1.0) - 0.5);
                const double line =
                    std::max(gz < 0.12 ? 1.0 - gz / 0.12 : 0.0, gx < 0.06 ? 1.0 - gx / 0.06 : 0.0);
                const double glow = std::clamp(1.0 - depth / 40.0, 0.0, 1.0);
                v = uint8_t(164 + std::clamp(int((line * 0.8 + 0.15) * glow * 63), 0, 63));
            }
            px[size_t(y * W + x)] = v;
        }
    GifImage image{W, H, std::move(px), {}, false};
    return finish("DUSK.GIF", encodeGif(W, H, pal, {image}), "Dusk Over The Grid", "Zolthane",
                  "19940930", W, H);
}

// Counts iterations of z * z + c for a view `span` wide centred on (cx, cy). A Julia set starts z
// at the pixel and keeps c fixed; otherwise z starts at 0 and the pixel is c. Both axes scale by
// span / w, which keeps pixels square.
std::vector<uint8_t> escapeSet(int w, int h, double cx, double cy, double span,
                               std::complex<double> julia, bool isJulia, int maxIter) {
    std::vector<uint8_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::complex<double> p(cx + (x - w / 2.0) * span / w,
                                         cy + (y - h / 2.0) * span / w);
            std::complex<double> z = isJulia ? p : 0.0;
            const std::complex<double> c = isJulia ? julia : p;
            int i = 0;
            // std::norm is the squared length, so the loop stops once |z| reaches 16. A limit this
            // large keeps the smoothing below accurate.
            while (i < maxIter && std::norm(z) < 256) {
                z = z * z + c;
                ++i;
            }
            if (i == maxIter) {
                px[size_t(y * w + x)] = 0;
                continue;
            }
            const double smooth = i + 1 - std::log2(std::log2(std::norm(z)) / 2);
            // Index 0 is reserved for points that did not escape; the others cycle through 1 to
            // 255. Escaping at i = 10 with |z| = 16 gives smooth = 9 and index 55.
            px[size_t(y * w + x)] = uint8_t(1 + int(smooth * 6) % 255);
        }
    return px;
}

// 640x480: the edge of the Mandelbrot set.
ArtFile mandel() {
    constexpr int W = 640, H = 480;
    const double a[3] = {0.5, 0.5, 0.5}, b[3] = {0.5, 0.5, 0.5}, c[3] = {1.0, 1.0, 1.0},
                 d[3] = {0.0, 0.10, 0.20};
    auto pal = cosinePalette(a, b, c, d);
    // Must follow cosinePalette, which fills entry 0 too: this is the colour of the set's
    // interior.
    setColour(pal, 0, 0, 0, 0);
    GifImage image{W, H, escapeSet(W, H, -0.7436, 0.1318, 0.012, 0, false, 700), {}, false};
    return finish("MANDEL.GIF", encodeGif(W, H, pal, {image}), "Seahorse Valley", "Pallidrome",
                  "19941005", W, H);
}

// 320x200, interlaced: a woven plasma.
ArtFile weave() {
    constexpr int W = 320, H = 200;
    const double a[3] = {0.5, 0.4, 0.5}, b[3] = {0.5, 0.4, 0.4}, c[3] = {1.0, 1.0, 1.0},
                 d[3] = {0.80, 0.90, 0.30};
    auto pal = cosinePalette(a, b, c, d);
    std::vector<uint8_t> px(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double v = std::sin(x * 0.045) + std::sin(y * 0.06 + x * 0.02) +
                             std::sin(std::hypot(x - 160.0, y - 100.0) * 0.07) +
                             std::sin((x + y) * 0.03);
            // Squares of 20 pixels alternate between the two strand directions like a chessboard.
            // The strand is brightest along its middle and dark at its edges.
            const bool over = ((x / 20) + (y / 20)) % 2 == 0;
            const double strand =
                over ? std::fabs(std::sin(x * Pi / 20)) : std::fabs(std::sin(y * Pi / 20));
            // The four sines keep v within -4 to 4, so the sum runs from 0 to at most 192 + 60 =
            // 252 and fits the palette.
            px[size_t(y * W + x)] = uint8_t(std::clamp(int((v + 4) * 24 + strand * 60), 0, 255));
        }
    GifImage image{W, H, std::move(px), {}, true};
    return finish("WEAVE.GIF", encodeGif(W, H, pal, {image}), "Weave (interlaced)", "Vexmire",
                  "19941012", W, H);
}

// Two pictures of different sizes, each with its own colours.
ArtFile twins() {
    const double a1[3] = {0.5, 0.5, 0.5}, b1[3] = {0.5, 0.5, 0.5}, c1[3] = {1.0, 1.0, 0.5},
                 d1[3] = {0.80, 0.90, 0.30};
    const double a2[3] = {0.5, 0.5, 0.5}, b2[3] = {0.5, 0.5, 0.5}, c2[3] = {2.0, 1.0, 0.0},
                 d2[3] = {0.50, 0.20, 0.25};
    auto pal1 = cosinePalette(a1, b1, c1, d1);
    auto pal2 = cosinePalette(a2, b2, c2, d2);
    setColour(pal1, 0, 0, 0, 0.05);
    setColour(pal2, 0, 0.02, 0, 0);
    GifImage first{256, 160, escapeSet(256, 160, 0, 0, 3.2, {-0.8, 0.156}, true, 300), pal1, false};
    GifImage second{800, 600, escapeSet(800, 600, 0, 0, 3.0, {0.285, 0.01}, true, 400), pal2,
                    false};
    // The palette argument is empty because both images carry their own. The screen takes the size
    // of the larger second image.
    return finish("TWINS.GIF", encodeGif(800, 600, {}, {first, second}), "Twins: Two Julias",
                  "Zolthane", "19941018", 800, 600);
}

}  // namespace

std::vector<ArtFile> pictureArt() {
    return {dusk(), mandel(), weave(), twins()};
}

}  // namespace packart
