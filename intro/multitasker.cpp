#include "multitasker.h"

#include <cstring>

#include "message.h"
#include "pc/console.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

MultitaskerKind multitaskerKind = MultitaskerKind::None;
InterruptCall multitaskerInterrupt = pc::int86;

namespace {

pc::Regs call(uint8_t vector, pc::Regs r) {
    multitaskerInterrupt(vector, r);
    return r;
}

pc::Regs desqViewRequest() {
    pc::Regs r;
    r.ax = 0x2B01;
    r.cx = 0x4445;  // "DE"
    r.dx = 0x5351;  // "SQ"
    return call(0x21, r);
}

pc::Regs topViewRequest() {
    pc::Regs r;
    r.ax = 0x1022;
    r.bx = 0x0000;
    return call(0x15, r);
}

pc::Regs dosVersion() {
    pc::Regs r;
    r.ax = 0x3000;
    return call(0x21, r);
}

pc::Regs windowsEnhancedRequest() {
    pc::Regs r;
    r.ax = 0x1600;
    return call(0x2F, r);
}

pc::Regs vmixRequest() {
    pc::Regs r;
    r.ax = 0x0000;
    return call(0x15, r);
}

bool isDesqView() {
    pc::Regs r = desqViewRequest();
    return r.al() != 0xFF && r.bx >= 0x021A;
}

bool isTopView() {
    return topViewRequest().bx != 0;
}

bool isOs2() {
    return dosVersion().al() == 20;
}

bool isWindowsEnhanced() {
    uint8_t al = windowsEnhancedRequest().al();
    return al != 0x00 && al != 0x01 && al != 0x80 && al != 0xFF;
}

bool isDoubleDos() {
    pc::Regs r;
    r.ax = 0xF400;
    uint8_t al = call(0x21, r).al();
    return al == 0x01 || al == 0x02;
}

bool isWindowsStandard() {
    pc::Regs r;
    r.ax = 0x4680;
    return call(0x2F, r).ax == 0;
}

bool isDosTaskSwitcher() {
    pc::Regs r;
    r.ax = 0x4B02;
    r.bx = 0;
    r.es = 0;
    r.di = 0;
    r = call(0x2F, r);
    return r.ax == 0 && !(r.es == 0 && r.di == 0);
}

// MultiDos Plus marks its INT 21h handler with "MDOS+" in the five bytes before its entry.
bool isMultiDosPlus() {
    pc::Regs r;
    r.ax = 0x3521;
    r = call(0x21, r);
    uint32_t address = ((uint32_t(r.es) << 4) + r.bx - 5u) & 0xFFFFFu;
    const uint8_t* bytes = pc::farPtr(uint16_t(address >> 4), uint16_t(address & 0xF));
    return std::memcmp(bytes, "MDOS+", 5) == 0;
}

bool isVmix() {
    return vmixRequest().dx == 0x0798;
}

bool isWindowsNt() {
    return dosVersion().al() == 30;
}

}  // namespace

void detectMultitasker() {
    struct Test {
        MultitaskerKind kind;
        bool (*answers)();
    };
    static constexpr Test tests[] = {
        {MultitaskerKind::DesqView, isDesqView},
        {MultitaskerKind::TopView, isTopView},
        {MultitaskerKind::Os2, isOs2},
        {MultitaskerKind::WindowsEnhanced, isWindowsEnhanced},
        {MultitaskerKind::DoubleDos, isDoubleDos},
        {MultitaskerKind::WindowsStandard, isWindowsStandard},
        {MultitaskerKind::DosTaskSwitcher, isDosTaskSwitcher},
        {MultitaskerKind::MultiDosPlus, isMultiDosPlus},
        {MultitaskerKind::Vmix, isVmix},
        {MultitaskerKind::WindowsNt, isWindowsNt},
    };
    multitaskerKind = MultitaskerKind::None;
    for (const Test& test : tests)
        if (test.answers()) {
            multitaskerKind = test.kind;
            return;
        }
}

uint16_t multitaskerVersion() {
    switch (multitaskerKind) {
        case MultitaskerKind::DesqView:
            return desqViewRequest().bx;
        case MultitaskerKind::TopView: {
            pc::Regs r = topViewRequest();
            if (r.bx == 0x0001 || r.bx == 0x0A01) return 0;
            return uint16_t((r.bl() << 8) | r.bh());
        }
        case MultitaskerKind::Os2: {
            pc::Regs r = dosVersion();
            return uint16_t(((r.al() << 8) | r.ah()) / 10);
        }
        case MultitaskerKind::WindowsEnhanced: {
            pc::Regs r = windowsEnhancedRequest();
            return uint16_t((r.al() << 8) | r.ah());
        }
        case MultitaskerKind::Vmix:
            return vmixRequest().ax;
        default:
            return 0;
    }
}

namespace {

void writeVersion(const char* name) {
    pc::con::write(name);
    pc::con::writeUnsigned(multitaskerVersion() >> 8);
    pc::con::write(".");
    pc::con::writeUnsigned(multitaskerVersion() & 0xFF);
}

}  // namespace

void reportMultitasker() {
    if (multitaskerKind == MultitaskerKind::None) return;
    writeMessage("");
    pc::con::setAttribute(messageColour);
    switch (multitaskerKind) {
        case MultitaskerKind::DesqView:
            writeVersion("DESQview v");
            break;
        case MultitaskerKind::TopView:
            if (multitaskerVersion() == 0)
                pc::con::write("TaskView, DESQview 2.00-2.25, OmniView, or Compatible");
            else
                writeVersion("TopView v");
            break;
        case MultitaskerKind::Os2:
            writeVersion("OS/2 v");
            break;
        case MultitaskerKind::WindowsEnhanced:
            pc::con::write("Windows v3.");
            pc::con::writeUnsigned(multitaskerVersion() & 0xFF);
            pc::con::write(" (Enhanced Mode)");
            break;
        case MultitaskerKind::DoubleDos:
            pc::con::write("DoubleDOS");
            break;
        case MultitaskerKind::WindowsStandard:
            pc::con::write("Windows 2.xx or 3.x (Standard Mode)");
            break;
        case MultitaskerKind::DosTaskSwitcher:
            pc::con::write("DOS 5.0 Task Switcher or Compatible");
            break;
        case MultitaskerKind::MultiDosPlus:
            pc::con::write("MultiDos Plus");
            break;
        case MultitaskerKind::Vmix:
            writeVersion("VMiX v");
            break;
        case MultitaskerKind::WindowsNt:
            pc::con::write("Windows NT");
            break;
        case MultitaskerKind::None:
            break;
    }
    pc::con::write(" Detected");
    pc::con::writeLine();
}
