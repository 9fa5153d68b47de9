// A small program of the suite for the front-end tests, started in a window or a terminal.
//   echo [PIDFILE]  a title, then the BIOS word of every key read (INT 16h 10h) on the second
//                   row; Esc ends it with closing words and exit status 3
//   graphics        mode 13h in four coloured quarters until a key; exit status 4
//   fifty           80x50 text with every row numbered until a key; exit status 5
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "pc/pc.h"
#include "quarters.h"

namespace {

uint16_t readKeyWord() {
    for (;;) {
        pc::Regs r;
        r.ax = 0x1000;
        pc::int86(0x16, r);
        if (r.ax != 0) return r.ax;
        pc::con::keyPressed();  // a 0000h word is Ctrl-Break: this ends the program
    }
}

void setMode(uint16_t ax, uint16_t bx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    pc::int86(0x10, r);
}

int echo(const char* pidFile) {
    if (pidFile) std::ofstream(pidFile) << ::getpid() << "\n";
    pc::con::start();
    pc::con::setAttribute(0x07);
    pc::con::clearScreen();
    pc::con::setAttribute(0x1E);
    pc::con::write("FRONT END PROBE");
    pc::con::setAttribute(0x07);
    pc::con::writeLine();
    pc::con::write("keys:");
    for (;;) {
        uint16_t key = readKeyWord();
        char hex[8];
        std::snprintf(hex, sizeof hex, " %04X", key);
        pc::con::write(hex);
        if (key == 0x011B) break;
    }
    pc::con::writeLine();
    pc::con::writeLine("Goodbye from the probe.");
    return 3;
}

int graphics() {
    setMode(0x0013);
    drawQuarters();
    readKeyWord();
    setMode(0x0003);
    return 4;
}

int fifty() {
    setMode(0x0003);
    setMode(0x1112, 0x0000);
    uint8_t* text = pc::farPtr(pc::TextSegment, 0);
    for (int row = 0; row < 50; ++row) {
        char label[16];
        int n = std::snprintf(label, sizeof label, "row %02d", row);
        for (int i = 0; i < n; ++i) {
            text[row * 160 + 2 * i] = uint8_t(label[i]);
            text[row * 160 + 2 * i + 1] = 0x0F;
        }
    }
    readKeyWord();
    return 5;
}

int probeMain(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "echo";
    if (std::strcmp(mode, "graphics") == 0) return graphics();
    if (std::strcmp(mode, "fifty") == 0) return fifty();
    return echo(argc > 2 ? argv[2] : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const pc::ProgramInfo info{"frontprobe", "FRONTPRB.EXE",
                               "usage: frontprobe [echo [PIDFILE] | graphics | fifty]\n"};
    return pc::run(argc, argv, info, probeMain);
}
