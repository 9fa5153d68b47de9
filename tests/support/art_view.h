// One art file in the viewer's text view on a fresh headless machine, its key script taking
// the snapshots. Tests that include this link the viewer's library.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "base/settings.h"
#include "pc/host/testing.h"
#include "temp_dir.h"
#include "textart/textview.h"

namespace testsupport {

// Views `art` as `name` (ART.ANS, or ART with the extension of another format) in `dir` in
// `mode`, with scrollback and blinking backgrounds, while `keys` runs; the snapshots go into
// `dir`.
inline void viewArt(const TempDir& dir, const std::string& art, ViewMode mode,
                    const std::string& keys, const std::string& name = "ART.ANS") {
    pc::testing::boot({"--keys=" + keys, "--snap-dir=" + dir.path().string()}, dir.path().string());
    viewerSettings.viewMode = mode;
    viewerSettings.scrollback = 1;
    viewerSettings.blink = 1;
    keyState = 0;
    pauseHeld = 0;
    dir.write(name, art);
    try {
        viewTextFile(name.c_str());
    } catch (const pc::testing::ProgramExit& e) {
        ADD_FAILURE() << "the view was still running when the machine ended (" << e.code << ")";
    }
}

// The DOS name a corpus file is viewed under: ART with the file's extension, which tells the
// viewer its format where nothing else does.
inline std::string viewName(const std::string& file) {
    const size_t dot = file.rfind('.');
    std::string ext = dot == std::string::npos ? "ANS" : file.substr(dot + 1, 3);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return "ART." + ext;
}

}  // namespace testsupport
