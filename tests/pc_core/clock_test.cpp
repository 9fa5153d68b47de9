// The virtual clock: frames, retrace, call point costs, waits and halt at maximum speed.
#include "pc/host/clock.h"

#include <chrono>
#include <thread>

#include "core_fixture.h"
#include "pc/host/frontend.h"
#include "pc/interrupts.h"
#include "pc/ports.h"

namespace {

using ClockTest = CoreTest;

int reads = 0;

uint8_t status() {
    ++reads;
    return pc::inPort(0x3DA);
}

// The viewer's waitRetrace: the end of a retrace in progress, then the start of the next.
void waitRetrace() {
    while (status() & 0x08) {
    }
    while (!(status() & 0x08)) {
    }
}

TEST_F(ClockTest, RetraceLoopTakesOneFrameAndFewReads) {
    reads = 0;
    waitRetrace();
    uint64_t frame = pc::frameNumber();
    int64_t start = pc::virtualNanos();
    reads = 0;
    for (int i = 0; i < 10; ++i) waitRetrace();
    EXPECT_EQ(pc::frameNumber() - frame, 10u);
    EXPECT_NEAR(double(pc::virtualNanos() - start), 10 * 14268.2e3, 20e3);
    EXPECT_LE(reads, 10 * 8);
}

TEST_F(ClockTest, RetraceLastsTwoLines) {
    waitRetrace();
    int64_t start = pc::virtualNanos();
    uint8_t v = 0;
    while ((v = status()) & 0x08) {
    }
    EXPECT_NEAR(double(pc::virtualNanos() - start), 63.56e3, 3e3);
    // Blanking (bit 0) outlasts the retrace.
    EXPECT_EQ(v & 0x01, 0x01);
}

TEST_F(ClockTest, FrameRateFollowsTheMode) {
    struct Case {
        uint16_t ax, bx;
        uint64_t frames;
    };
    // Over 1000 seconds, so that a rate a little off shows.
    const Case cases[] = {{0x0003, 0, 70086}, {0x0013, 0, 70086}, {0x4F02, 0x101, 60000}};
    for (const Case& c : cases) {
        SetUp();
        pc::Regs r;
        r.ax = c.ax;
        r.bx = c.bx;
        pc::int86(0x10, r);
        uint64_t frame = pc::frameNumber();
        pc::delayMilliseconds(1000000);
        EXPECT_EQ(pc::frameNumber() - frame, c.frames) << std::hex << c.ax << " " << c.bx;
    }
}

TEST_F(ClockTest, CopiesCostBusTime) {
    static uint8_t page[64000];
    int64_t start = pc::virtualNanos();
    pc::farCopy(pc::FarPtr{0xA000, 0}, page, sizeof page);
    int64_t video = pc::virtualNanos() - start;
    start = pc::virtualNanos();
    pc::farCopy(pc::FarPtr{0x2000, 0}, page, sizeof page);
    int64_t plain = pc::virtualNanos() - start;
    // About 16 MB/s on the VGA's bus; ordinary memory is several times faster.
    EXPECT_NEAR(double(video), 64000 / 16.0e6 * 1e9, 0.5e6);
    EXPECT_LT(plain * 4, video);
}

TEST_F(ClockTest, DelayAdvancesTheClockByItsTime) {
    int64_t start = pc::virtualNanos();
    pc::delayMilliseconds(75);
    EXPECT_NEAR(double(pc::virtualNanos() - start), 75e6, 10e3);
}

TEST_F(ClockTest, HaltWaitsForTheNextFrameOrInterrupt) {
    pc::halt();
    uint64_t frame = pc::frameNumber();
    pc::halt();
    EXPECT_EQ(pc::frameNumber(), frame + 1);
    EXPECT_LT(pc::virtualNanos() - m().core.clock.frameStart, 100000);

    pc::halt();
    int64_t start = pc::virtualNanos();
    pc::detail::keyboardReceive(0x1E);
    pc::halt();
    EXPECT_LT(pc::virtualNanos() - start, 1000000);
    EXPECT_EQ(pc::frameNumber(), frame + 2);
}

}  // namespace

namespace {

TEST_F(ClockTest, HaltWithNothingToWakeItIdles) {
    boot({}, false);
    int code = -1;
    int64_t start = pc::virtualNanos();
    try {
        for (int i = 0; i < 100; ++i) pc::halt();
    } catch (const pc::testing::ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 124);
    EXPECT_LE(pc::virtualNanos() - start, 3 * pc::detail::framePeriod());
}

}  // namespace

namespace {

TEST_F(ClockTest, TimerTicksCountEighteenASecond) {
    pc::delayMilliseconds(10000);
    pc::Regs r;
    r.ax = 0x0000;
    pc::int86(0x1A, r);
    uint32_t ticks = uint32_t(r.cx) << 16 | r.dx;
    EXPECT_EQ(ticks, 182u);
    EXPECT_NEAR(double(bda16(0x6C)), 182.0, 1.0);
}

}  // namespace

namespace {

// A front end that counts how often the machine goes to sleep.
class SleepCounter final : public pc::FrontEnd {
  public:
    void present() override {}
    void pollInput(std::vector<uint8_t>&) override {}
    void waitInput(int64_t nanos) override {
        ++sleeps;
        if (nanos > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(nanos));
    }
    int sleeps = 0;
};

TEST_F(ClockTest, IdleWaitAtRealSpeedSleepsOnceAFrame) {
    // At real speed a program that halts sleeps through each frame in one piece rather than
    // waking every millisecond to look around.
    pc::testing::boot({"--speed=real", "--keys=wait 1000000"});
    SleepCounter counter;
    pc::setFrontEnd(&counter);
    pc::halt();
    counter.sleeps = 0;
    for (int i = 0; i < 10; ++i) pc::halt();
    pc::setFrontEnd(nullptr);
    EXPECT_LE(counter.sleeps, 20);
    EXPECT_GE(counter.sleeps, 1);
}

}  // namespace
