// Terminal key sequences to make and break codes, and the hold of presses without releases.
#include "terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::term {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int64_t ms = 1'000'000;

// A decoder and tracker as the terminal front end drives them.
struct Keyboard {
    SequenceDecoder decoder;
    KeyTracker tracker;
    Bytes codes;
    SequenceDecoder::Output last;

    void feed(const std::string& bytes, int64_t t) {
        last = {};
        decoder.feed(bytes.data(), bytes.size(), t, last);
        take(t);
    }
    void poll(int64_t t) {
        last = {};
        decoder.flush(t, last);
        take(t);
        tracker.tick(t, codes);
    }
    // A frame of the machine begins, then the poll that follows it; and the polls of the
    // frame to the next one, 14 ms on.
    void frame(int64_t t) {
        tracker.frameStart(t);
        poll(t);
    }
    void wholeFrame(int64_t t) {
        frame(t);
        for (int64_t p = t + ms; p < t + 14 * ms; p += ms) poll(p);
    }
    void take(int64_t t) {
        for (const KeyEvent& k : last.keys) tracker.handle(k, t, codes);
        if (last.focusLost) tracker.releaseAll(codes);
    }
    Bytes drain() {
        Bytes b;
        b.swap(codes);
        return b;
    }
};

struct SequenceCase {
    const char* name;
    std::string input;
    Bytes codes;  // everything sent, press to release, once the hold has run out
};

