// The front ends the program entry can choose from.
#pragma once

#include <memory>
#include <string>

#include "pc/host/frontend.h"
#include "pc/host/options.h"

namespace pc {

// Each gives nullptr with a reason in `error` when it cannot start here.
std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(const Options& options);
std::unique_ptr<FrontEnd> makeWindowFrontEnd(const Options& options, const std::string& title,
                                             std::string& error);
std::unique_ptr<FrontEnd> makeTerminalFrontEnd(const Options& options, const std::string& title,
                                               std::string& error);

// The window front end lives in a module of its own (the only code that links SDL), opened
// at the first of these calls. Whether a window could be opened (a display is reachable), for
// --display=auto.
bool windowAvailable();

}  // namespace pc
