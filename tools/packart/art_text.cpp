// The pack's text art: ANSI pieces drawn on canvases, and two plain CP437 texts.
#include <algorithm>
#include <cmath>
#include <string>

#include "ansi_canvas.h"
#include "art.h"
#include "bigfont.h"
#include "sauce_writer.h"

namespace packart {

namespace {

// Builds the pack's text pieces as CP437 bytes with SAUCE records. Most ANSI pieces paint a Canvas
// from back to front, and what is drawn later covers what was there, so the order of the drawing
// calls is part of the picture. Finer shapes go through a PixelLayer with two pixels per cell,
// whose Clear pixels let the canvas show through. The cursor chart writes its escape codes by
// hand, and the two documents are assembled from lines of text. Fixed seeds make the random parts
// repeatable.
constexpr uint8_t Light = 176, Medium = 177, Dark = 178, Full = 219;

// A colour ramp drawn with the shading characters: four steps between neighbouring colours.
// Pairs of two bright colours cannot use a bright background, so they step in two.
Cell shade(double t, const std::vector<uint8_t>& ramp, bool ice = false) {
    // Stopping short of 1 keeps i at least one below the last entry, so a next colour exists in a
    // ramp of two or more. The ramp must not be empty, as its size minus one would wrap.
    t = std::clamp(t, 0.0, 0.999);
    // Four steps per pair of neighbours: with ramp {0, 1, 9}, t = 0.3 gives p = 2.4, so i = 0 and
    // sub = 2, which is the medium shade of colour 1 on black.
    const double p = t * double(ramp.size() - 1) * 4;
    const size_t i = size_t(p / 4);
    const int sub = int(p) % 4;
    const uint8_t a = ramp[i], b = ramp[std::min(i + 1, ramp.size() - 1)];
    static constexpr uint8_t chars[4] = {' ', Light, Medium, Dark};
    // The darker colour a serves as the background while dots of b grow denser. Step 0 is a plain
    // blank on a.
    if (ice || a < 8) return sub == 0 ? Cell{' ', 7, a} : Cell{chars[sub], b, a};
    // A bright a cannot be the background here, so the roles swap: b lies behind and the dots of a
    // thin out from full through dark and medium to light. The 8 to 7 step of ramp {0, 8, 7} takes
    // this path.
    if (b < 8) return sub == 0 ? Cell{Full, a, b} : Cell{chars[4 - sub], a, b};
    return Cell{Full, sub < 2 ? a : b, 0};
}

// Scatters up to `count` stars over rows top to bottom inclusive; bottom must not lie above top. A
// hit on a cell that is already drawn is dropped, not retried, so fewer may appear.
void stars(Canvas& c, int top, int bottom, int count, uint32_t seed) {
    Random rnd(seed);
    static constexpr uint8_t kinds[] = {250, 250, 250, 249, 249, '.', '*', 15};
    static constexpr uint8_t colours[] = {8, 8, 7, 7, 15, 11, 9, 15};
    for (int i = 0; i < count; ++i) {
        const int col = rnd.below(80), row = top + rnd.below(bottom - top + 1);
        // Drawn before the test so that a skipped star uses as many random numbers as a placed
        // one, and later stars keep their places whatever is on the canvas. One k picks both the
        // character and its colour.
        const int k = rnd.below(8);
        if (c.at(col, row).ch == ' ' && c.at(col, row).bg == 0)
            c.put(col, row, kinds[k], colours[k], 0);
    }
}

// A mountain range in pixels: the ridge follows noise, slopes that face the light (left) are
// lit, the rest in shadow, down to pixel row `bottom`.
void mountains(PixelLayer& layer, double base, double height, double roughness, uint32_t seed,
               int shadow, int lit, int bottom) {
    double previous = 0;
    for (int x = 0; x < layer.width(); ++x) {
        // Smaller y is higher, so the ridge lies between base - height and base. The second noise
        // has four times the frequency and a quarter of the weight, adding small crags to the
        // broad shape.
        const double ridge = base - height * (noise2(x * roughness, 0.5, seed) * 0.75 +
                                              noise2(x * roughness * 4, 1.5, seed + 1) * 0.25);
        // A ridge that climbs from left to right has a slope facing left. Starting `previous` at 0
        // leaves column 0 in shadow, as no ridge above 0 is smaller than it.
        const bool rising = ridge < previous;
        previous = ridge;
        // Light reaches just the top three or four pixels of a rising column; the rest is shadow.
        // A later range in the same layer overwrites an earlier one, so draw far ranges first.
        for (int y = int(ridge); y < bottom; ++y)
            layer.set(x, y, (rising && y < ridge + 3) ? lit : shadow);
    }
}

// A big logo with a drop shadow, in a vertical gradient of `ramp` colours.
void logo(Canvas& c, std::string_view text, int pixelY, int scale, const std::vector<int>& ramp,
          int shadow, bool ice = false) {
    const int width = bigTextWidth(text, scale, 1);
    const int x0 = (80 - width) / 2;
    PixelLayer layer(80, c.rows() * 2);
    // The shadow goes into the layer first, one pixel right and down, so that the letters then
    // cover it where the two overlap.
    if (shadow >= 0)
        drawBigText(text, x0 + 1, pixelY + 1, scale, 1,
                    [&](int x, int y) { layer.set(x, y, shadow); });
    const int height = GlyphHeight * scale;
    drawBigText(text, x0, pixelY, scale, 1, [&](int x, int y) {
        // Divides the letter height evenly among the ramp colours: with 8 colours the pixel
        // halfway down takes band 4. The clamp guards the index at both ends.
        const int band =
            std::clamp((y - pixelY) * int(ramp.size()) / height, 0, int(ramp.size()) - 1);
        layer.set(x, y, ramp[size_t(band)]);
    });
    layer.drawOnto(c, 0, 0, ice);
}

ArtFile finish(std::string name, std::vector<uint8_t> bytes, SauceFields sauce) {
    appendSauce(bytes, sauce);
    return ArtFile{std::move(name), std::move(bytes)};
}

SauceFields ansiSauce(std::string title, std::string author, std::string group, std::string date,
                      int rows, bool ice = false) {
    SauceFields f;
    f.title = std::move(title);
    f.author = std::move(author);
    f.group = std::move(group);
    f.date = std::move(date);
    // Type 1 with file type 1 is ANSI text, for which tInfo1 and tInfo2 hold columns and rows.
    // `rows` must fit in 16 bits. The plain documents change fileType to 0 afterwards.
    f.dataType = 1;
    f.fileType = 1;
    f.tInfo1 = 80;
    f.tInfo2 = uint16_t(rows);
    f.tFlags = ice ? SauceIceColours : 0;
    return f;
}

// One screen: the pack's logo over a night lake.
ArtFile nightLake() {
    Canvas c(25);
    // Stars need blank cells, so they come first; the moon, logo and hills then cover those in
    // their way.
    stars(c, 0, 12, 70, 7);
    // A moon in the upper right.
    PixelLayer moon(80, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) {
            // The factor 1.1 flattens the disc slightly. Its centre at pixel row 25 is text row
            // 12, and pixels between 3.4 and 4.5 from it form a grey rim.
            const double dx = x - 66.0, dy = (y - 25.0) * 1.1;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < 4.5) moon.set(x, y, d < 3.4 ? 15 : 7);
        }
    moon.drawOnto(c, 0, 0, false);
    logo(c, "OMBREL", 3, 2, {15, 15, 11, 11, 3, 9, 9, 1}, 8);
    // Two ranges of hills, far and near, then the lake that mirrors them.
    PixelLayer hills(80, 50);
    // The far range peaks between pixel rows 22 and 32, the near one between 31 and 37. The near
    // range comes second so that it stands in front.
    mountains(hills, 32, 10, 0.06, 3, 1, 9, 38);
    mountains(hills, 37, 6, 0.09, 5, 0, 8, 38);
    for (int x = 0; x < 80; ++x) hills.set(x, 38, 0);
    hills.drawOnto(c, 0, 0, false);
    for (int r = 19; r < 23; ++r)
        for (int col = 0; col < 80; ++col) {
            // Noise moves slowly along a row and fast from row to row, so neighbouring cells join
            // into short horizontal ripples. Both branches write the cell, which clears anything
            // left from the layers above.
            const double n = noise2(col * 0.35, r * 1.7, 11);
            if (n > 0.72)
                c.put(col, r, r % 2 ? '~' : 196, r < 21 ? 9 : 1, 0);
            else
                c.put(col, r, ' ', 7, 0);
        }
    // The moon's glitter on the water.
    for (int r = 19; r < 23; ++r) c.text(64 + (r % 2), r, "\xc4\xc4\xc4", r < 21 ? 15 : 7, 0);
    c.centred(23, "t h e   o m b r e l   a r t   p a c k", 7, 0);
    c.text(0, 24, "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4", 8, 0);
    c.text(11, 24, "corvane \xfe 1994 \xfe ansi by vexmire", 8, 0);
    return finish("NIGHTLKE.ANS", c.toAnsi(),
                  ansiSauce("Night Lake", "Vexmire", "Corvane", "19940917", 25));
}

// A long scroller: from the sky down through rock and sea to the abyss.
ArtFile descent() {
    constexpr int Rows = 320;
    Canvas c(Rows);
    // Sky: dusk gradient with a setting sun.
    for (int r = 0; r < 40; ++r)
        for (int col = 0; col < 80; ++col)
            c.at(col, r) = shade(r / 40.0 + noise2(col * 0.1, r * 0.2, 1) * 0.05, {1, 5, 4, 6, 14});
    // 80 pixel rows cover text rows 0 to 39, the same stretch as the sky. The sun's centre is at
    // row 70, so its lower edge is cut off by the end of the layer.
    PixelLayer sun(80, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const double dx = x - 40.0, dy = y - 70.0;
            // Leaves gaps at pixel rows 64, 68, 72 and 76, which show the sky behind.
            if (dx * dx + dy * dy < 18 * 18 && !(y > 60 && y % 4 == 0))
                sun.set(x, y, y < 62 ? 14 : 12);
        }
    sun.drawOnto(c, 0, 0, false);
    logo(c, "DEPTHS", 10, 2, {15, 14, 14, 12, 12, 4}, 0);
    // Mountains rise over the sun, snow on the peaks.
    PixelLayer range(80, 120);
    // These ridges lie at pixel rows 62 to 84 and 86 to 100, and both ranges run down to row 120,
    // which is text row 60, where the rock begins.
    mountains(range, 84, 22, 0.05, 9, 8, 7, 120);
    mountains(range, 100, 14, 0.08, 12, 0, 8, 120);
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 84; ++y)
            if (range.at(x, y) == 8 && (y == 0 || range.at(x, y - 1) == Clear) && y < 70)
                range.set(x, y, 15);
    range.drawOnto(c, 0, 0, false);
    // Strata of rock with veins of ore.
    for (int r = 60; r < 150; ++r)
        for (int col = 0; col < 80; ++col) {
            const double n = noise2(col * 0.12, r * 0.25, 21);
            // Layers are 12 rows thick and repeat in threes: rows 60 to 71 use rocks[2], 72 to 83
            // rocks[0] and 84 to 95 rocks[1].
            const int band = (r / 12) % 3;
            static const std::vector<uint8_t> rocks[3] = {{0, 6, 14}, {0, 4, 6}, {0, 8, 7}};
            // The noise is squeezed into 0.2 to 0.8, so the rock reaches neither the bare first
            // colour nor the top of its ramp.
            c.at(col, r) = shade(0.2 + n * 0.6, rocks[band]);
            if (noise2(col * 0.5, r * 0.5, 33) > 0.93) c.put(col, r, 4, 11, 0);
        }
    // Caverns carved into the rock, with text panels.
    for (int r = 80; r < 140; ++r)
        for (int col = 0; col < 80; ++col) {
            // A lower frequency than the rock's makes wide hollows. They are cut after the rock
            // and ore, so they remove both, and the panels come later so that nothing is carved
            // out of them.
            const double n = noise2(col * 0.06, r * 0.15, 44);
            if (n > 0.62) c.put(col, r, ' ', 7, 0);
        }
    auto panel = [&](int top, std::initializer_list<const char*> lines, uint8_t fg) {
        int width = 0;
        for (const char* l : lines) width = std::max(width, int(std::string_view(l).size()));
        // The box is width + 6 columns, a border and two blanks on either side: a width of 25
        // gives columns 25 to 55. One byte is one column, so size() measures the text.
        const int left = 40 - width / 2 - 3, right = 40 + (width + 1) / 2 + 2;
        const int bottom = top + int(lines.size()) + 1;
        // The fill has to come before the box: box leaves its interior alone, so the rock would
        // show behind the text, and a later fill would wipe the border.
        c.fill(left, top, right, bottom, ' ', 7, 0);
        c.box(left, top, right, bottom, true, 8, 0);
        int row = top + 1;
        for (const char* l : lines) c.centred(row++, l, fg, 0);
    };
    panel(92, {"the deeper you go", "the older the stone", "", "keep holding the down key"}, 7);
    panel(120, {"an ombrel pack scroller", "drawn for eighty columns and three hundred rows"}, 14);
    // The sea: blue gradient with fish and rising bubbles.
    for (int r = 150; r < 280; ++r)
        for (int col = 0; col < 80; ++col) {
            // Falls from 1 at the surface to almost 0 in row 279, which runs the ramp from bright
            // water down to black.
            const double t = 1.0 - (r - 150) / 130.0;
            c.at(col, r) = shade(t * 0.9 + noise2(col * 0.05, r * 0.1, 55) * 0.1, {0, 1, 3, 11});
        }
    for (int col = 0; col < 80; ++col) c.put(col, 150, 247, 15, 3);
    // One generator serves bubbles and fish, so changing the number of draws for the bubbles moves
    // the fish as well.
    Random rnd(77);
    for (int i = 0; i < 60; ++i) {
        const int col = rnd.below(80), row = 152 + rnd.below(120);
        // Reuses the background already in the cell, so a bubble does not punch a hole in the
        // gradient. The sea must therefore be painted first.
        c.put(col, row, rnd.below(2) ? 'o' : 248, 15, c.at(col, row).bg);
    }
    for (int i = 0; i < 14; ++i) {
        // The last start column is 73, and a fish is 7 characters long, so it ends at column 79 at
        // the latest.
        const int col = 4 + rnd.below(70), row = 160 + rnd.below(110);
        const bool right = rnd.below(2);
        const uint8_t colour = uint8_t(std::vector<uint8_t>{14, 12, 13, 10}[size_t(rnd.below(4))]);
        // Taken from the cell at the fish's left end and used for its full length, so the other
        // cells lose their own shade.
        const uint8_t bg = c.at(col, row).bg;
        c.text(col, row, right ? "><(((\xf8>" : "<\xf8)))><", colour, bg);
    }
    panel(200, {"the sea keeps the light", "for the few who come this far"}, 11);
    // The abyss and the end.
    for (int r = 280; r < Rows; ++r)
        for (int col = 0; col < 80; ++col) c.put(col, r, ' ', 7, 0);
    stars(c, 280, Rows - 1, 40, 99);
    // Pixel row 2 * 290 puts the logo at text row 290, below the sea and above the closing lines.
    // It follows the stars so that they cannot show in front of it.
    logo(c, "CORVANE", 2 * 290, 1, {13, 13, 5, 5, 1, 1, 1}, -1);
    c.centred(302, "thanks for scrolling all the way down", 7, 0);
    c.centred(304, "ansi by marrowquill \xfe corvane 1994", 8, 0);
    return finish("DESCENT.ANS", c.toAnsi(),
                  ansiSauce("Descent", "Marrowquill", "Corvane", "19940925", Rows));
}

