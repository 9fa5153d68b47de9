// The terminal front end.
#include "frontends.h"

namespace pc {

std::unique_ptr<FrontEnd> makeTerminalFrontEnd(const Options&, std::string& error) {
    error = "the terminal front end is not built yet";
    return nullptr;
}

}  // namespace pc
