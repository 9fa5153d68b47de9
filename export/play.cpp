#include "play.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "art/playback.h"
#include "picture.h"
#include "png/animation.h"
#include "render.h"

namespace exporter {

namespace {

// One screen as it stood for `frames` frames of the VGA.
struct PlayedScreen {
    std::vector<art::Cell> cells;  // rows * 80
    bool visible = true;           // the blink phase
    uint32_t frames = 0;
};

struct Played {
    int32_t columns = 80;
    int32_t rows = 25;
    std::vector<PlayedScreen> screens;
};

constexpr int32_t ScreenColumns = 80;
constexpr uint32_t BlinkPhaseFrames = 16;

// A terminal's screen: fixed rows and columns, scrolled up one row at a line past the last.
class PlayScreen final : public art::CellSink {
  public:
    explicit PlayScreen(int32_t rows) : rows_(rows), cells_(size_t(rows) * ScreenColumns) {}

    int32_t columns() const override { return ScreenColumns; }
    int32_t lastRow() const override { return rows_ - 1; }
    bool scrolls() const override { return true; }
    bool isScreen() const override { return true; }
    void lineDown(int32_t& row) override {
        if (row + 1 < rows_) {
            ++row;
            return;
        }
        std::move(cells_.begin() + ScreenColumns, cells_.end(), cells_.begin());
        std::fill(cells_.end() - ScreenColumns, cells_.end(), art::Cell{});
        row = rows_ - 1;
    }
    void put(int32_t row, int32_t column, art::Cell cell) override {
        if (row >= 0 && row < rows_ && column >= 0 && column < ScreenColumns)
            cells_[size_t(row) * ScreenColumns + size_t(column)] = cell;
    }
    // The frames share the 16 colours: a cell of its own colours shows the nearest of them.
    void putTrue(int32_t row, int32_t column, art::Cell cell, art::TrueColours) override {
        put(row, column, cell);
    }
    void clear() override { std::fill(cells_.begin(), cells_.end(), art::Cell{}); }
    void eraseLine(int32_t row, int32_t column, art::Cell blank) override {
        for (int32_t c = std::max(column, 0); c < ScreenColumns; ++c) put(row, c, blank);
    }
    bool stopRequested() override { return false; }

    const std::vector<art::Cell>& cells() const { return cells_; }

  private:
    int32_t rows_;
    std::vector<art::Cell> cells_;
};

// The VGA's frames: at each, the screen as it stands is one more frame of the animation.
class FrameClock final : public art::PlayClock {
  public:
    FrameClock(const PlayScreen& screen, Played& played, uint32_t maxFrames, bool ice)
        : screen_(screen), played_(played), maxFrames_(maxFrames), ice_(ice) {}

    uint64_t frame() override { return frame_; }
    bool waitFrame() override {
        sample();
        return true;
    }
    // The last frame is kept for the finished screen.
    bool finishAsked() override { return played_.screens.size() + 1 >= maxFrames_; }

    // The screen of the current frame, merged into the last when they look the same.
    void sample() {
        const std::vector<art::Cell>& cells = screen_.cells();
        bool blinks = false;
        if (!ice_)
            for (const art::Cell c : cells) blinks = blinks || (c.attr & 0x80) != 0;
        const bool visible = !blinks || (frame_ / BlinkPhaseFrames) % 2 == 0;
        ++frame_;
        std::vector<PlayedScreen>& screens = played_.screens;
        if (!screens.empty() &&
            ((screens.back().visible == visible && screens.back().cells == cells) ||
             screens.size() >= maxFrames_)) {
            ++screens.back().frames;
            return;
        }
        screens.push_back({cells, visible, 1});
    }

  private:
    const PlayScreen& screen_;
    Played& played_;
    uint32_t maxFrames_;
    bool ice_;
    uint64_t frame_ = 0;
};

// The pixels of one screen at full size: palette indices of the look's 16 colours.
class ScreenPixels {
  public:
    ScreenPixels(const Played& played, const Look& look) : played_(played), look_(look) {
        look_.animate = true;
        look_.allColours = true;
        look_.thumbnailWidth = 0;
    }

    bool render(const PlayedScreen& screen, std::vector<uint8_t>& out, uint32_t& width,
                uint32_t& height, std::string& error) {
        art::Canvas canvas(played_.columns);
        for (int32_t r = 0; r < played_.rows; ++r)
            for (int32_t c = 0; c < played_.columns; ++c)
                canvas.draw(r, c, screen.cells[size_t(r) * size_t(played_.columns) + size_t(c)]);
        Prepared prepared;
        if (!preparePicture(canvas, played_.columns, look_, prepared, error)) return false;
        if (prepared.picture.palette.size() != 16) {
            error = "the frames of a played piece take more than its 16 colours";
            return false;
        }
        width = prepared.picture.width;
        height = prepared.picture.height;
        out.resize(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y)
            prepared.rows(screen.visible ? 0 : 1, y, out.data() + size_t(y) * width);
        return true;
    }

