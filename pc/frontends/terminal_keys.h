// Terminal input to PC keys: the byte sequences a terminal sends for key presses become set-1
// make and break codes.
//
// A terminal in its ordinary mode reports presses only (its own auto-repeat sends the press
// again while a key is held). Such a press is held until no repeat has come for a little
// longer than the repeat interval, so that holding a cursor key scrolls and letting go stops
// within a fraction of a second. Where the terminal speaks the kitty keyboard protocol with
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
        bool kittyFlagsReply = false;  // CSI ? flags u
        bool attributesReply = false;  // CSI ? ... c (primary device attributes)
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

    std::string pending_;
    int64_t pendingSince_ = 0;
    bool exactEvents_ = false;
};

// Turns key events into make and break codes, holding ordinary presses until the terminal's
// auto-repeat stops.
class KeyTracker {
  public:
    void handle(const KeyEvent& event, int64_t nowNanos, std::vector<uint8_t>& out);
    // Releases presses whose hold has run out.
    void tick(int64_t nowNanos, std::vector<uint8_t>& out);
    // Releases everything held (focus lost, shutting down).
    void releaseAll(std::vector<uint8_t>& out);
    // When tick() has a release due, or -1.
    int64_t deadline() const;

    // An ordinary press is held this long at least; repeats then hold it for a little more
    // than twice the interval measured between them, within these bounds.
    static constexpr int64_t MinHoldNanos = 120'000'000;
    static constexpr int64_t MaxHoldNanos = 300'000'000;
    // Terminals wait this long at least (and at most) before their first repeat: the same key
    // sooner is a second press.
    static constexpr int64_t MinRepeatDelayNanos = 150'000'000;
    static constexpr int64_t MaxRepeatDelayNanos = 1'500'000'000;
    // Repeats farther apart than this are not counted in the repeat interval.
    static constexpr int64_t RepeatCeilingNanos = 250'000'000;
    // Events this close together came in one read: typed ahead or pasted, never a repeat.
    static constexpr int64_t SameBurstNanos = 2'000'000;

  private:
    void pressExact(PcKey key, uint8_t modifiers, std::vector<uint8_t>& out);
    void releaseExact(PcKey key, std::vector<uint8_t>& out);
    void pressHeld(const KeyEvent& event, int64_t nowNanos, std::vector<uint8_t>& out);
    void releaseHeld(std::vector<uint8_t>& out);
    // Presses the modifier keys a key comes with, except the key itself when it is one.
    void setModifiers(uint8_t modifiers, PcKey key, std::vector<uint8_t>& out);

    // Keys held through exact events (kitty protocol).
    std::vector<PcKey> exactHeld_;
    // The one key held from ordinary presses, the modifiers pressed for it, and its timing.
    PcKey heldKey_ = NoKey;
    uint8_t madeModifiers_ = 0;  // its modifiers whose keys this tracker pressed (not held exactly)
    bool repeating_ = false;     // the held key is being auto-repeated
    PcKey lastKey_ = NoKey;      // the last ordinary press, held or not, and when it came
    uint8_t lastModifiers_ = 0;
    int64_t lastEvent_ = 0;
    int64_t releaseAt_ = -1;
    int64_t repeatInterval_ = 0;  // 0 until two repeats have been seen
};

// Sequences the terminal front end writes to manage the keyboard protocol.
inline constexpr const char* KittyQuery = "\x1b[?u\x1b[c";
inline constexpr const char* KittyPush = "\x1b[>11u";  // disambiguate, event types, all keys
inline constexpr const char* KittyPop = "\x1b[<u";

}  // namespace pc::term
