// Pages opened in a real browser: Debian's chromium, headless, with a fresh profile and no
// network of its own. It gives the page's DOM after loading, a screenshot, and whatever the page
// wrote to its console (errors included).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace exporttest {

struct BrowserResult {
    int status = -1;      // 127: no chromium
    std::string dom;      // with dump
    std::string console;  // the console's lines, one a message
};

// Opens `page` (a file) in a window of `width` x `height` pixels; with `screenshot` not empty,
// saves what it shows there, else dumps the DOM.
inline BrowserResult openInBrowser(const std::filesystem::path& page, int width, int height,
                                   const std::filesystem::path& screenshot = {}) {
    testsupport::TempDir profile;
    std::vector<std::string> args = {
        "chromium",
        "--headless",
        "--disable-gpu",
        "--disable-background-networking",
        "--no-first-run",
        "--disable-component-update",
        "--disable-sync",
        "--hide-scrollbars",
        "--enable-logging=stderr",
        "--v=0",
        "--user-data-dir=" + profile.path().string(),
        "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
    // The browser's sandbox refuses to start as root.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    if (screenshot.empty())
        args.push_back("--dump-dom");
    else
        args.push_back("--screenshot=" + screenshot.string());
    args.push_back("file://" + std::filesystem::absolute(page).string());
    const testsupport::RunResult r = testsupport::runProgram(args);
    BrowserResult out;
    out.status = r.status;
    out.dom = r.out;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        if (line.find(":CONSOLE") != std::string::npos) out.console += line + "\n";
    return out;
}

}  // namespace exporttest
