// The window front end, opened at run time: only the window module links SDL and its
// libraries, so a run in the terminal or without a screen loads none of them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends.h"

namespace pc {

namespace {

using OpenWindow = FrontEnd* (*)(const Options*, const char*, std::string*);
using DisplayReachable = int (*)();

// Beside the program in the build folder, or in the library folder of the installation.
void* windowModule(std::string& error) {
    static void* module = nullptr;
    static std::string failure;
    if (module != nullptr || !failure.empty()) {
        error = failure;
        return module;
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::vector<std::filesystem::path> places;
    if (!ec) {
        places.push_back(exe.parent_path() / ".." / OMBREL_LIBDIR / "ombrel" /
                         OMBREL_WINDOW_MODULE);
        places.push_back(exe.parent_path() / OMBREL_WINDOW_MODULE);
    }
    places.push_back(OMBREL_WINDOW_MODULE_BUILT);
    std::string reasons;
    for (const std::filesystem::path& place : places) {
        if (!std::filesystem::exists(place, ec)) continue;
        module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr) return module;
        reasons += std::string("; ") + ::dlerror();
    }
    failure = "cannot open a window: the window module (" + std::string(OMBREL_WINDOW_MODULE) +
              ") " + (reasons.empty() ? "is not installed" : "does not load" + reasons);
    error = failure;
    return nullptr;
}

template <typename Function>
Function entry(const char* name, std::string& error) {
    void* module = windowModule(error);
    if (module == nullptr) return nullptr;
    auto function = reinterpret_cast<Function>(::dlsym(module, name));
    if (function == nullptr)
        error = "cannot open a window: the window module lacks " + std::string(name);
    return function;
}

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const Options& options, const std::string& title,
                                             std::string& error) {
    auto open = entry<OpenWindow>("ombrelOpenWindow", error);
    if (open == nullptr) return nullptr;
    return std::unique_ptr<FrontEnd>(open(&options, title.c_str(), &error));
}

bool windowAvailable() {
    auto named = [](const char* variable) {
        const char* v = std::getenv(variable);
        return v != nullptr && *v != 0;
    };
    if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) return false;
    std::string error;
    auto reachable = entry<DisplayReachable>("ombrelDisplayReachable", error);
    return reachable != nullptr && reachable() != 0;
}

}  // namespace pc
