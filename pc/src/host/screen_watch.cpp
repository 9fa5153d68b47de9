// The change count of the screen: what the scanout shows, compared with what it showed when
// the count was last asked for. Only what can show is compared: the registers the scanout reads,
// the shown text cells and font, the 13h frame, the VESA frame where window A has been since the
// last look, and the blink phase while something blinks.
#include <algorithm>
#include <cstring>

#include "pc/host/clock.h"
#include "pc/host/screen.h"

#include "machine.h"

namespace pc::screen {

namespace {

using detail::Machine;
using detail::machine;
using detail::ScreenWatch;
using detail::VgaState;

constexpr uint32_t TextBase = 0xB8000;
constexpr uint32_t TextBytes = 0x8000;
constexpr int Columns = 80;
constexpr uint32_t GraphicsBase = 0xA0000;
constexpr uint32_t WindowBytes = 0x10000;

// The registers the scanout reads, in one row of bytes.
void packRegisters(const Machine& m, std::vector<uint8_t>& out) {
    const VgaState& v = m.core.vga;
    out.clear();
    const uint8_t head[] = {v.biosMode,
                            uint8_t(v.vesaMode),
                            uint8_t(v.vesaMode >> 8),
                            uint8_t(v.width),
                            uint8_t(v.width >> 8),
                            uint8_t(v.height),
                            uint8_t(v.height >> 8),
                            uint8_t(v.blinkEnabled),
                            uint8_t(v.nineDotCells),
                            uint8_t(v.lineGraphics),
                            uint8_t(m.options.charWidth)};
    out.insert(out.end(), std::begin(head), std::end(head));
    if (isTextMode()) {
        // Cell height, cursor shape, start address, cursor location; the palette and the 64
        // DAC entries it can select.
        out.insert(out.end(), v.crtc + 0x09, v.crtc + 0x10);
        out.insert(out.end(), v.attributePalette.begin(), v.attributePalette.end());
        out.insert(out.end(), &v.dac[0][0], &v.dac[0][0] + 64 * 3);
    } else {
        out.insert(out.end(), &v.dac[0][0], &v.dac[0][0] + sizeof v.dac);
    }
}

// Compares `n` bytes with their copy and brings the copy up to date; true when they differed.
bool compareAndKeep(const uint8_t* shown, uint8_t* copy, size_t n) {
    if (std::memcmp(shown, copy, n) == 0) return false;
    std::memcpy(copy, shown, n);
    return true;
}

// The shown cells of a text screen: from the start address, wrapping at 32 KB.
bool textChanged(Machine& m, ScreenWatch& w) {
    const uint8_t* text = m.memory.data() + TextBase;
    w.memory.resize(TextBytes);
    const uint32_t start = uint32_t(startAddress()) * 2 % TextBytes;
    const uint32_t bytes = std::min<uint32_t>(uint32_t(textRows()) * Columns * 2, TextBytes);
    const uint32_t first = std::min(bytes, TextBytes - start);
    bool changed = compareAndKeep(text + start, w.memory.data() + start, first);
    if (first < bytes) changed |= compareAndKeep(text, w.memory.data(), bytes - first);
    w.font.resize(sizeof m.core.vga.font);
    changed |= compareAndKeep(m.core.vga.font, w.font.data(), w.font.size());
    return changed;
}

// Whether the blink phase shows: a cursor that can be seen, or a blinking cell on the screen.
bool blinkShows(const Machine& m) {
    const VgaState& v = m.core.vga;
    if (!isTextMode()) return false;
    if (!(v.crtc[0x0A] & 0x20) && cursorStartLine() <= cursorEndLine() &&
        cursorStartLine() < cellHeight() && cursorRow() < textRows())
        return true;
    if (!v.blinkEnabled) return false;
    for (int row = 0; row < textRows(); ++row)
        for (int col = 0; col < Columns; ++col)
            if (cell(row, col).attr & 0x80) return true;
    return false;
}

// The VESA frame where window A is or has been since the last look (all of it after a mode
// set or a long trail of windows).
bool vesaChanged(Machine& m, ScreenWatch& w, bool whole) {
    VgaState& v = m.core.vga;
    detail::syncVesaWindow(m);
    const uint32_t frame =
        std::min<uint32_t>(uint32_t(v.width) * v.height, uint32_t(v.vesaFrame.size()));
    const uint8_t* video = v.vesaFrame.data();
    if (w.memory.size() != frame) {
        w.memory.resize(frame);
        whole = true;
    }
    bool changed = false;
    if (whole || v.frameRewritten) {
        changed = compareAndKeep(video, w.memory.data(), frame);
    } else {
        v.windowTrail.push_back(v.windowOffset);
        std::sort(v.windowTrail.begin(), v.windowTrail.end());
        uint32_t done = 0;  // the trail's windows overlap with small granularities
        for (uint32_t at : v.windowTrail) {
            const uint32_t from = std::max(at, done);
            const uint32_t to = std::min(at + WindowBytes, frame);
            if (from < to)
                changed |= compareAndKeep(video + from, w.memory.data() + from, to - from);
            done = std::max(done, to);
        }
    }
    v.windowTrail.clear();
    v.frameRewritten = false;
    return changed;
}

}  // namespace

uint64_t changeCount() {
    Machine& m = machine();
    ScreenWatch& w = m.core.vga.watch;
    const detail::ClockState& c = m.core.clock;
    // The program runs only between call points: with none since the last look, and no frame
    // (a blink phase), nothing can have changed.
    if (w.valid && w.callSerial == c.callSerial && w.frames == c.frames) return w.count;
    w.callSerial = c.callSerial;
    w.frames = c.frames;

    static thread_local std::vector<uint8_t> registers;
    packRegisters(m, registers);
    const bool newRegisters = !w.valid || registers != w.registers;
    if (newRegisters) w.registers = registers;
    bool changed = newRegisters;
    if (isTextMode()) {
        changed |= textChanged(m, w);
        const bool phase = blinkPhaseVisible();
        if (phase != w.phaseVisible) {
            w.phaseVisible = phase;
            changed |= blinkShows(m);
        }
    } else if (mode() == 0x13) {
        w.memory.resize(0x10000);
        changed |= compareAndKeep(m.memory.data() + GraphicsBase, w.memory.data(), 320 * 200);
    } else if (m.core.vga.vesaMode != 0) {
        changed |= vesaChanged(m, w, newRegisters);
    }
    w.valid = true;
    if (changed) ++w.count;
    return w.count;
}

}  // namespace pc::screen
