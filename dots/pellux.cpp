#include "pellux.h"

#include <cstring>

#include "pc/console.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

PointRecord* shape1 = nullptr;
PointRecord* shape2 = nullptr;
PointRecord* morphShape = nullptr;
int32_t morphSteps[3][MaxPoints] = {};
uint16_t pointCount1 = 0;
uint16_t pointCount2 = 0;

int32_t frameCount = 0;
uint8_t angleX = 0, angleY = 0, angleZ = 0;
int16_t swingX = 0;
int16_t depthShift = 0;
uint8_t heldShape = 2;

const char* const CreditLine = "Code by Drevna of Corvane, 1994";

namespace {

constexpr int ErrorBadNumber = 106;
constexpr int ErrorHeapOverflow = 203;

// 16-bit arithmetic as the demo's processor does it: products keep their low 16 bits, sums
// and differences wrap.
int16_t wrap(int32_t v) {
    return int16_t(uint16_t(uint32_t(v)));
}
int16_t mul(int16_t a, int16_t b) {
    return wrap(int32_t(a) * b);
}

PointRecord* allocateShape() {
    auto* shape = static_cast<PointRecord*>(pc::con::heapAlloc(MaxPoints * sizeof(PointRecord)));
    if (shape == nullptr) pc::con::runtimeError(ErrorHeapOverflow);
    for (int i = 0; i < MaxPoints; ++i) shape[i] = PointRecord{};
    return shape;
}

int16_t readCoordinate(pc::con::TextFile& file) {
    int16_t v = file.readInt16();
    if (file.error() != 0) pc::con::runtimeError(ErrorBadNumber);
    return v;
}

// The count on the first line; anything after it on that line is ignored.
uint16_t readCount(pc::con::TextFile& file) {
    int32_t n = file.readInt();
    if (file.error() != 0 || n < 0 || n > MaxPoints) pc::con::runtimeError(ErrorBadNumber);
    file.readLn();
    return uint16_t(n);
}

// "POINTS1.DAT" is one stream of numbers; in "points2.dat" each point ends its line, so a
// remark may follow its third number.
void readShape(const char* name, PointRecord* shape, uint16_t& count, bool pointPerLine) {
    pc::con::TextFile file;
    if (int error = file.open(name); error != 0) pc::con::runtimeError(error);
    count = readCount(file);
    for (int i = 0; i < count; ++i) {
        shape[i].x = readCoordinate(file);
        shape[i].y = readCoordinate(file);
        shape[i].z = readCoordinate(file);
        if (pointPerLine) file.readLn();
    }
    file.close();
}

bool keyWaiting() {
    pc::Regs r;
    r.ax = 0x0100;
    pc::int86(0x16, r);
    return !r.zero();
}

}  // namespace

void startDemo() {
    frameCount = 0;
    angleX = angleY = angleZ = 0;
    swingX = depthShift = 0;
    heldShape = 2;
    pointCount1 = pointCount2 = 0;
    std::memset(morphSteps, 0, sizeof morphSteps);
    morphShape = allocateShape();
    shape1 = allocateShape();
    shape2 = allocateShape();
}

void loadShapes() {
    readShape("POINTS1.DAT", shape1, pointCount1, false);
    readShape("points2.dat", shape2, pointCount2, true);
}

void prepareMorph(const PointRecord* source, const PointRecord* target) {
    for (int i = 0; i < pointCount1; ++i) {
        morphSteps[0][i] = wrap(target[i].x - source[i].x);
        morphSteps[1][i] = wrap(target[i].y - source[i].y);
        morphSteps[2][i] = wrap(target[i].z - source[i].z);
    }
}

void morphShapes(uint16_t count, const PointRecord* source, uint8_t t, PointRecord* output) {
    for (int i = 0; i < count; ++i) {
        output[i].x = wrap(source[i].x + (int32_t(t) * morphSteps[0][i]) / 100);
        output[i].y = wrap(source[i].y + (int32_t(t) * morphSteps[1][i]) / 100);
        output[i].z = wrap(source[i].z + (int32_t(t) * morphSteps[2][i]) / 100);
    }
}