  private:
    const Played& played_;
    Look look_;
};

// Nearest pixels down to a thumbnail's width.
void pickPixels(const std::vector<uint8_t>& full, uint32_t width, uint32_t height, uint32_t toWidth,
                uint32_t toHeight, std::vector<uint8_t>& out) {
    out.resize(size_t(toWidth) * toHeight);
    for (uint32_t y = 0; y < toHeight; ++y) {
        const uint32_t sy = uint32_t((uint64_t(y) * 2 + 1) * height / (uint64_t(toHeight) * 2));
        for (uint32_t x = 0; x < toWidth; ++x) {
            const uint32_t sx = uint32_t((uint64_t(x) * 2 + 1) * width / (uint64_t(toWidth) * 2));
            out[size_t(y) * toWidth + x] = full[size_t(sy) * width + sx];
        }
    }
}

// An output frame: a rectangle of pixels and its time in the animation's units.
struct OutFrame {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t delay = 0;
    std::vector<uint8_t> pixels;
};

// The time from the start to the end of `frames` VGA frames, in 1/units seconds, rounded: the
// delays are the differences, so their sum stays true.
uint64_t unitsAt(uint64_t frames, uint32_t units) {
    const unsigned __int128 nanos = static_cast<unsigned __int128>(frames) * art::FrameNanos;
    return uint64_t((nanos * units + 500000000u) / 1000000000u);
}

// The frames of the animation: each screen (for a GIF, screens gathered until at least
// `shortest` units have passed, as browsers slow shorter GIF frames down), the rectangle of
// pixels that changed from the frame before, frames that change nothing merged.
bool buildFrames(const Played& played, const Look& look, int thumbnailSize, uint32_t units,
                 uint32_t shortest, uint32_t& width, uint32_t& height,
                 std::vector<OutFrame>& frames, std::string& error) {
    ScreenPixels pixels(played, look);
    std::vector<uint8_t> full, shown, before;
    uint64_t framesSoFar = 0;
    uint64_t emittedAt = 0;
    for (size_t i = 0; i < played.screens.size(); ++i) {
        framesSoFar += played.screens[i].frames;
        const uint64_t at = unitsAt(framesSoFar, units);
        const bool last = i + 1 == played.screens.size();
        if (!last && at - emittedAt < shortest) continue;
        uint32_t fullWidth = 0, fullHeight = 0;
        if (!pixels.render(played.screens[i], full, fullWidth, fullHeight, error)) return false;
        width = fullWidth;
        height = fullHeight;
        // A thumbnail fits the screen into its square, as a still picture's does.
        const uint64_t longest = std::max(fullWidth, fullHeight);
        if (thumbnailSize > 0 && uint64_t(thumbnailSize) < longest) {
            width = uint32_t(std::max<uint64_t>(1, fullWidth * uint64_t(thumbnailSize) / longest));
            height =
                uint32_t(std::max<uint64_t>(1, fullHeight * uint64_t(thumbnailSize) / longest));
            pickPixels(full, fullWidth, fullHeight, width, height, shown);
        } else {
            shown.swap(full);
        }
        const uint32_t delay = uint32_t(at - emittedAt);
        emittedAt = at;
        if (frames.empty()) {
            frames.push_back({0, 0, width, height, delay, shown});
            before = shown;
            continue;
        }
        uint32_t left = width, top = height, right = 0, bottom = 0;
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* a = shown.data() + size_t(y) * width;
            const uint8_t* b = before.data() + size_t(y) * width;
            if (std::equal(a, a + width, b)) continue;
            top = std::min(top, y);
            bottom = y + 1;
            uint32_t x0 = 0, x1 = width;
            while (a[x0] == b[x0]) ++x0;
            while (a[x1 - 1] == b[x1 - 1]) --x1;
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
        if (bottom == 0) {
            frames.back().delay += delay;
            continue;
        }
        OutFrame f{left, top, right - left, bottom - top, delay, {}};
        f.pixels.resize(size_t(f.width) * f.height);
        for (uint32_t y = 0; y < f.height; ++y)
            std::copy_n(shown.data() + size_t(top + y) * width + left, f.width,
                        f.pixels.data() + size_t(y) * f.width);
        frames.push_back(std::move(f));
        before = shown;
    }
    return true;
}

bool writeApng(const Played& played, const Look& look, int thumbnailSize, const png::ByteSink& sink,
               std::string& error) {
    std::vector<OutFrame> frames;
    png::Animation a;
    if (!buildFrames(played, look, thumbnailSize, 1000, 1, a.width, a.height, frames, error))
        return false;
    a.palette.assign(look.colours.begin(), look.colours.end());
    for (OutFrame& f : frames) {
        png::AnimationFrame out{f.x, f.y, f.width, f.height, 0, 1000, std::move(f.pixels)};
        // Past 65.535 s a frame's time is kept in hundredths.
        if (f.delay <= 65535) {
            out.delayNumerator = uint16_t(f.delay);
        } else {
            out.delayNumerator = uint16_t(std::min<uint32_t>((f.delay + 5) / 10, 65535));
            out.delayDenominator = 100;
        }
        a.frames.push_back(std::move(out));
    }
    return png::writeAnimation(a, sink, error);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int code = 0;
        EGifCloseFile(gif, &code);
    }
};

int gifOutput(GifFileType* gif, const GifByteType* data, int n) {
    const png::ByteSink& sink = *static_cast<const png::ByteSink*>(gif->UserData);
    return sink(data, size_t(n)) ? n : 0;
}

bool writeGif(const Played& played, const Look& look, int thumbnailSize, const png::ByteSink& sink,
              std::string& error) {
    std::vector<OutFrame> frames;
    uint32_t width = 0, height = 0;
    // Browsers show a GIF frame of less than 2 hundredths for 10.
    if (!buildFrames(played, look, thumbnailSize, 100, 2, width, height, frames, error))
        return false;
    if (width > 65535 || height > 65535) {
        error = "the picture would be " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, more than GIF allows (65535 a side)";
        return false;
    }
    int code = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(
        EGifOpen(const_cast<png::ByteSink*>(&sink), gifOutput, &code));
    const auto failed = [&] {
        error = std::string("GIF encoder: ") + GifErrorString(gif ? gif->Error : code);
        return false;
    };
    if (!gif) return failed();
    EGifSetGifVersion(gif.get(), true);
    GifColorType colours[16];
    for (size_t i = 0; i < 16; ++i)
        colours[i] = {look.colours[i].r, look.colours[i].g, look.colours[i].b};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    const int screen = EGifPutScreenDesc(gif.get(), int(width), int(height), 8, 0, map);
    GifFreeMapObject(map);
    if (screen != GIF_OK) return failed();
    // NETSCAPE2.0: played for ever.
    static const GifByteType Netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType Loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), sizeof Netscape, Netscape) != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), sizeof Loop, Loop) != GIF_OK ||
        EGifPutExtensionTrailer(gif.get()) != GIF_OK)
        return failed();
    for (OutFrame& f : frames) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = int(std::min<uint32_t>(f.delay, 65535));
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
            EGifPutImageDesc(gif.get(), int(f.x), int(f.y), int(f.width), int(f.height), false,
                             nullptr) != GIF_OK)
            return failed();
        for (uint32_t y = 0; y < f.height; ++y)
            if (EGifPutLine(gif.get(), f.pixels.data() + size_t(y) * f.width, int(f.width)) !=
                GIF_OK)
                return failed();
    }
    GifFileType* done = gif.release();
    if (EGifCloseFile(done, &code) != GIF_OK) {
        error = std::string("GIF encoder: ") + GifErrorString(code);
        return false;
    }
    return true;
}

