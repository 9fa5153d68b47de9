// The multitasker detection at register level: a stand-in environment answers the requests
// and records them, for the answers the machine's --multitasker option does not give.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "message.h"
#include "multitasker.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "prelude.h"

namespace {

// What the stand-in answers; every field left alone answers as plain DOS 5 on an AT.
struct Answers {
    std::optional<uint16_t> desqViewAx;  // INT 21h 2B01h: AL 00h or FFh, and BX
    uint16_t desqViewBx = 0;
    std::optional<uint16_t> topViewBx;  // INT 15h 1022h
    uint16_t dosVersionAx = 0x0005;     // INT 21h 3000h: AL major, AH minor
    uint16_t windowsAx = 0x0000;        // INT 2Fh 1600h
    uint8_t doubleDosAl = 0x00;         // INT 21h F400h
    bool standardMode = false;          // INT 2Fh 4680h gives AX = 0000h
    std::optional<pc::Regs> switcher;   // INT 2Fh 4B02h: AX, ES, DI as given
};

struct Request {
    uint8_t vector;
    pc::Regs regs;
};

Answers answers;
std::vector<Request> requests;

void standIn(uint8_t vector, pc::Regs& r) {
    requests.push_back({vector, r});
    if (vector == 0x21 && r.ax == 0x2B01) {
        if (answers.desqViewAx) {
            r.ax = *answers.desqViewAx;
            r.bx = answers.desqViewBx;
        } else {
            r.setAl(0xFF);
        }
    } else if (vector == 0x21 && r.ax == 0x3000) {
        r.ax = answers.dosVersionAx;
    } else if (vector == 0x21 && r.ax == 0xF400) {
        r.setAl(answers.doubleDosAl);
    } else if (vector == 0x15 && r.ax == 0x1022 && answers.topViewBx) {
        r.bx = *answers.topViewBx;
    } else if (vector == 0x2F && r.ax == 0x1600) {
        r.ax = answers.windowsAx;
    } else if (vector == 0x2F && r.ax == 0x4680 && answers.standardMode) {
        r.ax = 0;
    } else if (vector == 0x2F && r.ax == 0x4B02 && answers.switcher) {
        r.ax = answers.switcher->ax;
        r.es = answers.switcher->es;
        r.di = answers.switcher->di;
    } else if (vector == 0x21 && r.ax == 0x3521) {
        pc::int86(vector, r);  // the machine's own INT 21h vector
    }
}

class DetectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::testing::boot();
        answers = Answers{};
        requests.clear();
        multitaskerInterrupt = standIn;
        setMessageStyle();
    }
    void TearDown() override { multitaskerInterrupt = pc::int86; }
    static std::string reportLine() {
        std::string text;
        for (int column = 2; column < 80; ++column) text += char(pc::screen::cell(0, column).ch);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
};

TEST_F(DetectionTest, AsksTenTimesThroughTheRegistersOfEachRequest) {
    detectMultitasker();
    EXPECT_EQ(multitaskerKind, MultitaskerKind::None);
    struct Expected {
        uint8_t vector;
        uint16_t ax, bx, cx, dx, es, di;
    };
    const Expected expected[] = {
        {0x21, 0x2B01, 0, 0x4445, 0x5351, 0, 0},  // DESQview: "DESQ"
        {0x15, 0x1022, 0, 0, 0, 0, 0},            // TopView, BX = 0
        {0x21, 0x3000, 0, 0, 0, 0, 0},            // OS/2: the DOS version
        {0x2F, 0x1600, 0, 0, 0, 0, 0},            // Windows enhanced mode
        {0x21, 0xF400, 0, 0, 0, 0, 0},            // DoubleDOS
        {0x2F, 0x4680, 0, 0, 0, 0, 0},            // Windows standard mode
        {0x2F, 0x4B02, 0, 0, 0, 0, 0},            // task switcher, BX and ES:DI = 0
        {0x21, 0x3521, 0, 0, 0, 0, 0},            // MultiDos Plus: the INT 21h vector
        {0x15, 0x0000, 0, 0, 0, 0, 0},            // VMiX
        {0x21, 0x3000, 0, 0, 0, 0, 0},            // Windows NT: the DOS version
    };
    ASSERT_EQ(requests.size(), std::size(expected));
    for (size_t i = 0; i < requests.size(); ++i) {
        const pc::Regs& r = requests[i].regs;
        const Expected& e = expected[i];
        EXPECT_EQ(requests[i].vector, e.vector) << "request " << i + 1;
        EXPECT_EQ(r.ax, e.ax) << "request " << i + 1;
        EXPECT_EQ(r.bx, e.bx) << "request " << i + 1;
        EXPECT_EQ(r.cx, e.cx) << "request " << i + 1;
        EXPECT_EQ(r.dx, e.dx) << "request " << i + 1;
        EXPECT_EQ(r.es, e.es) << "request " << i + 1;
        EXPECT_EQ(r.di, e.di) << "request " << i + 1;
    }
}

