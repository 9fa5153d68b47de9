// pellux, the dot-cloud demo: two shapes of 3D points read from text files, turned, swung and
// morphed into each other in mode 13h. All of its arithmetic is 16-bit (the morph 32-bit)
// integer arithmetic with explicit wrap-around, as on the 16-bit machine it was made for.
#pragma once

#include <cstdint>

constexpr int MaxPoints = 1000;

struct PointRecord {
    int16_t x = 0, y = 0, z = 0;  // as read
    int16_t sx = 0, sy = 0;       // last projected position; kept in shape1 for every shape
};

extern PointRecord* shape1;               // "POINTS1.DAT"
extern PointRecord* shape2;               // "points2.dat"
extern PointRecord* morphShape;           // the in-between shape while a morph runs
extern int32_t morphSteps[3][MaxPoints];  // target minus source of x, y and z
extern uint16_t pointCount1;
extern uint16_t pointCount2;

extern const int16_t SinTable[256];
extern const int16_t CosTable[256];

extern int32_t frameCount;
extern uint8_t angleX, angleY, angleZ;
extern int16_t swingX;      // -79..79, the horizontal shift of the centre
extern int16_t depthShift;  // -89..89, added to every depth
extern uint8_t heldShape;   // 1 or 2: the shape shown between morphs

// Allocates the three point buffers (run-time error 203 when the heap is too small) and resets
// the frame state.
void startDemo();
// Reads both point files; a missing file ends the program with run-time error 2, a bad number
// or a count outside 0..1000 with 106.
void loadShapes();
void prepareMorph(const PointRecord* source, const PointRecord* target);
void morphShapes(uint16_t count, const PointRecord* source, uint8_t t, PointRecord* output);
void rotatePoint(int16_t& x, int16_t& y, int16_t& z, uint8_t aboutX, uint8_t aboutY,
                 uint8_t aboutZ);
// The screen position of a rotated point; false (nothing to draw) when its depth d is 0 or
// less, which only coordinates beyond the 127 range can give.
bool projectPoint(int16_t x, int16_t y, int16_t z, int16_t& sx, int16_t& sy);
// Writes the colour at offset (y * 320 + x) mod 65536 of the graphics window.
void putPixel(int16_t x, int16_t y, uint8_t colour);
void waitRetrace();
void setVideoMode(uint8_t mode);
// One frame after the retrace: the frame count, angles, swing, morph, then every point
// erased at its old position and drawn at its new one.
void drawFrame();
// Text mode 03h and the closing text.
void showEndText();

extern const char* const CreditLine;

int pelluxMain(int argc, char** argv);