Played playArt(const art::ArtFile& file, art::ByteInput& input, const DrawOptions& options,
               bool ice) {
    Played played;
    played.rows = options.screenRows;
    if (played.rows == 0)
        played.rows = art::isAnsimation(file.sauce) && file.sauce.tInfo2 > 0
                          ? std::min<int32_t>(file.sauce.tInfo2, MaxScreenRows)
                          : 25;
    PlayScreen screen(played.rows);
    FrameClock clock(screen, played, options.maxFrames, ice);
    art::AnsiState state;
    art::play(file, input, options.rules, screen, state, clock, options.playRate);
    // The finished screen, held; its blink phases go on.
    const uint64_t hold = std::max<uint64_t>(
        1, uint64_t(std::llround(options.holdSeconds * 1e9 / double(art::FrameNanos))));
    for (uint64_t f = 0; f < hold; ++f) clock.sample();
    return played;
}

}  // namespace

bool exportPlayed(std::span<const uint8_t> bytes, std::string_view name, const DrawOptions& options,
                  const png::ByteSink& sink, std::vector<std::string>& warnings,
                  std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    art::SpanInput input(bytes);
    const art::ArtFile file = art::open(input, name);
    if (!file.drawable()) {
        error = file.refusal;
        return false;
    }
    // Only a stream of bytes arrives over a line.
    if (file.format != art::ArtFormat::Ansi) {
        error = "--play plays ANSI art, and this file is not";
        return false;
    }
    const Look look = chooseLook(options, file, nullptr, warnings);
    const Played played = playArt(file, input, options, look.ice);
    if (options.format == OutputFormat::Gif)
        return writeGif(played, look, options.thumbnailSize, sink, error);
    return writeApng(played, look, options.thumbnailSize, sink, error);
}

}  // namespace exporter
