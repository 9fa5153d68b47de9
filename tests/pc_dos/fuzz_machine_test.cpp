// The machine a fuzz target keeps from one input to the next lives through any number of them:
// the headless end 10 virtual seconds after the key script ran out never comes. Built once with
// each such target.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "pc/host/clock.h"
#include "pc/host/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FuzzMachine, OutlastsTheHeadlessLimit) {
    const uint8_t input[] = "\x01 12 -7\r\nabc\0D:NEW.TXT";
    LLVMFuzzerTestOneInput(input, sizeof input - 1);
    try {
        pc::delayMilliseconds(30'000);
    } catch (const pc::testing::ProgramExit& e) {
        FAIL() << "the machine ended with " << e.code;
    }
    LLVMFuzzerTestOneInput(input, sizeof input - 1);
}
