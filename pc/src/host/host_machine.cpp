// The host unit's part of the machine: its reset, the front end it presents to, and the end
// of a program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/host/frontend.h"
#include "pc/host/printable.h"
#include "pc/program.h"

#include "host/script.h"
#include "machine.h"
#include "pc/host/snapshot.h"

namespace pc {

namespace detail {

void resetHost(Machine& m, std::vector<ScriptStep> steps) {
    m.host = HostState{};
    m.host.script.steps = std::move(steps);
    m.host.script.usedUp = m.host.script.steps.empty();
}

void ringBell() {
    Machine& m = machine();
    ++m.core.console.bells;
    if (m.host.frontEnd != nullptr) m.host.frontEnd->bell();
}

}  // namespace detail

void setFrontEnd(FrontEnd* frontEnd) {
    detail::machine().host.frontEnd = frontEnd;
}

void setExitHook(ExitHook hook) {
    detail::machine().host.exitHook = hook;
}

namespace detail {

namespace {

void reportSnapshotFailure(const Machine& m, const std::string& error) {
    std::fprintf(stderr, "%s: %s; ending with exit status %d\n", m.programName.c_str(),
                 printable(error).c_str(), SnapshotFailedStatus);
}

}  // namespace

void endForSnapshot(Machine& m, const std::string& error) {
    reportSnapshotFailure(m, error);
    exitProgram(SnapshotFailedStatus);
}

}  // namespace detail

void exitProgram(int code) {
    detail::Machine& m = detail::machine();
    if (!m.host.exiting) {
        m.host.exiting = true;
        detail::dosCloseAll();
        if (!m.options.snapAtExit.empty()) {
            std::string error;
            if (!pc::writeSnapshot(m.options.snapAtExit, error)) {
                detail::reportSnapshotFailure(m, error);
                code = detail::SnapshotFailedStatus;
            }
        }
        if (m.host.frontEnd != nullptr) m.host.frontEnd->shutdown();
    }
    if (m.host.exitHook != nullptr) m.host.exitHook(code);
    std::fflush(stdout);
    std::exit(code);
}

}  // namespace pc
