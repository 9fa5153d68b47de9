// ANSI played at modem speed on a headless machine: the screen at a chosen virtual time shows
// what the byte count of the rate says, the Baud Rate setting decides which files play, the
// keys change the rate, End draws the rest at once and Esc stops.
#include <gtest/gtest.h>

#include <string>

#include "art_view.h"
#include "base/settings.h"
#include "format_recipes.h"
#include "snapshot_reader.h"
#include "temp_dir.h"

namespace {

// Frames of 83 bytes: the cursor home, then a row of 80 of one character, frame f's '0' + f.
std::string frames(int count) {
    std::string art;
    for (int f = 0; f < count; ++f) art += "\x1b[H" + std::string(80, char('0' + f));
    return art;
}

std::string lastFrameRow(int count) {
    return std::string(80, char('0' + count - 1));
}

// The SAUCE record of an ANSiMation (character art, file type 2) of 25 rows.
std::string ansimationRecord() {
    return recipes::sauce(
        recipes::Sauce{.fileType = 2, .tInfo1 = 80, .tInfo2 = 25, .fontName = {}});
}

constexpr uint8_t Baud1200 = BaudOff + 2;
constexpr uint8_t Baud2400 = BaudOff + 3;

// The bytes drawn when the snapshot was taken, told from row 0: the frame being drawn and how
// far it has come. `before` is what the file holds before its frames.
long bytesShown(const testsupport::Snapshot& snap, size_t before) {
    const std::string row = snap.text(0);
    const int digit = row[0] - '0';
    size_t drawn = 0;
    while (drawn < row.size() && row[drawn] == row[0]) ++drawn;
    return long(before + 83 * size_t(digit) + 3 + drawn);
}

// Views `art` with the playback rate set to `baudRate`, as the user sets it; Auto afterwards.
void viewAt(const testsupport::TempDir& dir, const std::string& art, ViewMode mode,
            const std::string& keys, uint8_t baudRate) {
    viewerSettings.baudRate = baudRate;
    testsupport::viewArt(dir, art, mode, keys);
    viewerSettings.baudRate = BaudAuto;
}

struct Played {
    long at1s;
    long at2s;
};

// Snapshots one and two virtual seconds into the view, which starts playing within its first
// frame; then Esc.
Played play(const std::string& art, uint8_t baudRate, const std::string& keys = "") {
    testsupport::TempDir dir;
    viewAt(dir, art, ViewMode::Text25,
           keys + "wait 1000ms; snap one; wait 1000ms; snap two; key Esc", baudRate);
    const size_t before = art.find("\x1b[H");
    return {bytesShown(testsupport::readSnapshot(dir.path(), "one"), before),
            bytesShown(testsupport::readSnapshot(dir.path(), "two"), before)};
}

TEST(Playback, DrawsWhatTheRateHasBroughtByThatVirtualTime) {
    // 240 bytes a second at 2400 bps. 1.000 s lies in frame 70: it shows what arrived before
    // frame 71 (243 bytes); 2.000 s in frame 140 (482 bytes).
    const Played p = play(frames(20), Baud2400);
    EXPECT_EQ(p.at1s, 243);
    EXPECT_EQ(p.at2s, 482);
}

TEST(Playback, AnAnsimationPlaysAtItsFileRateUnderAuto) {
    // Its own rate sequence (Ps2 4: 2400 bps) from the seventh byte on.
    const Played own = play("\x1b[0;4*r" + frames(20) + ansimationRecord(), BaudAuto);
    EXPECT_EQ(own.at1s, 7 + 243);
    // Without one, 28800 bps: 2880 bytes a second.
    const Played plain = play(frames(60) + ansimationRecord(), BaudAuto);
    EXPECT_EQ(plain.at1s, 2917);
}

TEST(Playback, TheBaudRateSettingPlaysEveryTextFile) {
    // 1200 bps, 120 bytes a second: 121 bytes before frame 71.
    const Played p = play(frames(20), Baud1200);
    EXPECT_EQ(p.at1s, 121);
}

TEST(Playback, OffAndAutoDrawOtherFilesAtOnceTheirRateSequencesAsText) {
    // A rate sequence does not make a file play: drawn at once, the "r" after its "*" shown.
    for (uint8_t setting : {BaudAuto, BaudOff}) {
        testsupport::TempDir dir;
        viewerSettings.scrollback = 0;
        viewAt(dir, "\x1b[0;4*r" + frames(20), ViewMode::Text25, "wait 100ms; snap one; key Esc",
               setting);
        EXPECT_EQ(testsupport::readSnapshot(dir.path(), "one").text(0), lastFrameRow(20));
    }
    // An ANSiMation under Off the same.
    testsupport::TempDir dir;
    viewAt(dir, frames(20) + ansimationRecord(), ViewMode::Text25, "wait 100ms; snap one; key Esc",
           BaudOff);
    EXPECT_EQ(testsupport::readSnapshot(dir.path(), "one").text(0), lastFrameRow(20));
}

TEST(Playback, APieceThatPlaysIsDrawnOnTheTextScreenInEveryMode) {
    // The overview and the 50-row mode alike: the screen itself, whatever Scrollback says.
    for (const ViewMode mode : {ViewMode::Vga320, ViewMode::Text50}) {
        testsupport::TempDir dir;
        viewAt(dir, frames(20), mode, "wait 1000ms; snap one; key Esc", Baud2400);
        const testsupport::Snapshot snap = testsupport::readSnapshot(dir.path(), "one");
        EXPECT_EQ(snap.mode, 0x03) << int(mode);
        EXPECT_EQ(bytesShown(snap, 0), 243) << int(mode);
    }
}

TEST(Playback, RightAndLeftStepTheRate) {
    // From 2400 one step up is 9600 bps: 960 bytes in the second second.
    const Played faster = play(frames(40), Baud2400, "wait 1000ms; key Right; ");
    EXPECT_GE(faster.at2s - faster.at1s, 950);
    EXPECT_LE(faster.at2s - faster.at1s, 975);
    // One down is 1200 bps.
    const Played slower = play(frames(40), Baud2400, "wait 1000ms; key Left; ");
    EXPECT_GE(slower.at2s - slower.at1s, 115);
    EXPECT_LE(slower.at2s - slower.at1s, 125);
}

TEST(Playback, HeldSpaceOrEnterPausesAndTheRateHoldsAfter) {
    // Held for one second from 0.5 s: at 3.0 s the screen shows what 2.0 s of playing brought
    // (482 bytes), give or take the frames the key's press and release fall in.
    for (const char* key : {"Space", "Enter"}) {
        const Played p = play(frames(20), Baud2400,
                              std::string("wait 500ms; press ") + key + "; wait 1000ms; release " +
                                  key + "; wait 500ms; ");
        EXPECT_GE(p.at1s, 482 - 4) << key;
        EXPECT_LE(p.at1s, 482 + 4) << key;
    }
}

TEST(Playback, AScreenThatScrollsStillStops) {
    // Rows of 80 and a line end: every row scrolls the screen twice, each scroll a frame.
    std::string art;
    for (int i = 0; i < 300; ++i) art += std::string(80, char('A' + i % 26)) + "\r\n";
    testsupport::TempDir dir;
    viewAt(dir, art, ViewMode::Text25, "wait 500ms; key Esc; wait 1000ms; snap after",
           BaudOff + 10);  // 115200 bps
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "after.txt"));
}

