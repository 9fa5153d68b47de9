// INT 15h and 2Fh answers, vectors and the text console.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "pc/console.h"
#include "pc/host/clock.h"
#include "pc/host/frontend.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"

namespace {

using pc::Multitasker;
using pc::Regs;

using ServicesTest = CoreTest;

Regs call(uint8_t vector, uint16_t ax) {
    Regs r;
    r.ax = ax;
    r.bx = 0x1234;
    r.cx = 0x5678;
    r.dx = 0x9ABC;
    pc::int86(vector, r);
    return r;
}

TEST_F(ServicesTest, PlainMachineAnswersAsAtBiosAndDos) {
    Regs r = call(0x15, 0x1022);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 0x8622);
    EXPECT_EQ(r.bx, 0x1234);
    r = call(0x15, 0x0000);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.dx, 0x9ABC);
    EXPECT_EQ(call(0x2F, 0x1600).ax, 0x1600);
    EXPECT_EQ(call(0x2F, 0x4680).ax, 0x4680);
    r = call(0x2F, 0x4B02);
    EXPECT_EQ(r.ax, 0x4B02);
    EXPECT_EQ(r.es, 0);
}

struct Answer {
    const char* option;
    Multitasker kind;
    uint8_t vector;
    uint16_t ax;
    // Expected registers after the call.
    uint16_t outAx, outBx, outDx;
};

TEST_F(ServicesTest, MultitaskersAnswerTheirInterfaces) {
    const Answer cases[] = {
        {"TopView:1.3", Multitasker::TopView, 0x15, 0x1022, 0x1022, 0x0301, 0x9ABC},
        {"topview", Multitasker::TopView, 0x15, 0x1022, 0x1022, 0x0001, 0x9ABC},
        // DESQview answers TopView's call as well, and before TopView when both are there.
        {"DesqView:2.0", Multitasker::DesqView, 0x15, 0x1022, 0x1022, 0x0A01, 0x9ABC},
        {"TopView:1.3,DesqView:2.26", Multitasker::DesqView, 0x15, 0x1022, 0x1022, 0x0A01, 0x9ABC},
        {"Vmix:2.5", Multitasker::Vmix, 0x15, 0x0000, 0x0205, 0x1234, 0x0798},
        {"WindowsEnhanced:3.10", Multitasker::WindowsEnhanced, 0x2F, 0x1600, 0x0A03, 0x1234,
         0x9ABC},
        {"WindowsEnhanced:4.0", Multitasker::WindowsEnhanced, 0x2F, 0x1600, 0x0004, 0x1234, 0x9ABC},
        {"WindowsStandard", Multitasker::WindowsStandard, 0x2F, 0x4680, 0x0000, 0x1234, 0x9ABC},
        {"DosTaskSwitcher", Multitasker::DosTaskSwitcher, 0x2F, 0x4B02, 0x0000, 0x0000, 0x9ABC},
    };
    for (const Answer& a : cases) {
        boot({std::string("--multitasker=") + a.option});
        Regs r = call(a.vector, a.ax);
        EXPECT_EQ(r.ax, a.outAx) << a.option;
        EXPECT_EQ(r.bx, a.outBx) << a.option;
        EXPECT_EQ(r.dx, a.outDx) << a.option;
        if (a.kind == Multitasker::DosTaskSwitcher) {
            EXPECT_FALSE(r.es == 0 && r.di == 0);
        }
        // The other interfaces stay silent.
        if (a.kind != Multitasker::WindowsEnhanced) {
            EXPECT_EQ(call(0x2F, 0x1600).al(), 0x00);
        }
        if (a.kind != Multitasker::TopView && a.kind != Multitasker::DesqView) {
            EXPECT_TRUE(call(0x15, 0x1022).carry());
        }
    }
}

TEST_F(ServicesTest, VectorsPointIntoTheRomAndCanBeReplaced) {
    pc::FarPtr dos = pc::getVector(0x21);
    EXPECT_EQ(dos.seg, 0xF000);
    EXPECT_NE(pc::getVector(0x10), dos);
    // Five bytes before the INT 21h entry can be read and are not a signature.
    pc::FarPtr before{dos.seg, uint16_t(dos.off - 5)};
    EXPECT_NE(std::string(reinterpret_cast<const char*>(pc::farPtr(before)), 5), "MDOS+");

    static int calls = 0;
    pc::FarPtr mine = pc::handlerEntry([] { ++calls; });
    pc::setVector(0x60, mine);
    Regs r;
    pc::int86(0x60, r);
    EXPECT_EQ(calls, 1);
    // INT 21h 35h and 25h reach the same table.
    r = Regs{};
    r.ax = 0x3560;
    pc::int86(0x21, r);
    EXPECT_EQ(pc::FarPtr(r.es, r.bx), mine);
    r = Regs{};
    r.ax = 0x2561;
    r.ds = mine.seg;
    r.dx = mine.off;
    pc::int86(0x21, r);
    pc::int86(0x61, r);
    EXPECT_EQ(calls, 2);
}

