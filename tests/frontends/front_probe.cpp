// A small program of the suite for the front-end tests, started in a window or a terminal.
//   echo [PIDFILE]  a title, then the BIOS word of every key read (INT 16h 10h) on the second
//                   row; Esc ends it with closing words and exit status 3
//   graphics        mode 13h in four coloured quarters until a key; exit status 4
//   fifty, rows     80x50 (80x25) text with every row numbered and a bar that Down and End move;
//                   another key ends it with exit status 5 (7)
//   view NAME       opens the file NAME through DOS and keeps it open until a key; exit
//                   status 8
//   frames          a keyboard handler of its own, as the viewer's text view has: counts the
//                   frames in which Down is seen down (held, or tapped since the last look) on
//                   the second row; Esc ends it with exit status 6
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

// 25 or 50 numbered rows and a bar that Down moves one row on and End to the last row; any
// other key ends.
int rows(int count) {
    setMode(0x0003);
    if (count == 50) setMode(0x1112, 0x0000);
    uint8_t* text = pc::farPtr(pc::TextSegment, 0);
    for (int row = 0; row < count; ++row) {
        char label[16];
        int n = std::snprintf(label, sizeof label, "row %02d", row);
        for (int i = 0; i < n; ++i) {
            text[row * 160 + 2 * i] = uint8_t(label[i]);
            text[row * 160 + 2 * i + 1] = 0x0F;
        }
    }
    for (int bar = 0;;) {
        text[bar * 160 + 20] = '<';
        uint16_t key = readKeyWord();
        int next = (key >> 8) == 0x50 ? bar + 1 : (key >> 8) == 0x4F ? count - 1 : -1;
        if (next < 0 || next >= count) break;
        text[bar * 160 + 20] = ' ';
        bar = next;
    }
    return count == 50 ? 5 : 7;
}

volatile uint8_t downHeld = 0, downTapped = 0, escSeen = 0;

void frameKeyHandler() {
    static bool extended = false;
    uint8_t code = pc::inPort(0x60);
    if (code == 0xE0) {
        extended = true;
    } else {
        if (extended && (code & 0x7F) == 0x50) {
            downHeld = (code & 0x80) == 0;
            if (downHeld) downTapped = 1;
        }
        if (code == 0x01) escSeen = 1;
        extended = false;
    }
    pc::outPort(0x20, 0x20);
}

void putRow(int row, const char* text) {
    uint8_t* cells = pc::farPtr(pc::TextSegment, uint16_t(row * 160));
    for (int i = 0; i < 80; ++i) {
        cells[2 * i] = *text != 0 ? uint8_t(*text++) : uint8_t(' ');
        cells[2 * i + 1] = 0x07;
    }
}

int frames() {
    setMode(0x0003);
    putRow(0, "FRAMES PROBE");
    pc::FarPtr old = pc::getVector(9);
    pc::setVector(9, pc::handlerEntry(frameKeyHandler));
    unsigned seen = 0;
    while (!escSeen) {
        while ((pc::inPort(0x3DA) & 0x08) == 0) {
        }
        while ((pc::inPort(0x3DA) & 0x08) != 0) {
        }
        pc::disableInterrupts();
        if (downHeld || downTapped) ++seen;
        downTapped = 0;
        pc::enableInterrupts();
        char line[32];
        std::snprintf(line, sizeof line, "down frames: %u", seen);
        putRow(1, line);
    }
    pc::setVector(9, old);
    return 6;
}

int view(const char* name) {
    pc::con::start();
    pc::con::write("VIEW PROBE");
    pc::FileStream file;
    if (!file.open(name, "rb")) return 1;
    readKeyWord();
    return 8;
}

int probeMain(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "echo";
    if (std::strcmp(mode, "graphics") == 0) return graphics();
    if (std::strcmp(mode, "fifty") == 0) return rows(50);
    if (std::strcmp(mode, "rows") == 0) return rows(25);
    if (std::strcmp(mode, "frames") == 0) return frames();
    if (std::strcmp(mode, "view") == 0 && argc > 2) return view(argv[2]);
    return echo(argc > 2 ? argv[2] : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const pc::ProgramInfo info{
        "frontprobe", "FRONTPRB.EXE",
        "usage: frontprobe [echo [PIDFILE] | graphics | fifty | rows | frames]\n"};
    return pc::run(argc, argv, info, probeMain);
}
