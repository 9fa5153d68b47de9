// The virtual clock: call points, frames and retrace, and the tie to the wall clock at real
// speed.
#include "pc/host/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "machine.h"
#include "pc/host/frontend.h"
#include "pc/memory.h"

namespace pc {

namespace detail {

namespace {

// 449 lines of 800 dots at 25.175 MHz (mode 13h; mode 03h's 900 dots at 28.322 MHz give the
// same line within 1 ns): 31.778 us a line, 70.086 Hz. The frame is kept to the nanosecond, so
// the rate holds over long runs.
constexpr int64_t LineNanos = 31778;
constexpr int64_t VgaFrameNanos = 14268123;
constexpr int64_t SixtyHertzFrameNanos = 16666666;  // the VESA modes, an EGA's 350 lines
// Retrace starts the frame and lasts two lines; the blank runs from 12 lines before it (the
// end of the 400 shown lines) to 37 lines after its start.
constexpr int64_t RetraceNanos = 2 * LineNanos;
constexpr int64_t BlankBeforeNanos = 12 * LineNanos;
constexpr int64_t BlankAfterNanos = 37 * LineNanos;

constexpr int64_t InputPollNanos = 1000000;  // wall time between front-end polls
constexpr int64_t MaxLagNanos = 50000000;    // virtual time may trail the wall by this much
constexpr int64_t AheadSlackNanos = 2000000;
constexpr int64_t WallLookNanos = 250000;
constexpr uint64_t WallLookCalls = 256;  // run ahead this far before a call point sleeps

int64_t wallNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

ClockState& clk() {
    return machine().core.clock;
}

FrontEnd* frontEnd() {
    return machine().host.frontEnd;
}

void decideSpeed() {
    ClockState& c = clk();
    if (c.speedDecided) return;
    c.speedDecided = true;
    Speed s = machine().options.speed;
    if (s == Speed::Default) {
        FrontEnd* fe = frontEnd();
        s = (fe != nullptr && fe->interactive()) ? Speed::Real : Speed::Max;
    }
    c.realSpeed = s == Speed::Real;
    c.wallBase = wallNanos() - c.now;
    c.lastInputPoll = wallNanos();
}

void pollFrontEnd() {
    FrontEnd* fe = frontEnd();
    if (fe == nullptr) return;
    static thread_local std::vector<uint8_t> codes;
    codes.clear();
    fe->pollInput(codes);
    for (uint8_t b : codes) keyboardReceive(b);
}

// The wall clock, as virtual time (real speed). Drops lag beyond MaxLagNanos.
int64_t wallAsVirtual(int64_t wall = wallNanos()) {
    ClockState& c = clk();
    int64_t w = wall - c.wallBase;
    if (w - c.now > MaxLagNanos) {
        c.wallBase += (w - c.now) - MaxLagNanos;
        w = c.now + MaxLagNanos;
    }
    return w;
}

// The BIOS's count of timer ticks at 0040:006C, kept a frame at a time.
void updateTickCount() {
    uint32_t ticks = timerTicks();
    pokeWord(FarPtr{BiosDataSegment, 0x006C}, uint16_t(ticks));
    pokeWord(FarPtr{BiosDataSegment, 0x006E}, uint16_t(ticks >> 16));
}

// Moves virtual time to t: every retrace start on the way is a frame.
void advanceTo(int64_t t) {
    ClockState& c = clk();
    ++c.depth;
    while (c.nextFrameStart <= t) {
        c.now = std::max(c.now, c.nextFrameStart);
        c.frameStart = c.nextFrameStart;
        c.nextFrameStart += c.framePeriod;
        ++c.frames;
        updateTickCount();
        keyboardTime();
        onRetrace();
        pollFrontEnd();
        runScript();
        deliverInterrupts();
    }
    c.now = std::max(c.now, t);
    keyboardTime();
    --c.depth;
}

void afterAdvance() {
    runScript();
    deliverInterrupts();
}

// At real speed: polls the front end about every millisecond of wall time.
void pollIfDue(int64_t w) {
    ClockState& c = clk();
    if (w - c.lastInputPoll >= InputPollNanos) {
        c.lastInputPoll = w;
        pollFrontEnd();
    }
}

// The first time after now at which something happens by itself.
int64_t nextEvent(int64_t limit) {
    ClockState& c = clk();
    int64_t t = std::min({limit, c.nextFrameStart, keyboardNextEvent(), scriptDeadline()});
    return std::max(t, c.now);
}

}  // namespace

int64_t framePeriod() {
    return clk().framePeriod;
}

uint32_t timerTicks() {
    // 1193182 / 65536 ticks a second.
    double seconds = double(clk().now) / 1e9;
    return uint32_t(seconds * 1193182.0 / 65536.0) % 0x1800B0;
}

void setFrameRate(bool sixtyHertz) {
    ClockState& c = clk();
    c.framePeriod = sixtyHertz ? SixtyHertzFrameNanos : VgaFrameNanos;
    c.nextFrameStart = c.frameStart + c.framePeriod;
}

bool inVerticalRetrace() {
    const ClockState& c = clk();
    return c.now - c.frameStart < RetraceNanos;
}

bool inVerticalBlank() {
    const ClockState& c = clk();
    int64_t p = c.now - c.frameStart;
    return p < BlankAfterNanos || c.nextFrameStart - c.now <= BlankBeforeNanos;
}

int64_t nextStatusChange() {
    const ClockState& c = clk();
    int64_t p = c.now - c.frameStart;
    if (p < RetraceNanos) return c.frameStart + RetraceNanos;
    if (p < BlankAfterNanos) return c.frameStart + BlankAfterNanos;
    int64_t blankStart = c.nextFrameStart - BlankBeforeNanos;
    if (c.now < blankStart) return blankStart;
    return c.nextFrameStart;
}

void callPoint(int64_t costNanos) {
    decideSpeed();
    ClockState& c = clk();
    ++c.callSerial;
    advanceTo(c.now + costNanos);
    // Reading the wall clock costs more than most call points: it is looked at once the
    // virtual clock has moved on by a fraction of the slack, or every so many call points.
    if (c.realSpeed && c.depth == 0 &&
        (c.now - c.lastWallLook >= WallLookNanos || c.callSerial % WallLookCalls == 0)) {
        c.lastWallLook = c.now;
        const int64_t wall = wallNanos();
        pollIfDue(wall);
        // An unpaced loop runs ahead of the wall clock by its modelled costs: let the wall
        // catch up, so the loop runs at the speed of the machine it stands for.
        const int64_t ahead = c.now - wallAsVirtual(wall);
        if (ahead > AheadSlackNanos) {
            // The sleep lasts until the wall reaches the next frame's start, and the machine
            // then catches up awake: the frame is shown on time, and a busy loop wakes the
            // host once a frame, not once in each slack.
            const int64_t sleep = std::max(ahead, c.nextFrameStart - wallAsVirtual(wall));
            FrontEnd* fe = frontEnd();
            if (fe != nullptr) {
                fe->waitInput(sleep);
            } else {
                std::this_thread::sleep_for(std::chrono::nanoseconds(sleep));
            }
            pollFrontEnd();
        }
    }
    afterAdvance();
}

void waitUntil(int64_t t, bool wakeOnInterrupt) {
    decideSpeed();
    ClockState& c = clk();
    uint64_t wake = c.wakeSerial;
    afterAdvance();
    while (c.now < t) {
        if (wakeOnInterrupt && c.wakeSerial != wake) return;
        int64_t next = nextEvent(t);
        if (c.realSpeed) {
            int64_t w = wallAsVirtual();
            // A wait that ends within the slack is not slept: the machine runs ahead of the
            // wall by that much at most, and a loop over the status port sleeps once a frame
            // instead of at each of its changes (retrace end, blank end, blank start).
            if (next - w > AheadSlackNanos) {
                // One sleep to the next event (at most a frame away): the front end wakes
                // early for input, so there is nothing to poll for in between.
                int64_t slice = next - w;
                FrontEnd* fe = frontEnd();
                if (fe != nullptr) {
                    fe->waitInput(slice);
                } else {
                    std::this_thread::sleep_for(std::chrono::nanoseconds(slice));
                }
                c.lastInputPoll = wallNanos();
                pollFrontEnd();
                w = wallAsVirtual();
                // Input that arrived while sleeping comes in at the time it was seen.
                next = std::min(nextEvent(next), std::max(w, c.now));
            }
        }
        advanceTo(next);
        afterAdvance();
    }
}

void waitFrameOrInterrupt() {
    waitUntil(clk().nextFrameStart, true);
}

}  // namespace detail

int64_t virtualNanos() {
    return detail::machine().core.clock.now;
}

uint64_t frameNumber() {
    return detail::machine().core.clock.frames;
}

void delayMilliseconds(uint32_t ms) {
    detail::callPoint(detail::ServiceCost);
    detail::waitUntil(virtualNanos() + int64_t(ms) * 1000000, false);
}

}  // namespace pc