// ---- Console ----

std::string rowText(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c)
        s += char(pc::peekByte(pc::FarPtr{0xB800, uint16_t((row * 80 + c) * 2)}));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

uint8_t attrAt(int row, int col) {
    return pc::peekByte(pc::FarPtr{0xB800, uint16_t((row * 80 + col) * 2 + 1)});
}

void setCursor(int row, int col) {
    Regs r;
    r.ax = 0x0200;
    r.dx = uint16_t(row << 8 | col);
    pc::int86(0x10, r);
}

using ConsoleTest = CoreTest;

class BellCounter final : public pc::FrontEnd {
  public:
    void present() override {}
    void pollInput(std::vector<uint8_t>&) override {}
    void waitInput(int64_t) override {}
    void bell() override { ++bells; }
    int bells = 0;
};

TEST_F(ConsoleTest, StartTakesAttributeUnderCursorWithoutBlink) {
    setCursor(3, 5);
    pc::pokeByte(pc::FarPtr{0xB800, uint16_t((3 * 80 + 5) * 2 + 1)}, 0x9F);
    pc::con::start();
    EXPECT_EQ(pc::con::attribute(), 0x1F);

    // Started in a graphics mode, the console sets text mode first.
    Regs r;
    r.ax = 0x0013;
    pc::int86(0x10, r);
    pc::con::start();
    EXPECT_EQ(bda8(0x49), 0x03);
    EXPECT_EQ(pc::con::attribute(), 0x07);
}

TEST_F(ConsoleTest, WritesAtCursorScrollsAndRingsTheBell) {
    pc::con::start();
    pc::con::setAttribute(0x09);
    pc::con::write("A\a");
    pc::con::write("-1234");
    pc::con::write(" ");
    pc::con::writeUnsigned(4000000000u);
    pc::con::writeLine();
    EXPECT_EQ(rowText(0), "A-1234 4000000000");
    EXPECT_EQ(attrAt(0, 0), 0x09);
    EXPECT_EQ(m().core.console.bells, 1u);
    EXPECT_EQ(bda16(0x50), 0x0100);

    // The front end hears the bell, from the console and from the BIOS's teletype output.
    BellCounter counter;
    pc::setFrontEnd(&counter);
    pc::con::write("\a\a");
    Regs t;
    t.ax = 0x0E07;
    pc::int86(0x10, t);
    pc::setFrontEnd(nullptr);
    EXPECT_EQ(counter.bells, 3);
    EXPECT_EQ(rowText(1), "");

    setCursor(24, 78);
    pc::con::write("xyz");  // wraps past column 79 and scrolls
    EXPECT_EQ(rowText(23), std::string(78, ' ') + "xy");
    EXPECT_EQ(rowText(24), "z");
    EXPECT_EQ(attrAt(24, 5), 0x09);
    EXPECT_EQ(bda16(0x50), 0x1801);
    pc::con::writeLine("!");
    EXPECT_EQ(rowText(23), "z!");
    EXPECT_EQ(rowText(24), "");

    pc::con::setAttribute(0x1E);
    pc::con::clearScreen();
    EXPECT_EQ(pc::peekWord(pc::FarPtr{0xB800, 0}), 0x1E20);
    EXPECT_EQ(pc::peekWord(pc::FarPtr{0xB800, 3998}), 0x1E20);
    EXPECT_EQ(bda16(0x50), 0x0000);
}

TEST_F(ConsoleTest, ReadKeyGivesExtendedKeysAsZeroThenScanCode) {
    pc::con::start();
    for (uint8_t b : {0xE0, 0x48, 0xE0, 0xC8, 0x1E, 0x9E}) pc::detail::keyboardReceive(b);
    EXPECT_EQ(pc::con::readKey(), 0);
    EXPECT_TRUE(pc::con::keyPressed());
    EXPECT_EQ(pc::con::readKey(), 0x48);
    EXPECT_EQ(pc::con::readKey(), 'a');
    EXPECT_FALSE(pc::con::keyPressed());
}

TEST_F(ConsoleTest, CtrlBreakWritesCaretCAndExitsWith255) {
    pc::con::start();
    pc::con::write("> ");
    for (uint8_t b : {0x1E, 0x9E, 0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D})
        pc::detail::keyboardReceive(b);
    pc::delayMilliseconds(20);
    int code = -1;
    try {
        pc::con::readKey();
    } catch (const pc::testing::ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 255);
    EXPECT_EQ(rowText(0), "> ^C");
    EXPECT_EQ(bda16(0x50), 0x0100);
    EXPECT_TRUE(pc::detail::biosKeyBufferEmpty());
}

}  // namespace
