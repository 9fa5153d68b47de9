#include "prelude.h"

#include <cstring>
#include <string>

#include "blocks.h"
#include "message.h"
#include "multitasker.h"
#include "pc/console.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/program.h"
#include "unpack.h"

uint8_t palette[768] = {};
uint8_t* rampSets = nullptr;
RampSet ramps = {};
AnimationState animation;

const char* const CreditLine = "Prelude - code and art by Drevna of Corvane, 1994";

namespace {

constexpr int32_t RampSetTableBytes = RampSetBytes * RampSetCount;
constexpr uint16_t DacWriteIndex = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
// Colours 241 to 255 go to the DAC once, straight from the palette.
constexpr int FixedColoursStart = 3 * 241;

}  // namespace

void requireMemory(int32_t bytes) {
    int32_t free = pc::con::heapFreeBytes();
    if (free >= bytes) return;
    int32_t missingK = (bytes - free) / 1024;
    writeMessageLine("\a(" + std::to_string(missingK) + "K) of additional memory REQUIRED");
    pc::exitProgram(1);
}

void setVideoMode(uint8_t mode) {
    pc::Regs r;
    r.ax = mode;
    pc::int86(0x10, r);
}

void requireVga() {
    setVideoMode(0x13);
    if (pc::farPtr(pc::BiosDataSegment, 0x49)[0] == 0x13) return;
    setVideoMode(0x03);
    writeMessageLine("\aVGA REQUIRED");
    pc::exitProgram(1);
}

void loadRampSet() {
    std::memcpy(ramps.data(), rampSets + RampSetBytes * (animation.setNumber - 1), ramps.size());
    animation.brightness = 0;
}

void rotateRamps() {
    for (int r = 0; r < RampCount; ++r) {
        uint8_t* ramp = ramps.data() + r * RampLength;
        uint8_t first = ramp[0];
        std::memmove(ramp, ramp + 1, RampLength - 1);
        ramp[RampLength - 1] = first;
    }
}

void writeRampPalette() {
    pc::outPort(DacWriteIndex, 1);
    for (uint8_t entry : ramps)
        for (int k = 0; k < 3; ++k) {
            uint16_t v = palette[entry * 3 + k];
            pc::outPort(DacData, uint8_t(uint16_t(v * animation.brightness) / 255));
        }
}

void startIntro() {
    // The data as DOS loads it with the program.
    std::memset(palette, 0, sizeof palette);
    ramps = {};
    animation = AnimationState{};
    setMessageStyle();
    reportMultitasker();
    requireMemory(RampSetTableBytes);
    rampSets = static_cast<uint8_t*>(pc::con::heapAlloc(RampSetTableBytes));
    if (rampSets == nullptr) pc::con::runtimeError(203);
    pc::con::delay(500);
    requireVga();

    std::memset(rampSets, 0, RampSetTableBytes);
    unpackBlock(rampSetData(), rampSets, RampSetTableBytes);
    unpackBlock(paletteData(), palette, sizeof palette);

    pc::outPort(DacWriteIndex, 0);
    for (int i = 0; i < FixedColoursStart; ++i) pc::outPort(DacData, 0);
    for (int i = FixedColoursStart; i < int(sizeof palette); ++i) pc::outPort(DacData, palette[i]);

    unpackBlock(pictureData(), pc::farPtr(pc::GraphicsSegment, 0), 64000);
}

void startAnimation() {
    animation.setNumber = 1;
    animation.frameNumber = 1;
    loadRampSet();
}

bool animationFrame() {
    rotateRamps();
    pc::con::delay(uint32_t(animation.frameDelay));
    writeRampPalette();

    uint16_t next = uint16_t(animation.frameNumber + 1);
    animation.frameNumber = next;
    if (next >= 2 && next <= 4)
        animation.brightness = uint8_t((next - 1) * 64 - 1);
    else if (next >= 13 && next <= 16)
        animation.brightness = uint8_t(256 - (next - 12) * 64);
    else
        animation.brightness = 255;
    if (next > 16) {
        animation.frameNumber = 1;
        animation.setNumber = animation.setNumber == RampSetCount ? 1 : animation.setNumber + 1;
        loadRampSet();
    }

    if (pc::con::keyPressed()) animation.lastKey = pc::con::readKey();
    return animation.lastKey != 27;
}

void endIntro() {
    pc::con::heapFree(rampSets);
    rampSets = nullptr;
    setVideoMode(0x03);
    pc::con::clearScreen();
    writeMessageLine(CreditLine);
    while (pc::con::keyPressed()) pc::con::readKey();
}

int preludeMain(int, char**) {
    pc::con::start();
    detectMultitasker();
    startIntro();
    startAnimation();
    while (animationFrame()) {
    }
    endIntro();
    return 0;
}
