// ANSI played at modem speed on a headless machine: the screen at a chosen virtual time shows
// what the byte count of the rate says, the file's rate sequences and the keys change the rate,
// End draws the rest at once and Esc stops.
#include <gtest/gtest.h>

#include <string>

#include "art_view.h"
#include "base/settings.h"
#include "snapshot_reader.h"
#include "temp_dir.h"

namespace {

// Frames of 83 bytes: the cursor home, then a row of 80 of one digit, 0 to 9 and again.
std::string frames(int count) {
    std::string art;
    for (int f = 0; f < count; ++f) art += "\x1b[H" + std::string(80, char('0' + f % 10));
    return art;
}

const std::string RateTo2400 = "\x1b[0;4*r";  // Ps2 4: 2400 bps

// The bytes drawn when the snapshot was taken, told from row 0: the digit of the frame being
// drawn and how far it has come. `before` is what the file holds before its frames.
long bytesShown(const testsupport::Snapshot& snap, size_t before) {
    const std::string row = snap.text(0);
    const int digit = row[0] - '0';
    size_t drawn = 0;
    while (drawn < row.size() && row[drawn] == row[0]) ++drawn;
    return long(before + 83 * size_t(digit) + 3 + drawn);
}

struct Played {
    long at1s;
    long at2s;
};

Played play(const std::string& art, uint8_t baudRate, const std::string& keys = "") {
    testsupport::TempDir dir;
    viewerSettings.baudRate = baudRate;
    testsupport::viewArt(dir, art, ViewMode::Text25,
                         keys + "wait 1000ms; snap one; wait 1000ms; snap two; key Esc");
    viewerSettings.baudRate = BaudAuto;
    const size_t before = art.find("\x1b[H");
    return {bytesShown(testsupport::readSnapshot(dir.path(), "one"), before),
            bytesShown(testsupport::readSnapshot(dir.path(), "two"), before)};
}

TEST(Playback, DrawsWhatTheRateHasBroughtByThatVirtualTime) {
    // 240 bytes a second at 2400 bps, and at most a frame's worth (3.4 bytes) ahead.
    const Played p = play(RateTo2400 + frames(20), BaudOff);
    EXPECT_GE(p.at1s, 240);
    EXPECT_LE(p.at1s, 244);
    EXPECT_GE(p.at2s - p.at1s, 236);
    EXPECT_LE(p.at2s - p.at1s, 244);
}

TEST(Playback, TheBaudRateSettingPlaysEveryTextFile) {
    // Item 3 of the rates: 1200 bps, 120 bytes a second.
    const Played p = play(frames(20), BaudOff + 2);
    EXPECT_GE(p.at2s - p.at1s, 116);
    EXPECT_LE(p.at2s - p.at1s, 124);
}

TEST(Playback, RightStepsTheRateUpAndEndDrawsTheRest) {
    // From 2400 one step up is 9600 bps: 960 bytes in the second second.
    const Played faster = play(RateTo2400 + frames(40), BaudOff, "wait 1000ms; key Right; ");
    EXPECT_GE(faster.at2s - faster.at1s, 950);
    EXPECT_LE(faster.at2s - faster.at1s, 970);
    testsupport::TempDir dir;
    testsupport::viewArt(dir, RateTo2400 + frames(40), ViewMode::Text25,
                         "wait 200ms; key End; wait 10; snap done; key Esc");
    EXPECT_EQ(testsupport::readSnapshot(dir.path(), "done").text(0), std::string(80, '9'));
}

TEST(Playback, ARateSequenceWithoutARateEndsThePacing) {
    testsupport::TempDir dir;
    const std::string art = RateTo2400 + frames(2) + "\x1b[0*r" + frames(30);
    testsupport::viewArt(dir, art, ViewMode::Text25, "wait 1000ms; snap one; key Esc");
    EXPECT_EQ(testsupport::readSnapshot(dir.path(), "one").text(0), std::string(80, '9'));
}

TEST(Playback, EscStopsTheDrawing) {
    testsupport::TempDir dir;
    testsupport::viewArt(dir, RateTo2400 + frames(40), ViewMode::Text25,
                         "wait 500ms; key Esc; wait 1000ms; snap after");
    // The view has ended: the browser's mode set cleared the screen of the art.
    EXPECT_EQ(testsupport::readSnapshot(dir.path(), "after").text(0).find("1111"), std::string::npos);
}

}  // namespace
