// One art file in the viewer's text view on a fresh headless machine, its key script taking
// the snapshots. Tests that include this link the viewer's library.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/settings.h"
#include "pc/host/testing.h"
#include "temp_dir.h"
#include "textart/textview.h"

namespace testsupport {

// Views `art` as ART.ANS in `dir` in `mode`, with scrollback and blinking backgrounds, while
// `keys` runs; the snapshots go into `dir`.
inline void viewArt(const TempDir& dir, const std::string& art, ViewMode mode,
                    const std::string& keys) {
    pc::testing::boot({"--keys=" + keys, "--snap-dir=" + dir.path().string()}, dir.path().string());
    viewerSettings.viewMode = mode;
    viewerSettings.scrollback = 1;
    viewerSettings.blink = 1;
    keyState = 0;
    pauseHeld = 0;
    dir.write("ART.ANS", art);
    try {
        viewTextFile("ART.ANS");
    } catch (const pc::testing::ProgramExit& e) {
        ADD_FAILURE() << "the view was still running when the machine ended (" << e.code << ")";
    }
}

}  // namespace testsupport
