// How often a front end is woken at real speed: a program that waits for the retrace by
// polling the status port sleeps once a frame, not at every change of the port.
#include <gtest/gtest.h>

#include "pc/host/clock.h"
#include "pc/host/frontend.h"
#include "pc/host/testing.h"
#include "pc/pc.h"

namespace {

class CountingFrontEnd final : public pc::FrontEnd {
  public:
    void present() override { ++frames; }
    void pollInput(std::vector<uint8_t>&) override {}
    void waitInput(int64_t nanos) override {
        ++sleeps;
        timespec ts{0, long(nanos)};
        nanosleep(&ts, nullptr);
    }
    int frames = 0;
    int sleeps = 0;
};

TEST(FrameWakeups, ARetracePollSleepsOnceAFrame) {
    pc::testing::boot({"--speed=real", "--display=window"});
    CountingFrontEnd frontEnd;
    pc::setFrontEnd(&frontEnd);
    for (int i = 0; i < 20; ++i) {
        while ((pc::inPort(0x3DA) & 0x08) == 0) {
        }
        while ((pc::inPort(0x3DA) & 0x08) != 0) {
        }
    }
    pc::setFrontEnd(nullptr);
    EXPECT_GE(frontEnd.frames, 19);
    EXPECT_LE(frontEnd.sleeps, frontEnd.frames + 2);
}

}  // namespace
