// The window front end (SDL2).
#include "frontends.h"

namespace pc {

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const Options&, const std::string&, std::string& error) {
    error = "the window front end is not built yet";
    return nullptr;
}

bool windowAvailable() { return false; }

}  // namespace pc