void rotatePoint(int16_t& x, int16_t& y, int16_t& z, uint8_t aboutX, uint8_t aboutY,
                 uint8_t aboutZ) {
    // ">> 8" of a signed value is an arithmetic shift.
    if (aboutZ != 0) {
        int16_t c = CosTable[aboutZ], s = SinTable[aboutZ];
        int16_t nx = int16_t(wrap(mul(x, c) + mul(y, s)) >> 8);
        int16_t ny = int16_t(wrap(mul(y, c) - mul(x, s)) >> 8);
        x = nx;
        y = ny;
    }
    if (aboutY != 0) {
        int16_t c = CosTable[aboutY], s = SinTable[aboutY];
        int16_t nx = int16_t(wrap(mul(x, c) - mul(z, s)) >> 8);
        int16_t nz = int16_t(wrap(mul(z, c) + mul(x, s)) >> 8);
        x = nx;
        z = nz;
    }
    if (aboutX != 0) {
        int16_t c = CosTable[aboutX], s = SinTable[aboutX];
        int16_t ny = int16_t(wrap(mul(y, c) + mul(z, s)) >> 8);
        int16_t nz = int16_t(wrap(mul(z, c) - mul(y, s)) >> 8);
        y = ny;
        z = nz;
    }
}

bool projectPoint(int16_t x, int16_t y, int16_t z, int16_t& sx, int16_t& sy) {
    int16_t d = wrap(depthShift + z + 256);
    if (d <= 0) return false;
    sx = wrap(swingX + 160 + mul(x, 256) / d);
    sy = wrap(100 + mul(y, 256) / d);
    return true;
}

void putPixel(int16_t x, int16_t y, uint8_t colour) {
    uint16_t offset = uint16_t(uint16_t(y) * 320u + uint16_t(x));
    pc::farPtr(pc::GraphicsSegment, 0)[offset] = colour;
}

void waitRetrace() {
    while ((pc::inPort(0x3DA) & 0x08) == 0) {
    }
    while ((pc::inPort(0x3DA) & 0x08) != 0) {
    }
}

void setVideoMode(uint8_t mode) {
    pc::Regs r;
    r.ax = mode;
    pc::int86(0x10, r);
}

void drawFrame() {
    frameCount = int32_t(uint32_t(frameCount) + 1);
    const int32_t m = frameCount % 600;
    const int32_t cycle = frameCount / 600;
    heldShape = cycle % 2 != 0 ? 1 : 2;
    angleX = uint8_t(angleX + 1);
    angleY = uint8_t(angleY - 1);
    angleZ = uint8_t(angleZ + 1);
    const uint8_t j = uint8_t(frameCount & 0xFF);
    swingX = int16_t(mul(CosTable[j], 80) / 256);
    depthShift = int16_t(mul(SinTable[j], 90) / 256);

    const PointRecord* source = cycle % 2 == 0 ? shape1 : shape2;
    const PointRecord* target = cycle % 2 == 0 ? shape2 : shape1;
    if (m < 100) {
        if (m == 1) prepareMorph(source, target);
        morphShapes(pointCount1, source, uint8_t(m), morphShape);
    }
    const PointRecord* shown = m <= 100 ? morphShape : heldShape == 1 ? shape1 : shape2;

    for (int i = 0; i < pointCount1; ++i) {
        int16_t x = shown[i].x, y = shown[i].y, z = shown[i].z;
        rotatePoint(x, y, z, angleX, angleY, angleZ);
        putPixel(shape1[i].sx, shape1[i].sy, 0);
        int16_t sx, sy;
        if (!projectPoint(x, y, z, sx, sy)) continue;
        shape1[i].sx = sx;
        shape1[i].sy = sy;
        // Column 0 and row 0 are never drawn; a negative position counts as too large.
        if (uint16_t(sx) > 0 && uint16_t(sx) < 320 && uint16_t(sy) > 0 && uint16_t(sy) < 200)
            putPixel(sx, sy, uint8_t(23 - wrap(z + depthShift) / 25));
    }
}

void showEndText() {
    setVideoMode(0x03);
    static const char* const lines[] = {
        "Pellux",
        CreditLine,
        "",
        "This is really flexible.. it reads the point data in from ",
        "POINTS?.DAT, which is a text file.. number of points on first line",
        "and all the vectors on the rest of the lines.. ",
        "then it just rotates and transforms them to 2d.. pretty basic.",
        "If you feel like changing the shapes, feel free to do so..",
        "have fun!",
    };
    for (const char* line : lines) pc::con::writeLine(line);
}

int pelluxMain(int, char**) {
    pc::con::start();
    startDemo();
    loadShapes();
    setVideoMode(0x13);
    do {
        waitRetrace();
        drawFrame();
    } while (!keyWaiting());
    showEndText();
    return 0;
}
