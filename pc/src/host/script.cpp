// The key script of --keys: the parser, and the runner the clock calls at every call point,
// at every retrace start and when the program waits for a key.
#include "host/script.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "pc/host/clock.h"
#include "pc/host/frontend.h"
#include "pc/host/keys.h"
#include "pc/host/screen.h"
#include "pc/memory.h"
#include "pc/program.h"

#include "machine.h"
#include "pc/host/snapshot.h"

namespace pc::detail {

namespace {

constexpr int64_t HeadlessTimeoutNanos = 10'000'000'000;

// Line and column (from 1) of an offset.
std::string where(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "key script, line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A decimal count without sign; false when it is not one or exceeds `limit`.
bool parseCount(std::string_view s, int64_t limit, int64_t& value) {
    if (s.empty()) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > limit) return false;
    }
    return true;
}

void pressAndRelease(std::vector<ScriptStep>& steps, std::vector<uint8_t> press,
                     std::vector<uint8_t> release, int64_t frames) {
    steps.push_back({ScriptStep::Kind::Send, std::move(press), 0, {}});
    steps.push_back({ScriptStep::Kind::WaitFrames, {}, frames, {}});
    if (!release.empty()) steps.push_back({ScriptStep::Kind::Send, std::move(release), 0, {}});
}

bool validSnapName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// One command: `text` is the whole script, [begin, end) the command with blanks trimmed.
bool parseCommand(std::string_view text, size_t begin, size_t end, std::vector<ScriptStep>& steps,
                  std::string& error) {
    const std::string_view cmd = text.substr(begin, end - begin);
    size_t verbEnd = 0;
    while (verbEnd < cmd.size() && !isBlank(cmd[verbEnd])) ++verbEnd;
    const std::string_view verb = cmd.substr(0, verbEnd);
    size_t argBegin = verbEnd;
    while (argBegin < cmd.size() && isBlank(cmd[argBegin])) ++argBegin;
    const std::string_view rest = cmd.substr(argBegin);
    const size_t restAt = begin + argBegin;

    // The arguments split at blanks, with their offsets.
    std::vector<std::pair<std::string_view, size_t>> args;
    for (size_t i = 0; i < rest.size();) {
        while (i < rest.size() && isBlank(rest[i])) ++i;
        size_t j = i;
        while (j < rest.size() && !isBlank(rest[j])) ++j;
        if (j > i) args.emplace_back(rest.substr(i, j - i), restAt + i);
        i = j;
    }
    auto wantArgs = [&](size_t n, const char* form) {
        if (args.size() == n) return true;
        error = where(text, args.size() > n ? args[n].second : end) + "\"" + std::string(verb) +
                "\" takes " + form;
        return false;
    };
    auto key = [&](size_t i, std::vector<uint8_t>& press, std::vector<uint8_t>& release) {
        if (keys::keyCodes(args[i].first, press, release)) return true;
        error = where(text, args[i].second) + "unknown key \"" + std::string(args[i].first) + "\"";
        return false;
    };

    if (verb == "key" || verb == "press" || verb == "release") {
        if (!wantArgs(1, "one key name")) return false;
        std::vector<uint8_t> press, release;
        if (!key(0, press, release)) return false;
        if (verb == "key") {
            pressAndRelease(steps, std::move(press), std::move(release), 1);
        } else {
            steps.push_back({ScriptStep::Kind::Send,
                             verb == "press" ? std::move(press) : std::move(release),
                             0,
                             {}});
        }
        return true;
    }
    if (verb == "hold") {
        if (!wantArgs(2, "a key name and a number of frames")) return false;
        std::vector<uint8_t> press, release;
        if (!key(0, press, release)) return false;
        int64_t frames = 0;
        if (!parseCount(args[1].first, 1'000'000, frames) || frames < 1) {
            error = where(text, args[1].second) + "\"" + std::string(args[1].first) +
                    "\" is not a number of frames (1 or more)";
            return false;
        }
        pressAndRelease(steps, std::move(press), std::move(release), frames);
        return true;
    }
    if (verb == "type") {
        if (rest.empty()) {
            error = where(text, end) + "\"type\" takes the text to type";
            return false;
        }
        for (size_t i = 0; i < rest.size(); ++i) {
            std::vector<uint8_t> press, release;
            if (!keys::keyCodes(rest.substr(i, 1), press, release)) {
                error = where(text, restAt + i) + "no key types \"" +
                        std::string(rest.substr(i, 1)) + "\"";
                return false;
            }
            pressAndRelease(steps, std::move(press), std::move(release), 1);
        }
        return true;
    }
    if (verb == "wait") {
        if (!wantArgs(1, "a number of frames, or of milliseconds as Nms")) return false;
        std::string_view n = args[0].first;
        const bool ms = n.size() > 2 &&
                        std::tolower(static_cast<unsigned char>(n[n.size() - 2])) == 'm' &&
                        std::tolower(static_cast<unsigned char>(n.back())) == 's';
        if (ms) n.remove_suffix(2);
        int64_t value = 0;
        if (!parseCount(n, 100'000'000, value)) {
            error = where(text, args[0].second) + "\"" + std::string(args[0].first) +
                    "\" is not a number of frames or milliseconds";
            return false;
        }
        if (ms) {
            steps.push_back({ScriptStep::Kind::WaitNanos, {}, value * 1'000'000, {}});
        } else {
            steps.push_back({ScriptStep::Kind::WaitFrames, {}, value, {}});
        }
        return true;
    }
    if (verb == "idle") {
        if (!wantArgs(0, "nothing")) return false;
        steps.push_back({ScriptStep::Kind::Idle, {}, 0, {}});
        return true;
    }
    if (verb == "snap") {
        if (!wantArgs(1, "one name")) return false;
        if (!validSnapName(args[0].first)) {
            error = where(text, args[0].second) + "\"" + std::string(args[0].first) +
                    "\" is not a snapshot name (letters, digits, '_', '-' and '.')";
            return false;
        }
        steps.push_back({ScriptStep::Kind::Snap, {}, 0, std::string(args[0].first)});
        return true;
    }
    error = where(text, begin) + "unknown command \"" + std::string(verb) +
            "\" (key, hold, press, release, type, wait, idle, snap)";
    return false;
}

// Headless runs end when the script is used up and the program waits, or 10 virtual seconds
// after that. Interactive front ends go on with the person at the keyboard.
bool headlessRun(const Machine& m) {
    return m.options.display == Display::None;
}

[[noreturn]] void endHeadless(const Machine& m, const char* why) {
    if (m.host.exitHook == nullptr)
        std::fprintf(stderr, "%s: %s; ending with exit status 124\n", m.programName.c_str(), why);
    exitProgram(124);
}

void checkTimeout(Machine& m) {
    const ScriptState& s = m.host.script;
    if (headlessRun(m) && s.usedUp && !m.host.exiting &&
        virtualNanos() - s.usedUpAt >= HeadlessTimeoutNanos)
        endHeadless(m, "the key script was used up 10 virtual seconds ago");
}

// A program waits for an idle step or ends a used-up headless script when it idles.
bool idleWanted(const Machine& m) {
    const ScriptState& s = m.host.script;
    if (s.next < s.steps.size()) return s.steps[s.next].kind == ScriptStep::Kind::Idle;
    return headlessRun(m) && s.usedUp;
}

// A program that reads the keyboard through a handler of its own (the text view polls the
// key state its handler keeps) never waits for a key where the machine can see it. It is
// taken to wait when its handler is in place, nothing came from the keyboard for a whole
// frame and the screen stood still through that frame.
void watchStillScreen(Machine& m) {
    HostState& h = m.host;
    const bool quiet =
        keyboardIdle() && m.core.clock.now - m.core.keyboard.lastDelivery >= framePeriod();
    if (!idleWanted(m) || readVector(0x09) == builtinEntry(0x09) || !quiet) {
        h.stillCountValid = false;
        return;
    }
    const uint64_t count = screen::changeCount();
    const bool still = h.stillCountValid && count == h.stillCount;
    h.stillCount = count;
    h.stillCountValid = true;
    if (still) noteIdle();
}

struct RunningGuard {
    explicit RunningGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningGuard() { flag_ = false; }
    bool& flag_;
};

}  // namespace

}  // namespace pc::detail