TEST_F(DetectionTest, FirstAnswerEndsTheDetection) {
    answers.topViewBx = 0x0301;
    answers.standardMode = true;
    detectMultitasker();
    EXPECT_EQ(multitaskerKind, MultitaskerKind::TopView);
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(DetectionTest, TaskSwitcherNeedsAnEntryPoint) {
    struct Case {
        uint16_t ax, es, di;
        MultitaskerKind kind;
    };
    const Case cases[] = {
        {0x0000, 0x0000, 0x0000, MultitaskerKind::None},
        {0x0000, 0x1234, 0x0000, MultitaskerKind::DosTaskSwitcher},
        {0x0000, 0x0000, 0x0010, MultitaskerKind::DosTaskSwitcher},
        {0x0001, 0x1234, 0x0010, MultitaskerKind::None},
    };
    for (const Case& c : cases) {
        pc::Regs r;
        r.ax = c.ax;
        r.es = c.es;
        r.di = c.di;
        answers.switcher = r;
        detectMultitasker();
        EXPECT_EQ(multitaskerKind, c.kind) << std::hex << c.ax << " " << c.es << ":" << c.di;
    }
}

TEST_F(DetectionTest, WindowsEnhancedModeIsNoneOfFourAnswers) {
    struct Case {
        uint16_t ax;
        MultitaskerKind kind;
    };
    const Case cases[] = {{0x0000, MultitaskerKind::None},
                          {0x0001, MultitaskerKind::None},
                          {0x0080, MultitaskerKind::None},
                          {0x00FF, MultitaskerKind::None},
                          {0x0A03, MultitaskerKind::WindowsEnhanced},
                          {0x0002, MultitaskerKind::WindowsEnhanced}};
    for (const Case& c : cases) {
        answers.windowsAx = c.ax;
        detectMultitasker();
        EXPECT_EQ(multitaskerKind, c.kind) << std::hex << c.ax;
    }
}

TEST_F(DetectionTest, DesqViewNeedsAlOtherThanFFh) {
    answers.desqViewAx = 0x2BFF;
    answers.desqViewBx = 0x0300;
    detectMultitasker();
    EXPECT_EQ(multitaskerKind, MultitaskerKind::None);
}

TEST_F(DetectionTest, ReportAsksForTheVersionOnceForEachNumber) {
    answers.desqViewAx = 0x2B00;
    answers.desqViewBx = 0x021A;
    detectMultitasker();
    requests.clear();
    reportMultitasker();
    EXPECT_EQ(reportLine(), "DESQview v2.26 Detected");
    EXPECT_EQ(requests.size(), 2u) << "one call for the major, a further one for the minor";
}

TEST_F(DetectionTest, TopViewReportAsksFirstWhetherThereIsAVersion) {
    answers.topViewBx = 0x0301;
    detectMultitasker();
    requests.clear();
    reportMultitasker();
    EXPECT_EQ(reportLine(), "TopView v1.3 Detected");
    EXPECT_EQ(requests.size(), 3u);
}

}  // namespace
