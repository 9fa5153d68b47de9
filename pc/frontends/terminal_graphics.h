// Exact pixels in a terminal: the screen scaled into the terminal's text area and sent as
// images, through the kitty graphics protocol or as sixels, only where it changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host/screen.h"

namespace pc::term {

// How the terminal front end draws: pixels through one of the two protocols, or characters.
enum class GraphicsProtocol { Text, Kitty, Sixel };

// --terminal-graphics and --text-as-pixels, read from the front-end options
// ("terminal-graphics=kitty", "text-as-pixels").
struct GraphicsSettings {
    enum class Choice { Auto, Kitty, Sixel, Text };
    Choice choice = Choice::Auto;
    bool textAsPixels = false;
};
GraphicsSettings graphicsSettings(const std::vector<std::string>& frontEndOptions);

// What the terminal said of itself at start, and where it runs.
struct TerminalTraits {
    bool kittyGraphics = false;  // answered the kitty graphics query
    bool sixel = false;          // device attributes with 4
    int cellWidth = 0;           // pixels of a character cell, 0: unknown
    int cellHeight = 0;
    bool multiplexer = false;  // inside tmux or screen
};

// The protocol to draw with. Pixels need a known cell size. Inside tmux or screen the kitty
// protocol is never used (its images would not follow the multiplexer's panes); sixel is used
// only where the multiplexer itself says it draws sixels, or where it is asked for.
GraphicsProtocol chooseProtocol(const GraphicsSettings& settings, const TerminalTraits& traits);

// Whether the environment names tmux or screen.
bool insideMultiplexer(const char* tmux, const char* sty, const char* term);

// The standard base64 alphabet, padded.
void appendBase64(const uint8_t* data, size_t n, std::string& out);

// A kitty graphics command with `payload` as base64 in chunks of at most KittyChunkBytes: the
// first carries `keys`, every chunk says with m=1 that more follow or with m=0 that it is the
// last.
inline constexpr size_t KittyChunkBytes = 4096;
void appendKittyCommand(std::string_view keys, const std::vector<uint8_t>& payload,
                        std::string& out);

// A sixel image of `width` x `height` palette indexes, drawn from the cursor's cell: pixels
// whose `drawn` flag is 0 are left as they are (transparent), the rest are set. Column x is
// shown `repeats[x]` times (once each without repeats). Bands of six rows where no pixel is
// drawn are stepped over. Colour registers are set for the colours the drawn pixels use.
void appendSixel(const uint8_t* indexes, const uint8_t* drawn, int width, int height,
                 const std::vector<Rgb>& palette, std::string& out, const int* repeats = nullptr);

// Where a picture of sourceWidth x sourceHeight goes in an area of areaWidth x areaHeight
// pixels: the 4:3 shape of the monitor, each source column widened by the largest whole
// factor that fits (narrowed evenly where even one does not), rows following to keep the
// shape, centred. Every shown pixel is one source pixel, no blending.
struct PixelFit {
    int left = 0, top = 0, width = 0, height = 0;
    int scale = 0;                  // the whole factor, or 0 when narrowed
    std::vector<int> sourceColumn;  // for each shown column
    std::vector<int> sourceRow;     // for each shown row
};
PixelFit fitPixels(int sourceWidth, int sourceHeight, int areaWidth, int areaHeight);

// Shown rows y0 to y1 of `frame` as `fit` shows them, as a PNG of 8-bit indexes into the
// colours they use (kitty's f=100). Deflated for pictures of widened pixels without searching:
// each run of one colour is its first pixel and a copy, each row that shows the source row
// above again a copy of that row.
void pngOfShownRows(const IndexedImage& frame, const PixelFit& fit, int y0, int y1,
                    std::vector<uint8_t>& out);

// Turns frames into images in the terminal, sending what changed since the last one: nothing
// for a still screen. Kitty: the picture is strips of rows, each its own image, and a strip
// whose rows changed is sent again in its place. Sixel: the bands of six rows that changed.
class PixelPainter {
  public:
    explicit PixelPainter(GraphicsProtocol protocol);

    // The terminal's size in cells and the size of a cell in pixels: the next paint draws all.
    void resize(int columns, int rows, int cellWidth, int cellHeight);
    // The terminal's contents are unknown: the next paint draws all.
    void invalidate() { valid_ = false; }
    // Appends the bytes that turn the last painted frame into `frame`.
    void paint(const IndexedImage& frame, std::string& out);
    // Appends what takes every image off the screen (before text is drawn again).
    void clear(std::string& out);

    // Source rows in one strip of the kitty picture.
    static constexpr int StripRows = 8;

  private:
    void paintKitty(const std::vector<bool>& changedRows, std::string& out);
    void paintSixel(const std::vector<bool>& changedRows, std::string& out);

    GraphicsProtocol protocol_;
    int columns_ = 0, rows_ = 0, cellWidth_ = 0, cellHeight_ = 0;
    bool valid_ = false;
    IndexedImage shown_;
    PixelFit fit_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> drawn_;
    std::vector<uint8_t> packed_;
    std::vector<int> repeats_;  // a sixel's columns: how often each is shown
    std::vector<int> sources_;  // and the source column of each after the first
};

// Ends a kitty image cut off anywhere: its string, then its chunks with an empty last one (an
// image left incomplete is dropped; where none was, the empty command fails, quietly).
inline constexpr const char* KittyEndImage = "\x1b\\\x1b_Gm=0,q=2;\x1b\\";
// Takes every image of ours off the screen (kitty), quietly.
inline constexpr const char* KittyDeleteImages = "\x1b_Ga=d,d=A,q=2\x1b\\";
// The kitty graphics query and the cell and text area size requests, sent before the device
// attributes request that ends the detection.
inline constexpr const char* GraphicsQuery =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t";

}  // namespace pc::term