// Bright backgrounds: needs iCE colours to show as drawn.
ArtFile icePanels() {
    Canvas c(25);
    // Paints the backdrop first, bright blue for rows 0 to 11 and dark blue below. The logo's
    // `ice` flag and the one given to ansiSauce belong together: the cells use bright backgrounds
    // and the record announces them.
    for (int r = 0; r < 25; ++r)
        for (int col = 0; col < 80; ++col) c.put(col, r, ' ', 7, r < 12 ? 9 : 1);
    logo(c, "ICE", 3, 2, {15, 15, 11, 11, 14, 14, 13}, 8, true);
    static constexpr uint8_t tiles[] = {8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr const char* names[] = {"dusk",  "sky",   "moss", "frost",
                                            "ember", "bloom", "sun",  "snow"};
    for (int i = 0; i < 8; ++i) {
        const int left = 2 + i * 10;
        c.fill(left, 14, left + 7, 19, ' ', 0, tiles[i]);
        // The shadow is offset by one cell: upper half blocks in black under the tile, then a
        // black column at its right from one row lower.
        c.fill(left + 1, 20, left + 8, 20, 223, 0, 1);
        c.fill(left + 8, 15, left + 8, 19, ' ', 0, 0);
        // Black lettering would be hard to read on dark grey, so tile 8 gets white instead.
        c.text(left + 1, 16, names[i], tiles[i] == 8 ? 15 : 0, tiles[i]);
        // tiles[i] is i + 8, so the squares show the dark partner of the bright background, such
        // as 1 on 9.
        c.text(left + 1, 18, "\xfe\xfe\xfe\xfe", uint8_t(i), tiles[i]);
    }
    c.centred(22, "sixteen backgrounds, no blinking: turn iCE colours on", 15, 1);
    c.centred(24, "ansi by pallidrome \xfe ashveil 1994", 7, 1);
    return finish("ICEPANEL.ANS", c.toAnsi(),
                  ansiSauce("Ice Panels", "Pallidrome", "Ashveil", "19941002", 25, true));
}

// Made for 80x50: a lit planet with a ring.
ArtFile planet50() {
    constexpr int Rows = 50;
    Canvas c(Rows);
    stars(c, 0, Rows - 1, 160, 5);
    const double cx = 40, cy = 26, radius = 19;
    for (int r = 0; r < Rows; ++r)
        for (int col = 0; col < 80; ++col) {
            // Cells are twice as tall as wide in 80x50 at 4:3: correct the aspect.
            const double dx = (col - cx) / radius, dy = (r - cy) / (radius * 0.83);
            const double d2 = dx * dx + dy * dy;
            // Outside the disc the root below would be of a negative number; skipping also leaves
            // the stars in place.
            if (d2 >= 1) continue;
            const double dz = std::sqrt(1 - d2);
            // (dx, dy, dz) is the surface direction on a unit sphere, and the three factors form a
            // light of length close to 1 from the upper left and front. The clamp turns the far
            // side's negative values into 0.
            const double light = std::clamp(-0.55 * dx - 0.5 * dy + 0.67 * dz, 0.0, 1.0);
            const double bands = noise2(col * 0.05, r * 0.6, 8) * 0.25;
            // Light adds at most 0.72 and the bands less than 0.25, so t stays below 1. The bands
            // also keep the unlit side from being uniformly black.
            c.at(col, r) = shade(light * 0.72 + bands, {0, 4, 6, 14, 15});
        }
    // A tilted ring: the half in front of the planet is drawn over it, the rest hides behind.
    PixelLayer ring(80, 100);
    for (int i = 0; i < 720; ++i) {
        const double a = i * 3.14159265358979 / 360;
        // x counts columns but y counts half-cells, hence cy * 2. The cosine term in y lowers the
        // right end and lifts the left, which tilts the ring. Half-degree steps move less than one
        // pixel, so no gaps appear.
        const double x = cx + std::cos(a) * 34, y = cy * 2 + std::sin(a) * 7 + std::cos(a) * 4;
        const double dx = (x - cx) / radius, dy = (y / 2 - cy) / (radius * 0.83);
        // y / 2 returns to text rows for the same disc test as the planet's. A point is hidden
        // when it is on the upper, far half and inside the disc.
        const bool behind = std::sin(a) < 0 && dx * dx + dy * dy < 1;
        if (!behind) ring.set(int(std::lround(x)), int(std::lround(y)), std::sin(a) > 0 ? 7 : 8);
    }
    ring.drawOnto(c, 0, 0, false);
    logo(c, "KAELEN", 2, 1, {15, 11, 3, 3, 9, 1, 1}, -1);
    c.centred(47, "a planet for fifty rows", 7, 0);
    c.centred(49, "ansi by zolthane \xfe ashveil 1994", 8, 0);
    return finish("KAELEN50.ANS", c.toAnsi(),
                  ansiSauce("Kaelen (80x50)", "Zolthane", "Ashveil", "19941011", Rows));
}

// Drawn by moving the cursor: positions, saved and restored places, forward moves.
ArtFile cursorMap() {
    // Resets colours, clears the screen and homes the cursor, so the chart does not depend on what
    // was shown before.
    std::string s = "\x1b[0m\x1b[2J\x1b[H";
    // Takes the row first and counts from 1, as the cursor escape does, unlike Canvas, which takes
    // the column first and counts from 0.
    auto at = [&](int row, int col) {
        s += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    };
    auto sgr = [&](const char* p) { s += std::string("\x1b[") + p + "m"; };
    // A frame of double lines drawn edge by edge.
    sgr("0;34");
    at(2, 3);
    s += "\xc9" + std::string(73, '\xcd') + "\xbb";
    for (int r = 3; r < 22; ++r) {
        at(r, 3);
        s += "\xba";
        // The left edge leaves the cursor in column 4, and 73 columns further is 77, under the top
        // right corner. Moving instead of printing blanks leaves the inside untouched.
        s += "\x1b[73C";
        s += "\xba";
    }
    at(22, 3);
    s += "\xc8" + std::string(73, '\xcd') + "\xbc";
    // Islands placed by coordinates.
    struct Isle {
        int row, col;
        const char* shape[3];
        const char* name;
    };
    const Isle isles[] = {
        {5, 10, {" \xdc\xdb\xdb\xdc ", "\xdb\xdb\xdb\xdb\xdb\xdb", " \xdf\xdb\xdf  "}, "vesk"},
        {8,
         44,
         {"  \xdc\xdc\xdc   ", "\xdc\xdb\xdb\xdb\xdb\xdb\xdc ", " \xdf\xdf\xdb\xdb\xdf "},
         "orrin"},
        {14,
         20,
         {"\xdc\xdb\xdc    ", "\xdb\xdb\xdb\xdb\xdc  ", " \xdf\xdf\xdb\xdb\xdc"},
         "ashveil"},
        {15, 58, {" \xdc\xdc ", "\xdb\xdb\xdb\xdb", " \xdf\xdf "}, "tern"},
    };
    for (const Isle& isle : isles) {
        sgr("0;32");
        for (int i = 0; i < 3; ++i) {
            at(isle.row + i, isle.col);
            s += isle.shape[i];
        }
        // The label hangs below the island; the cursor comes back to draw a flag on top.
        s += "\x1b[s";
        at(isle.row + 3, isle.col);
        sgr("1;30");
        s += isle.name;
        s += "\x1b[u";
        // Up three rows lands one above the island, and left two lands near its right end: for
        // "vesk" the saved place is row 7, column 16, and the flag goes to row 4, column 14.
        s += "\x1b[3A\x1b[2D";
        sgr("1;31");
        s += "\x10";
    }
    // A dotted route between the islands, walked with relative moves.
    sgr("0;33");
    at(7, 17);
    // Printing the dot already moves the cursor by one, so the dots lie three columns apart, from
    // column 17 to 41.
    for (int i = 0; i < 9; ++i) s += "\xfa\x1b[2C";
    s += "\x1b[B";
    for (int i = 0; i < 3; ++i) s += "\xfa\x1b[C";
    at(12, 24);
    // A dot, one row up and one more column right makes a slanting line: columns 24, 26, 28 and 30
    // on rows 12 to 9.
    for (int i = 0; i < 4; ++i) s += "\xfa\x1b[1A\x1b[1C";
    at(4, 52);
    sgr("1;37");
    s += "N";
    at(5, 51);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape before it.
    s += "W\xc5"
         "E";
    at(6, 52);
    s += "S";
    at(20, 6);
    sgr("0;36");
    s += "the scattered isles \xfe a chart drawn by cursor moves";
    at(24, 1);
    sgr("1;30");
    s += "ansi by vexmire \xfe corvane 1994";
    sgr("0");
    s += "\r\n";
    std::vector<uint8_t> bytes(s.begin(), s.end());
    return finish("ISLES.ANS", std::move(bytes),
                  ansiSauce("The Scattered Isles", "Vexmire", "Corvane", "19941020", 24));
}

// Greetings on gradient bars.
ArtFile greetings() {
    Canvas c(25);
    logo(c, "GREETS", 1, 1, {15, 15, 7, 7, 8, 8, 8}, -1);
    static const char* groups[] = {"vornael", "drevna",     "the quiet lanterns",
                                   "nine hollow",        "vesper rot", "kestrel ink",
                                   "mothlight",          "umbral tide"};
    static const std::vector<uint8_t> ramps[] = {{0, 1, 9},  {0, 5, 13}, {0, 2, 10}, {0, 4, 12},
                                                 {0, 3, 11}, {0, 6, 14}, {0, 8, 7},  {0, 1, 3}};
    for (int i = 0; i < 8; ++i) {
        const int row = 7 + i * 2;
        for (int col = 0; col < 80; ++col) {
            // Brightest at column 40 and fading to about 0.05 at column 0; dividing by 42 keeps
            // both ends just above 0.
            const double t = 1.0 - std::abs(col - 40) / 42.0;
            c.at(col, row) = shade(t, ramps[i]);
        }
        // Clears 24 columns in the middle of the finished bar so that the name stands on black.
        c.fill(28, row, 51, row, ' ', 7, 0);
        c.centred(row, groups[i], 15, 0);
    }
    c.centred(24, "ansi by marrowquill \xfe corvane 1994", 8, 0);
    return finish("GREETS.ANS", c.toAnsi(),
                  ansiSauce("Greetings", "Marrowquill", "Corvane", "19941026", 25));
}

// Ends every line, the last one included, with CR LF; an empty string becomes a blank line.
std::vector<uint8_t> lines(std::initializer_list<std::string> text) {
    std::vector<uint8_t> out;
    for (const std::string& l : text) {
        out.insert(out.end(), l.begin(), l.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

std::string padTo(std::string s, size_t width) {
    // The max keeps text longer than `width` whole, since resize would cut it. Such a row pushes
    // its right border out of line.
    s.resize(std::max(s.size(), width), ' ');
    return s;
}

// The release notes of the pack, in plain text with double and single lines.
ArtFile releaseNfo() {
    const std::string top = "\xc9" + std::string(60, '\xcd') + "\xbb";
    const std::string mid = "\xcc" + std::string(60, '\xcd') + "\xb9";
    const std::string bottom = "\xc8" + std::string(60, '\xcd') + "\xbc";
    // Two bytes on either side of 58 make 62, the width of the rules with their corners. Change 58
    // and 60 together.
    auto row = [](const std::string& text) { return "\xba " + padTo(text, 58) + " \xba"; };
    std::vector<uint8_t> bytes = lines({
        "",
        "         " + top,
        "         " + row("              C O R V A N E   A R T   P A C K"),
        "         " + row("                     autumn 1994 release"),
        "         " + mid,
        "         " + row("file          what"),
        "         " + row("\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4  "
                          "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
                          "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
                          "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"),
        "         " + row("NIGHTLKE.ANS  the pack's title piece, one screen"),
        "         " + row("DESCENT.ANS   a scroller of 320 rows: hold the down key"),
        "         " + row("ICEPANEL.ANS  bright backgrounds: turn on ICE Color"),
        "         " + row("KAELEN50.ANS  made for 80x50: choose it in the Mode menu"),
        "         " + row("ISLES.ANS     a chart drawn with cursor moves"),
        "         " + row("GREETS.ANS    greetings to our friends"),
        "         " + row("DUSK.GIF      320x200, MANDEL.GIF 640x480"),
        "         " + row("WEAVE.GIF     interlaced, TWINS.GIF two pictures"),
        "         " + row("OMBREL.DOC    how to use the viewer"),
        "         " + mid,
        "         " + row("members: vexmire \xfa marrowquill \xfa pallidrome \xfa zolthane"),
        "         " + row("contact: corvane@example.org"),
        "         " + bottom,
        "",
    });
    // 21 is the number of lines passed above, counted by hand, so it has to follow when a line is
    // added or removed.
    SauceFields f = ansiSauce("Corvane Pack Notes", "Marrowquill", "Corvane", "19941030", 21);
    f.fileType = 0;
    return finish("CORVANE.NFO", std::move(bytes), f);
}

// How to use the viewer, as the pack's own document.
ArtFile viewerDoc() {
    const std::string rule = "\xda" + std::string(70, '\xc4') + "\xbf";
    const std::string end = "\xc0" + std::string(70, '\xc4') + "\xd9";
    // The same fit as in the release notes: 68 + 4 equals the 70 dashes and two corners of the
    // rules.
    auto row = [](const std::string& text) { return "\xb3 " + padTo(text, 68) + " \xb3"; };
    std::vector<uint8_t> bytes = lines({
        rule,
        row("OMBREL 1.1  \xfe  the pack viewer"),
        end,
        "",
        "  The browser lists the art files of the current directory with the",
        "  title and author from their SAUCE records.",
        "",
        "     Up, Down    move the bar",
        "     Space       tag a file (up to ten; the tenth starts the show)",
        "     Enter       view the tagged files, or the one under the bar",
        "     F1          SAUCE information of the file under the bar",
        "     Esc         the menus: About, File, Options, Mode, Menu Set",
        "",
        "  While a text file is shown:",
        "",
        "     Up, Down, PgUp, PgDn, Home, End   scroll (hold the keys)",
        "     Esc, Enter, Space                 next file",
        "",
        "  Options \xaf ICE Color shows bright backgrounds instead of blinking.",
        "  Options \xaf Scrollback keeps the whole file to scroll through it.",
        "  Mode picks 80x25 or 80x50 text, or an overview picture in 320x200",
        "  or in a VESA mode: every character becomes two pixels.",
        "",
        "  File \xaf Set File Masks chooses which files are listed (*.ANS ...).",
        "",
        rule,
        row("written by marrowquill \xfe corvane 1994"),
        end,
    });
    // 28 matches the lines above. The plain file type set next replaces the ANSI type from
    // ansiSauce, as this text has no escape codes.
    SauceFields f = ansiSauce("Ombrel Viewer Guide", "Marrowquill", "Corvane", "19941030", 28);
    f.fileType = 0;
    return finish("OMBREL.DOC", std::move(bytes), f);
}

}  // namespace

// Builds the pieces afresh on each call and returns them in this order, the six ANSI pieces before
// the two documents.
std::vector<ArtFile> textArt() {
    return {nightLake(), descent(),   icePanels(),  planet50(),
            cursorMap(), greetings(), releaseNfo(), viewerDoc()};
}

}  // namespace packart