TEST(Playback, EndDrawsTheRestAndTheViewWaitsForAKey) {
    testsupport::TempDir dir;
    viewAt(dir, frames(40), ViewMode::Text25, "wait 200ms; key End; wait 500ms; snap done; key Esc",
           Baud2400);
    EXPECT_EQ(testsupport::readSnapshot(dir.path(), "done").text(0), lastFrameRow(40));
}

TEST(Playback, ARateSequenceWithoutARateEndsThePacing) {
    testsupport::TempDir dir;
    viewAt(dir, frames(2) + "\x1b[0*r" + frames(30), ViewMode::Text25,
           "wait 1000ms; snap one; key Esc", Baud2400);
    EXPECT_EQ(testsupport::readSnapshot(dir.path(), "one").text(0), lastFrameRow(30));
}

TEST(Playback, EscStopsTheDrawingAndEndsTheView) {
    testsupport::TempDir dir;
    // The script's Esc ends the view; the wait after it is never reached.
    viewAt(dir, frames(40), ViewMode::Text25,
           "wait 500ms; snap before; key Esc; wait 1000ms; snap after", Baud2400);
    // 0.5 s lies in frame 35, which shows the 123 bytes that arrived before frame 36.
    EXPECT_EQ(bytesShown(testsupport::readSnapshot(dir.path(), "before"), 0), 123);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "after.txt"));
}

}  // namespace