class OrdinaryKeys : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(OrdinaryKeys, PressThenRelease) {
    Keyboard k;
    k.feed(GetParam().input, 0);
    k.poll(100 * ms);        // past the Esc timeout
    k.wholeFrame(114 * ms);  // a tap lasts one frame
    EXPECT_EQ(k.drain(), GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, OrdinaryKeys,
    ::testing::Values(SequenceCase{"letter", "a", {0x1E, 0x9E}},
                      SequenceCase{"capital_with_shift", "A", {0x2A, 0x1E, 0x9E, 0xAA}},
                      SequenceCase{"shifted_symbol", "?", {0x2A, 0x35, 0xB5, 0xAA}},
                      SequenceCase{"enter", "\r", {0x1C, 0x9C}},
                      SequenceCase{"backspace_del", "\x7f", {0x0E, 0x8E}},
                      SequenceCase{"ctrl_letter", "\x01", {0x1D, 0x1E, 0x9E, 0x9D}},
                      SequenceCase{"ctrl_c_is_break", "\x03", {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
                      SequenceCase{"lone_esc", "\x1b", {0x01, 0x81}},
                      SequenceCase{"alt_letter", "\x1bx", {0x38, 0x2D, 0xAD, 0xB8}},
                      SequenceCase{"up_grey", "\x1b[A", {0xE0, 0x48, 0xE0, 0xC8}},
                      SequenceCase{"up_application_mode", "\x1bOA", {0xE0, 0x48, 0xE0, 0xC8}},
                      SequenceCase{"ctrl_right", "\x1b[1;5C", {0x1D, 0xE0, 0x4D, 0xE0, 0xCD, 0x9D}},
                      SequenceCase{"home_vt", "\x1b[1~", {0xE0, 0x47, 0xE0, 0xC7}},
                      SequenceCase{"end_xterm", "\x1b[F", {0xE0, 0x4F, 0xE0, 0xCF}},
                      SequenceCase{"page_down", "\x1b[6~", {0xE0, 0x51, 0xE0, 0xD1}},
                      SequenceCase{"insert", "\x1b[2~", {0xE0, 0x52, 0xE0, 0xD2}},
                      SequenceCase{"delete", "\x1b[3~", {0xE0, 0x53, 0xE0, 0xD3}},
                      SequenceCase{"f1_ss3", "\x1bOP", {0x3B, 0xBB}},
                      SequenceCase{"f1_linux_console", "\x1b[[A", {0x3B, 0xBB}},
                      SequenceCase{"f5", "\x1b[15~", {0x3F, 0xBF}},
                      SequenceCase{"f10", "\x1b[21~", {0x44, 0xC4}},
                      SequenceCase{"f12", "\x1b[24~", {0x58, 0xD8}},
                      SequenceCase{"shift_f3", "\x1b[1;2R", {0x2A, 0x3D, 0xBD, 0xAA}},
                      SequenceCase{"shift_tab", "\x1b[Z", {0x2A, 0x0F, 0x8F, 0xAA}},
                      SequenceCase{"keypad_enter", "\x1bOM", {0xE0, 0x1C, 0xE0, 0x9C}},
                      SequenceCase{"keypad_0_application_mode", "\x1bOp", {0x52, 0xD2}},
                      SequenceCase{"keypad_9_application_mode", "\x1bOy", {0x49, 0xC9}},
                      SequenceCase{
                          "alt_up_old_xterm", "\x1b\x1b[A", {0x38, 0xE0, 0x48, 0xE0, 0xC8, 0xB8}},
                      SequenceCase{"text_beyond_ascii_dropped", "\xc3\xa9", {}},
                      SequenceCase{"unknown_sequence_dropped", "\x1b[99x", {}},
                      SequenceCase{"terminal_replies_ignored", "\x1b[?62;22c\x1b[?0u", {}},
                      SequenceCase{"focus_in_ignored", "\x1b[I", {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(EscTimeout, LoneEscWaitsForTheTimeoutButSplitSequencesJoin) {
    Keyboard k;
    k.feed("\x1b", 0);
    k.poll(10 * ms);
    EXPECT_TRUE(k.drain().empty()) << "Esc sent before the timeout";
    EXPECT_EQ(k.decoder.deadline(), SequenceDecoder::EscTimeoutNanos);
    k.feed("[B", 12 * ms);  // the rest of the Down sequence in a later read
    k.poll(60 * ms);
    EXPECT_EQ(k.drain(), (Bytes{0xE0, 0x50})) << "split sequence not joined";

    k.wholeFrame(70 * ms);
    k.drain();
    k.feed("\x1b", 3000 * ms);
    k.poll(3000 * ms + SequenceDecoder::EscTimeoutNanos);
    EXPECT_EQ(k.drain(), (Bytes{0x01}));
}

// A program that looks at its keys once a frame, after the retrace, sees a tap in exactly
// one frame: the first that starts once its make codes are in, and its break codes are in
// before the next.
TEST(Tap, IsDownForOneFrame) {
    Keyboard k;
    k.feed("\x1b[B", 5 * ms);  // in the middle of a frame
    EXPECT_EQ(k.drain(), (Bytes{0xE0, 0x50}));
    k.frame(14 * ms);
    k.poll(14 * ms + KeyTracker::TapReleaseNanos - 1);
    EXPECT_TRUE(k.drain().empty()) << "released before the program looked";
    EXPECT_EQ(k.tracker.deadline(), 14 * ms + KeyTracker::TapReleaseNanos);
    k.poll(14 * ms + KeyTracker::TapReleaseNanos);
    EXPECT_EQ(k.drain(), (Bytes{0xE0, 0xD0}));

    // Too late for the frame that starts just after: the one after that shows it.
    k.feed("\x1b[B", 1000 * ms);
    k.frame(1001 * ms);
    k.poll(1013 * ms);
    EXPECT_TRUE(k.drain().size() == 2) << "released within the frame it could not reach";
    k.wholeFrame(1015 * ms);
    EXPECT_EQ(k.drain(), (Bytes{0xE0, 0xD0}));
}

TEST(Hold, OnlyAKeyTheTerminalKeepsRepeatingIsHeld) {
    Keyboard k;
    // Held: the first press and the terminal's first repeat, after its delay, are taps; the
    // second repeat, 33 ms later, holds the key.
    k.feed("\x1b[B", 0);
    k.wholeFrame(14 * ms);
    EXPECT_EQ(k.drain(), (Bytes{0xE0, 0x50, 0xE0, 0xD0}));
    k.feed("\x1b[B", 500 * ms);
    k.wholeFrame(514 * ms);
    EXPECT_EQ(k.drain(), (Bytes{0xE0, 0x50, 0xE0, 0xD0}));
    int64_t last = 500 * ms;
    for (int i = 1; i <= 30; ++i) {
        last = 500 * ms + i * 33 * ms;
        k.feed("\x1b[B", last);
        if (i == 1) {
            EXPECT_EQ(k.drain(), (Bytes{0xE0, 0x50})) << "held from the second repeat";
        }
        k.wholeFrame(last + 1 * ms);
        k.wholeFrame(last + 15 * ms);
        ASSERT_TRUE(k.drain().empty()) << "released or pressed again between repeats, at " << i;
    }
    // Let go: the release comes within a fraction of a second of the last repeat.
    k.frame(last + 90 * ms);
    EXPECT_TRUE(k.drain().empty()) << "released sooner than the repeat interval allows";
    EXPECT_GT(k.tracker.deadline(), last);
    k.frame(last + KeyTracker::MaxHoldNanos);
    EXPECT_EQ(k.drain(), (Bytes{0xE0, 0xD0}));
}

TEST(Hold, TheSameKeyAgainAfterAPauseIsASecondTap) {
    Keyboard k;
    for (int64_t t : {0, 150, 300}) {
        k.feed("l", t * ms);
        k.wholeFrame((t + 14) * ms);
    }
    EXPECT_EQ(k.drain(), (Bytes{0x26, 0xA6, 0x26, 0xA6, 0x26, 0xA6}));
}

TEST(Hold, AnotherKeyReleasesTheDownOneFirstAndPastedTextPressesEachCharacter) {
    Keyboard k;
    k.feed("\x1b[A", 0);
    k.feed("\x1b[B", 5 * ms);
    EXPECT_EQ(k.drain(), (Bytes{0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x50}));

    k.wholeFrame(14 * ms);
    k.drain();
    k.feed("aaB", 3000 * ms);  // one read: typed or pasted text, not a repeat
    k.wholeFrame(3014 * ms);
    EXPECT_EQ(k.drain(), (Bytes{0x1E, 0x9E, 0x1E, 0x9E, 0x2A, 0x30, 0xB0, 0xAA}));
}

TEST(Kitty, EventTypesGiveExactPressesAndReleases) {
    Keyboard k;
    k.decoder.setExactEvents(true);
    k.feed("\x1b[57441u", 0);          // left Shift down
    k.feed("\x1b[97;2u", 1 * ms);      // a, with Shift
    k.feed("\x1b[97;2:2u", 600 * ms);  // its repeat: the virtual keyboard repeats by itself
    k.poll(5000 * ms);                 // no hold timeout for exact keys
    EXPECT_EQ(k.drain(), (Bytes{0x2A, 0x1E}));
    k.feed("\x1b[97;2:3u", 6000 * ms);
    k.feed("\x1b[57441;1:3u", 6001 * ms);
    EXPECT_EQ(k.drain(), (Bytes{0x9E, 0xAA}));

    k.feed("\x1b[27u", 7000 * ms);  // Esc, told apart without a timeout
    EXPECT_EQ(k.drain(), (Bytes{0x01}));
    k.feed("\x1b[27;1:3u\x1b[1;1:1A\x1b[1;1:3A\x1b[57419u", 7001 * ms);
    EXPECT_EQ(k.drain(), (Bytes{0x81, 0xE0, 0x48, 0xE0, 0xC8, 0x48}))
        << "grey Up is E0-prefixed, keypad Up is not";
}

TEST(Kitty, CtrlCIsBreakAndFocusLossReleasesEverything) {
    Keyboard k;
    k.decoder.setExactEvents(true);
    k.feed("\x1b[57442u\x1b[99;5u\x1b[99;5:3u", 0);
    EXPECT_EQ(k.drain(), (Bytes{0x1D, 0xE0, 0x46, 0xE0, 0xC6}));
    k.feed("\x1b[100u\x1b[1;1:1B", 1 * ms);
    k.feed("\x1b[O", 2 * ms);  // focus out: no releases will come
    EXPECT_TRUE(k.last.focusLost);
    Bytes b = k.drain();
    Bytes expected = {0x20, 0xE0, 0x50};
    ASSERT_GE(b.size(), expected.size());
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), expected);
    Bytes releases(b.begin() + 3, b.end());
    EXPECT_EQ(releases, (Bytes{0xE0, 0xD0, 0xA0, 0x9D}));
}

TEST(Replies, DeviceAttributesAndKittyFlagsAreReported) {
    Keyboard k;
    k.feed("\x1b[?1u", 0);
    EXPECT_TRUE(k.last.kittyFlagsReply);
    EXPECT_FALSE(k.last.attributesReply);
    k.feed("\x1b[?62;22c", 0);
    EXPECT_TRUE(k.last.attributesReply);
    EXPECT_TRUE(k.drain().empty());
}

}  // namespace
}  // namespace pc::term
