// Terminal input to PC keys: the byte sequences a terminal sends for key presses become set-1
// make and break codes.
//
// A terminal in its ordinary mode reports presses only (its own auto-repeat sends the press
// again while a key is held). A single press is down for one frame; a key whose presses come
// as fast as the terminal repeats is held until no repeat has come for a little longer than
// the repeat interval, so that holding a cursor key scrolls and letting go stops within a
// fraction of a second. Where the terminal speaks the kitty keyboard protocol with
// event types, presses and releases are exact. A lone Esc is told from the start of a
// sequence by a short timeout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/keys.h"

namespace pc::term {

using namespace keys;

// Modifier bits, as terminals encode them (parameter value minus one).
enum Modifier : uint8_t { ModShift = 1, ModAlt = 2, ModCtrl = 4 };

enum class KeyAction : uint8_t { Press, Repeat, Release };

// One key event decoded from the terminal's bytes.
struct KeyEvent {
    PcKey key = NoKey;
    uint8_t modifiers = 0;
    KeyAction action = KeyAction::Press;
    bool exact = false;  // from the kitty protocol: releases will follow
};

// Ctrl+C, which a PC keyboard turns into Ctrl-Break.
inline bool isCtrlC(const KeyEvent& event) {
    return event.key == 0x2E && (event.modifiers & ModCtrl) != 0;
}

// The key and modifiers a US keyboard uses to type an ASCII character or control byte
// (0x00-0x7F); NoKey for those it cannot.
struct TypedKey {
    PcKey key = NoKey;
    uint8_t modifiers = 0;
};
TypedKey keyForCharacter(uint8_t c);

// Splits terminal input into key events and the terminal's own replies.
class SequenceDecoder {
  public:
    struct Output {
        std::vector<KeyEvent> keys;
        bool focusLost = false;
        bool kittyFlagsReply = false;       // CSI ? flags u
        bool attributesReply = false;       // CSI ? ... c (primary device attributes)
        bool sixelAttribute = false;        // 4 among the device attributes
        bool kittyGraphicsReply = false;    // APC G i=31;OK ST
        int cellWidth = 0, cellHeight = 0;  // CSI 6 ; height ; width t
        int areaWidth = 0, areaHeight = 0;  // CSI 4 ; height ; width t
    };

    // Decodes `n` bytes arriving at `nowNanos`. An incomplete sequence at the end waits for
    // more bytes or for flush().
    void feed(const char* bytes, size_t n, int64_t nowNanos, Output& out);
    // Ends a sequence that has waited for `EscTimeoutNanos` without going on: a lone Esc, or
    // Alt with the bytes after it.
    void flush(int64_t nowNanos, Output& out);
    // When flush() has work to do: the time a pending sequence times out, or -1.
    int64_t deadline() const;

    // Whether the terminal reports event types (kitty protocol pushed): its key sequences
    // then carry exact presses and releases.
    void setExactEvents(bool on) { exactEvents_ = on; }

    static constexpr int64_t EscTimeoutNanos = 40'000'000;

  private:
    void decode(Output& out, bool atTimeout);
    size_t decodeOne(size_t at, Output& out, bool atTimeout);
    size_t decodeCsi(size_t at, Output& out, bool atTimeout, bool alt);
    size_t decodeSs3(size_t at, Output& out, bool atTimeout, bool alt);
    size_t decodeString(size_t at, Output& out, bool atTimeout);

    std::string pending_;
    int64_t pendingSince_ = 0;
    bool exactEvents_ = false;
};

// Turns key events into make and break codes. Its times are the machine's (virtual time, which
// follows the wall clock at real speed), so that a tap lasts one frame as the program sees it.
// An ordinary press (no release will come) is a tap: down for one frame, so that a program
// that looks at its keys once a frame, after the retrace, sees it once. A key the terminal
// keeps repeating is held until its repeats stop.
class KeyTracker {
  public:
    void handle(const KeyEvent& event, int64_t nowNanos, std::vector<uint8_t>& out);
    // A frame of the machine begins (the front end presents it) at `nowNanos`.
    void frameStart(int64_t nowNanos);
    // Releases taps whose frame has been seen and held keys whose repeats have stopped.
    void tick(int64_t nowNanos, std::vector<uint8_t>& out);
    // Releases everything held (focus lost, shutting down).
    void releaseAll(std::vector<uint8_t>& out);
    // When tick() has a release due, or -1.
    int64_t deadline() const;

    // The same key again this soon after the last is the terminal's auto-repeat: held.
    // Terminals repeat every 15-50 ms (some every 100); people tap a key again after 120 ms
    // at the fastest.
    static constexpr int64_t RepeatGapNanos = 100'000'000;
    // A held key stays down a little more than twice the interval measured between its
    // repeats, within these bounds, after the last one.
    static constexpr int64_t MinHoldNanos = 60'000'000;
    static constexpr int64_t MaxHoldNanos = 300'000'000;
    // Events this close together came in one read: typed ahead or pasted, never a repeat.
    static constexpr int64_t SameBurstNanos = 2'000'000;
    // A tap's make codes reach the program within this time (the keyboard's serial line takes
    // a millisecond a byte); the first frame that starts after it shows the key down, and the
    // release comes this long into that frame, so that its codes are in before the next one.
    static constexpr int64_t LandNanos = 3'000'000;
    static constexpr int64_t TapReleaseNanos = 6'000'000;

  private:
    void pressExact(PcKey key, uint8_t modifiers, std::vector<uint8_t>& out);
    void releaseExact(PcKey key, std::vector<uint8_t>& out);
    void pressOrdinary(const KeyEvent& event, int64_t nowNanos, std::vector<uint8_t>& out);
    void releaseOrdinary(std::vector<uint8_t>& out);
    // Presses the modifier keys a key comes with, except the key itself when it is one.
    void setModifiers(uint8_t modifiers, PcKey key, std::vector<uint8_t>& out);

    // Keys held through exact events (kitty protocol).
    std::vector<PcKey> exactHeld_;
    // The one key down from ordinary presses and the modifiers pressed for it.
    PcKey downKey_ = NoKey;
    uint8_t madeModifiers_ = 0;  // its modifiers whose keys this tracker pressed (not held exactly)
    bool repeating_ = false;     // held by the terminal's repeats, else a tap
    int64_t madeAt_ = 0;         // when the tap's make was sent
    int64_t releaseAt_ = -1;     // the key is released at this time (-1: a tap not yet seen)
    PcKey lastKey_ = NoKey;      // the last ordinary press and when it came
    uint8_t lastModifiers_ = 0;
    int64_t lastEvent_ = 0;
    int64_t repeatInterval_ = 0;
};

// Sequences the terminal front end writes to manage the keyboard protocol.
inline constexpr const char* KittyQuery = "\x1b[?u\x1b[c";
inline constexpr const char* KittyPush = "\x1b[>11u";  // disambiguate, event types, all keys
inline constexpr const char* KittyPop = "\x1b[<u";

}  // namespace pc::term
