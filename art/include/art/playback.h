// Art that moves: ANSI played at the speed of a modem, by deadline on the frames of a clock (a
// VGA's 70.086 Hz), never by sleeping a fixed time a byte, so that a headless run is exactly
// repeatable and a slow host does not slow the art. The viewer's clock is its screen's vertical
// retrace; the exporter's the frames of the animation it writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "art/art_file.h"

namespace art {

// The rates a user picks, in bits per second; 0 is Off (drawn at once).
inline constexpr std::array<uint32_t, 11> PlayRates = {0,     300,   1200,  2400,  9600,  14400,
                                                       19200, 28800, 38400, 57600, 115200};

// The rate a piece SAUCE marks as an ANSImation plays at when nothing else is asked.
constexpr uint32_t AnsimationRate = 28800;

// A byte costs 10 bits on the line: a start bit, 8 data bits and a stop bit.
constexpr uint32_t LineBitsPerByte = 10;

// A frame of the VGA's 449 lines of 31.778 us, in nanoseconds (70.086 Hz).
constexpr uint64_t FrameNanos = 14268123;

// The rate ESC[Ps1;Ps2*r selects by Ps2, as SyncTERM and icy_term take it: 0 Off, then 300, 600,
// 1200, 2400, 4800, 9600, 19200, 38400, 57600, 76800, 115200; an omitted Ps2 is Off. Gives
// false for a Ps2 past the table, which changes nothing.
bool sequenceRate(int32_t ps2, uint32_t& bitsPerSecond);

// Whether SAUCE marks the file as an ANSImation (character art of file type 2).
bool isAnsimation(const Sauce& sauce);

// The bytes that arrive in `frames` frames at `bitsPerSecond`.
uint64_t bytesDue(uint32_t bitsPerSecond, uint64_t frames);

// The clock a piece plays on.
class PlayClock {
  public:
    virtual ~PlayClock() = default;
    // The frames played so far, from 0 at the start of the file (a paused screen's frames do not
    // count).
    virtual uint64_t frame() = 0;
    // Waits for the next frame; false when the user stopped the drawing.
    virtual bool waitFrame() = 0;
    // Steps through PlayRates the user asked for since the last look (-1 down, +1 up), whether
    // the rest is to be drawn at once, and whether the user stopped the drawing; asked before
    // each handing out of bytes.
    virtual int rateSteps() { return 0; }
    virtual bool finishAsked() { return false; }
    virtual bool stopAsked() { return false; }
};

namespace detail {

constexpr uint32_t RateUnchanged = UINT32_MAX;

// ESC [ Ps1 ; Ps2 * r, watched for in the bytes as they are handed out.
class RateSequenceWatch {
  public:
    // Takes the next byte; true when it ends a rate sequence, whose rate is then `rate`
    // (RateUnchanged for a Ps2 past the table).
    bool take(uint8_t b, uint32_t& rate);

  private:
    enum class State : uint8_t { Text, Escape, Parameters, Star };
    State state_ = State::Text;
    int32_t parameters_[2] = {};
    int index_ = 0;
    bool secondGiven_ = false;
};

// The file's bytes for the interpreter, handed out as they become due.
struct PacedSource {
    const uint8_t* at = nullptr;
    const uint8_t* end = nullptr;
    InputSource file;
    const uint8_t* fileEnd = nullptr;  // the end of the file's bytes at hand
    PlayClock* clock = nullptr;
    uint32_t rate = 0;
    uint64_t anchorFrame = 0;  // where the rate was last set
    uint64_t anchorBytes = 0;
    uint64_t handed = 0;
    bool finishing = false;
    bool dropsRateFinal = false;  // the interpreter would draw a rate sequence's "r"
    RateSequenceWatch watch;
};

bool refillPaced(PacedSource& source);

}  // namespace detail

// Plays an ANSI file into `sink` at `bitsPerSecond` on `clock` under `set`'s rules; the file's
// own rate sequences and the user's steps change the rate as it plays. Gives what draw gives.
template <class Sink>
Drawn play(const ArtFile& file, ByteInput& input, RuleSet set, Sink& sink, AnsiState& state,
           PlayClock& clock, uint32_t bitsPerSecond) {
    detail::PacedSource source;
    const bool keepsSauce = !rulesOf(set).dropsSauce;
    detail::startSource(source.file, input, keepsSauce ? input.size() : file.layout.dataEnd);
    source.at = source.end = source.file.at;
    source.fileEnd = source.file.end;
    source.clock = &clock;
    source.rate = bitsPerSecond;
    source.anchorFrame = clock.frame();
    source.dropsRateFinal = !rulesOf(set).ecmaSequences;
    Drawn drawn;
    if (set == RuleSet::Viewer)
        drawn.rows = interpretAnsi<ViewerRules>(state, source, detail::refillPaced,
                                                detail::SinkTarget<ViewerRules, Sink>{sink});
    else
        drawn.rows = interpretAnsi<TerminalRules>(state, source, detail::refillPaced,
                                                  detail::SinkTarget<TerminalRules, Sink>{sink});
    return drawn;
}

}  // namespace art