namespace pc {

bool parseKeyScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
    steps.clear();
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = begin;
        while (end < text.size() && text[end] != ';' && text[end] != '\n') ++end;
        size_t b = begin, e = end;
        while (b < e && detail::isBlank(text[b])) ++b;
        while (e > b && detail::isBlank(text[e - 1])) --e;
        if (e > b && !detail::parseCommand(text, b, e, steps, error)) {
            steps.clear();
            return false;
        }
        begin = end + 1;
    }
    return true;
}

}  // namespace pc

namespace pc::detail {

void appendScript(std::vector<ScriptStep> steps) {
    ScriptState& s = machine().host.script;
    if (steps.empty()) return;
    s.steps.insert(s.steps.end(), std::make_move_iterator(steps.begin()),
                   std::make_move_iterator(steps.end()));
    s.usedUp = false;
}

void runScript() {
    Machine& m = machine();
    ScriptState& s = m.host.script;
    if (s.running || m.host.exiting) return;
    // The common case at a call point: an idle step that waits on, with time left before a
    // headless run gives up on it (nothing else to do: the script is not used up).
    if (s.next < s.steps.size() && s.started && !s.idleSeen &&
        s.steps[s.next].kind == ScriptStep::Kind::Idle &&
        (!headlessRun(m) || m.core.clock.now < s.deadline))
        return;
    {
        RunningGuard guard(s.running);
        while (s.next < s.steps.size()) {
            const ScriptStep& step = s.steps[s.next];
            bool done = true;
            switch (step.kind) {
                case ScriptStep::Kind::Send:
                    for (uint8_t code : step.codes) keyboardReceive(code);
                    break;
                case ScriptStep::Kind::WaitFrames:
                    if (!s.started) s.framesLeft = step.amount;
                    done = s.framesLeft <= 0;
                    break;
                case ScriptStep::Kind::WaitNanos:
                    if (!s.started) s.deadline = virtualNanos() + step.amount;
                    done = virtualNanos() >= s.deadline;
                    break;
                case ScriptStep::Kind::Idle:
                    if (!s.started) {
                        s.idleSeen = false;
                        s.deadline = virtualNanos() + HeadlessTimeoutNanos;
                    }
                    done = s.idleSeen;
                    // A program that never waits for a key where the machine can see it
                    // (a loop over the retrace alone) would hold a headless run here for ever.
                    if (!done && headlessRun(m) && virtualNanos() >= s.deadline)
                        endHeadless(m,
                                    "the program did not wait for a key within 10 virtual "
                                    "seconds of an idle step");
                    break;
                case ScriptStep::Kind::Snap: {
                    std::string error;
                    if (!writeSnapshot(step.name, error)) endForSnapshot(m, error);
                    break;
                }
            }
            if (!done) {
                s.started = true;
                break;
            }
            ++s.next;
            s.started = false;
        }
        if (s.next >= s.steps.size() && !s.usedUp) {
            s.usedUp = true;
            s.usedUpAt = virtualNanos();
        }
    }
    checkTimeout(m);
}

int64_t scriptDeadline() {
    const Machine& m = machine();
    const ScriptState& s = m.host.script;
    // A deadline that has come is the runner's to take at the next call point; while the
    // runner is busy (a handler it set off waits) there is none to wait for.
    if (s.running || s.next >= s.steps.size() || !s.started ||
        s.steps[s.next].kind != ScriptStep::Kind::WaitNanos || s.deadline <= m.core.clock.now)
        return INT64_MAX;
    return s.deadline;
}

void onRetrace() {
    Machine& m = machine();
    ScriptState& s = m.host.script;
    if (s.next < s.steps.size() && s.started &&
        s.steps[s.next].kind == ScriptStep::Kind::WaitFrames && s.framesLeft > 0)
        --s.framesLeft;
    if (m.host.frontEnd != nullptr) m.host.frontEnd->present();
    checkTimeout(m);
    watchStillScreen(m);
}

void noteIdle() {
    Machine& m = machine();
    ScriptState& s = m.host.script;
    if (m.host.exiting) return;
    if (s.next < s.steps.size() && s.started && s.steps[s.next].kind == ScriptStep::Kind::Idle)
        s.idleSeen = true;
    runScript();
    if (headlessRun(m) && s.usedUp && !s.running)
        endHeadless(m, "the program waits for a key and the key script is used up");
}

}  // namespace pc::detail
