// The dot demo on a machine: its point-file reading, whole frames of tiny shapes worked out by
// hand, and the program from start to end text.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "archive_recipes.h"
#include "pc/host/screen.h"
#include "pc/host/testing.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pellux.h"
#include "temp_dir.h"
#include "test_machine.h"
#include "test_names.h"

namespace {

using testsupport::caseName;
using testsupport::exitCodeOf;
using testsupport::TempDir;
using testsupport::textRow;

uint8_t* frame() {
    return pc::farPtr(pc::GraphicsSegment, 0);
}

// ---- The point files ----

struct Point {
    int16_t x, y, z;
    friend bool operator==(const Point&, const Point&) = default;
};

struct ReadCase {
    const char* name;
    std::string points1;
    std::string points2;
    int exitCode;  // -1: read without error
    std::vector<Point> shape1;
    std::vector<Point> shape2;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

const ReadCase readCases[] = {
    {"one point a line",
     "2 points\r\n1 2 3\r\n-4 5 -6\r\n",
     "2\r\n7 8 9\r\n10 11 12\r\n",
     -1,
     {{1, 2, 3}, {-4, 5, -6}},
     {{7, 8, 9}, {10, 11, 12}}},
    {"all on one line",
     "2\r\n1 2 3 -4 5 -6\r\n",
     "2\r\n7 8 9\r\n10 11 12\r\n",
     -1,
     {{1, 2, 3}, {-4, 5, -6}},
     {{7, 8, 9}, {10, 11, 12}}},
    {"layout does not matter in the first file",
     "2\r\n1\r\n2\t3 -4\r\n\r\n5\r\n-6",
     "0\r\n",
     -1,
     {{1, 2, 3}, {-4, 5, -6}},
     {}},
    {"remark in the second file",
     "1\r\n1 2 3\r\n",
     "2 the count\r\n7 8 9 first point\r\n10 11 12\r\n",
     -1,
     {{1, 2, 3}},
     {{7, 8, 9}, {10, 11, 12}}},
    {"remark in the first file", "2\r\n1 2 3 first point\r\n4 5 6\r\n", "0\r\n", 106, {}, {}},
    {"missing numbers read as 0",
     "3\r\n1 2 3\r\n4\r\n",
     "2\r\n7 8\r\n",
     -1,
     {{1, 2, 3}, {4, 0, 0}, {0, 0, 0}},
     {{7, 8, 0}, {0, 0, 0}}},
    {"Ctrl-Z ends a file",
     "2\r\n1 2 3\r\n\x1A 4 5 6\r\n",
     "1\r\n7 8 9\r\n",
     -1,
     {{1, 2, 3}, {0, 0, 0}},
     {{7, 8, 9}}},
    {"second file shorter",
     "2\r\n1 2 3\r\n4 5 6\r\n",
     "1\r\n7 8 9\r\n",
     -1,
     {{1, 2, 3}, {4, 5, 6}},
     {{7, 8, 9}, {0, 0, 0}}},
    {"signs and the 16-bit range",
     "2\r\n+5 -32768 32767\r\n0 0 0\r\n",
     "0\r\n",
     -1,
     {{5, -32768, 32767}, {0, 0, 0}},
     {}},
    {"number beyond 16 bits", "1\r\n1 2 32768\r\n", "0\r\n", 106, {}, {}},
    {"count above 1000", "1001\r\n", "0\r\n", 106, {}, {}},
    {"negative count", "-1\r\n", "0\r\n", 106, {}, {}},
    {"bad count in the second file", "0\r\n", "x\r\n", 106, {}, {}},
    {"first file missing", "", "0\r\n", 2, {}, {}},
    {"second file missing", "0\r\n", "", 2, {}, {}},
};

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsBothShapes) {
    const ReadCase& c = GetParam();
    TempDir folder;
    // Names as a Linux user might spell them: DOS matches them without regard to case.
    if (!c.points1.empty()) folder.write("points1.dat", c.points1);
    if (!c.points2.empty()) folder.write("POINTS2.DAT", c.points2);
    pc::testing::boot({}, folder.path().string());
    int code = exitCodeOf([] {
        startDemo();
        loadShapes();
    });
    ASSERT_EQ(code, c.exitCode);
    if (code != -1) {
        EXPECT_EQ(pc::screen::mode(), 0x03) << "still in text mode";
        EXPECT_EQ(textRow(0).rfind("Runtime error " + std::to_string(code), 0), 0u) << textRow(0);
        return;
    }
    ASSERT_EQ(pointCount1, c.shape1.size());
    for (size_t i = 0; i < c.shape1.size(); ++i)
        EXPECT_EQ((Point{shape1[i].x, shape1[i].y, shape1[i].z}), c.shape1[i]) << "point " << i;
    for (size_t i = 0; i < c.shape2.size(); ++i)
        EXPECT_EQ((Point{shape2[i].x, shape2[i].y, shape2[i].z}), c.shape2[i]) << "point " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTest, ::testing::ValuesIn(readCases),
                         [](const auto& p) { return caseName(p.param.name); });

TEST(ReadTest, ReadsThePointFilesOfAnArchiveGivenAsItsDrive) {
    TempDir folder;
    folder.write("shapes.7z", testsupport::makeArchive(testsupport::ArchiveFormat::SevenZip,
                                                       {{"points1.dat", "1\r\n1 2 3\r\n"},
                                                        {"POINTS2.DAT", "1\r\n-4 5 -6\r\n"}}));
    pc::testing::boot({(folder / "shapes.7z").string()});
    EXPECT_EQ(exitCodeOf([] {
                  startDemo();
                  loadShapes();
              }),
              -1);
    ASSERT_EQ(pointCount1, 1u);
    EXPECT_EQ((Point{shape1[0].x, shape1[0].y, shape1[0].z}), (Point{1, 2, 3}));
    EXPECT_EQ((Point{shape2[0].x, shape2[0].y, shape2[0].z}), (Point{-4, 5, -6}));
}

TEST(ReadTest, TooLittleMemoryForThePointBuffersIsHeapOverflow) {
    pc::testing::boot({"--free-memory=20000"});
    EXPECT_EQ(exitCodeOf([] { startDemo(); }), 203);
}

TEST(ReadTest, ShippedFilesHoldTwoMatchingShapesWithinRange) {
    pc::testing::boot({}, PACK_DIR);
    ASSERT_EQ(exitCodeOf([] {
                  startDemo();
                  loadShapes();
              }),
              -1);
    EXPECT_EQ(pointCount1, pointCount2);
    EXPECT_GE(pointCount1, 300);
    EXPECT_LE(pointCount1, 1000);
    for (const PointRecord* shape : {shape1, shape2})
        for (int i = 0; i < pointCount1; ++i) {
            int32_t x = shape[i].x, y = shape[i].y, z = shape[i].z;
            EXPECT_LT(x * x + y * y + z * z, 128 * 128) << "point " << i;
        }
}

// ---- Whole frames ----

// Angles that the frame's steps turn to 0, so that every rotation stage is skipped and the
// positions follow from the projection alone.
void anglesToZero() {
    angleX = 255;
    angleY = 1;
    angleZ = 255;
}

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::testing::boot();
        startDemo();
        setVideoMode(0x13);
    }
    void setShape(const std::vector<Point>& points) {
        pointCount1 = uint16_t(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            shape1[i] = PointRecord{points[i].x, points[i].y, points[i].z, 0, 0};
            shape2[i] = shape1[i];
        }
    }
    // Every pixel of the window that is not 0, as (offset, colour), in the order of offsets.
    static std::vector<std::pair<int, int>> litPixels() {
        std::vector<std::pair<int, int>> lit;
        for (int i = 0; i < 65536; ++i)
            if (frame()[i] != 0) lit.emplace_back(i, frame()[i]);
        return lit;
    }
    static int at(int x, int y) { return y * 320 + x; }
};

TEST_F(FrameTest, TinyShapeDrawnAndErasedAsWorkedOutByHand) {
    // Frame 768: j = 0, so swingX = 255 * 80 / 256 = 79 and depthShift = 0; m = 168 of cycle 1:
    // shape 1 is held.
    setShape({{0, 0, 0}, {100, -50, 56}, {-80, 40, -100}, {-119, 0, -129}, {0, -100, 0}});
    frameCount = 767;
    anglesToZero();
    shape1[0].sx = 10;  // where point 1 stood in the frame before
    shape1[0].sy = 10;
    frame()[at(10, 10)] = 20;
    drawFrame();
    // Point 1: d = 256, (239, 100), colour 23.
    // Point 2: d = 312, 25600 / 312 = 82: column 321, not drawn; -12800 / 312 = -41: row 59.
    // Point 3: d = 156, -20480 / 156 = -131: column 108; 10240 / 156 = 65: row 165; colour
    //          23 - (-100 / 25) = 27.
    // Point 4: d = 127, -30464 / 127 = -239: column 0, never drawn.
    // Point 5: d = 256, -25600 / 256 = -100: row 0, never drawn.
    EXPECT_EQ(litPixels(),
              (std::vector<std::pair<int, int>>{{at(239, 100), 23}, {at(108, 165), 27}}));
    EXPECT_EQ(shape1[1].sx, 321);
    EXPECT_EQ(shape1[1].sy, 59);
    EXPECT_EQ(shape1[3].sx, 0);
    EXPECT_EQ(shape1[3].sy, 100);
    EXPECT_EQ(shape1[4].sx, 239);
    EXPECT_EQ(shape1[4].sy, 0);

    // Pixels where the undrawn points were stored: the next frame erases them. Column 321 of
    // row 59 is column 1 of row 60.
    frame()[at(1, 60)] = 99;
    frame()[at(0, 100)] = 99;
    frame()[at(239, 0)] = 99;
    anglesToZero();
    drawFrame();
    // Frame 769: j = 1, swingX = 255 * 80 / 256 = 79, depthShift = 6 * 90 / 256 = 2.
    // Point 1: d = 258, (239, 100), colour 23 - 2 / 25 = 23.
    // Point 2: d = 314, column 160 + 79 + 81 = 320: not drawn.
    // Point 3: d = 158, -20480 / 158 = -129: column 110; 10240 / 158 = 64: row 164; colour
    //          23 - (-98 / 25) = 26.
    // Point 4: d = 129, -30464 / 129 = -236: column 3, row 100; colour 23 - (-127 / 25) = 28.
    // Point 5: d = 258, -25600 / 258 = -99: row 1, colour 23.
    EXPECT_EQ(litPixels(),
              (std::vector<std::pair<int, int>>{
                  {at(239, 1), 23}, {at(3, 100), 28}, {at(239, 100), 23}, {at(110, 164), 26}}));
}

TEST_F(FrameTest, PointAtTheOriginFollowsTheSwing) {
    setShape({{0, 0, 0}});
    // Frame 700: j = 188, swingX = -20 * 80 / 256 = -6 (toward zero), depthShift =
    // -255 * 90 / 256 = -89; colour 23 - (-89 / 25) = 26.
    frameCount = 699;
    anglesToZero();
    drawFrame();
    EXPECT_EQ(swingX, -6);
    EXPECT_EQ(depthShift, -89);
    EXPECT_EQ(litPixels(), (std::vector<std::pair<int, int>>{{at(154, 100), 26}}));
}

TEST_F(FrameTest, ErasingAtANegativeStoredPositionWrapsInTheWindow) {
    setShape({{0, 0, 0}});
    shape1[0].sx = -1;  // (0 * 320 - 1) mod 65536: the last byte of the window
    shape1[0].sy = 0;
    frame()[65535] = 7;
    frameCount = 767;
    anglesToZero();
    drawFrame();
    EXPECT_EQ(frame()[65535], 0);
}

TEST_F(FrameTest, MorphRunsToNinetyNineAndHoldsItsLastStepOneFrame) {
    // Cycle 1 morphs from shape 2 back to shape 1: x from 0 to 100.
    setShape({{100, 0, 0}});
    shape2[0] = PointRecord{0, 0, 0, 0, 0};
    frameCount = 600;  // the next frame is 601, m = 1, where the morph is prepared
    for (int f = 601; f <= 698; ++f) drawFrame();
    auto columnOf = [](int f) {
        frameCount = f - 1;
        anglesToZero();
        drawFrame();
        return shape1[0].sx;
    };
    // d = 256 - 89 = 167 in all three frames.
    // Frame 699: t = 99, x = 99, 25344 / 167 = 151; swingX = -26 * 80 / 256 = -8: column 303.
    EXPECT_EQ(columnOf(699), 303);
    EXPECT_EQ(morphShape[0].x, 99);
    // Frame 700: the same in-between shape; swingX = -6: column 305.
    EXPECT_EQ(columnOf(700), 305);
    EXPECT_EQ(morphShape[0].x, 99);
    // Frame 701: the target itself, x = 100, 25600 / 167 = 153; swingX = -14 * 80 / 256 = -4.
    EXPECT_EQ(columnOf(701), 309);
    EXPECT_EQ(heldShape, 1);
}

TEST_F(FrameTest, FirstCycleMorphsFromTheFirstFileToTheSecond) {
    setShape({{0, 0, 0}});
    shape2[0] = PointRecord{50, -100, 20, 0, 0};
    drawFrame();                     // frame 1: t = 1
    EXPECT_EQ(morphShape[0].x, 0);   // 50 / 100 = 0
    EXPECT_EQ(morphShape[0].y, -1);  // -100 / 100
    for (int f = 2; f <= 50; ++f) drawFrame();
    EXPECT_EQ(morphShape[0].x, 25);
    EXPECT_EQ(morphShape[0].y, -50);
    EXPECT_EQ(morphShape[0].z, 10);
    EXPECT_EQ(heldShape, 2);
}

// ---- The whole program ----

TEST(ProgramTest, EndsWithItsTextAndLeavesTheKeyInTheBuffer) {
    TempDir folder;
    folder.write("POINTS1.DAT", "2\r\n10 0 0\r\n0 10 0\r\n");
    folder.write("points2.dat", "2\r\n0 0 10\r\n-10 0 0\r\n");
    pc::testing::boot({"--keys=wait 20; key a"}, folder.path().string());
    int code = exitCodeOf([] { EXPECT_EQ(pelluxMain(1, nullptr), 0); });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(pc::screen::mode(), 0x03);
    const char* expected[] = {
        "Pellux",
        CreditLine,
        "",
        "This is really flexible.. it reads the point data in from",
        "POINTS?.DAT, which is a text file.. number of points on first line",
        "and all the vectors on the rest of the lines..",
        "then it just rotates and transforms them to 2d.. pretty basic.",
        "If you feel like changing the shapes, feel free to do so..",
        "have fun!",
    };
    for (int row = 0; row < 9; ++row) EXPECT_EQ(textRow(row), expected[row]) << "row " << row;
    EXPECT_EQ(textRow(9), "");
    EXPECT_GE(frameCount, 15);
    // The key that ended the loop is still in the BIOS buffer: head and tail differ.
    EXPECT_NE(pc::peekWord({0x40, 0x1A}), pc::peekWord({0x40, 0x1C}));
}

TEST(ProgramTest, NoPointsShowABlackScreenUntilAKey) {
    TempDir folder;
    folder.write("POINTS1.DAT", "0\r\n");
    folder.write("points2.dat", "0\r\n");
    pc::testing::boot({"--keys=wait 10; key Space"}, folder.path().string());
    startDemo();
    loadShapes();
    setVideoMode(0x13);
    int frames = 0;
    int code = exitCodeOf([&] {
        for (; frames < 1000; ++frames) {
            waitRetrace();
            drawFrame();
            pc::Regs r;
            r.ax = 0x0100;
            pc::int86(0x16, r);
            if (!r.zero()) break;
        }
    });
    EXPECT_EQ(code, -1);
    EXPECT_GE(frames, 9);
    EXPECT_LT(frames, 1000);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(frame()[i], 0) << "pixel " << i;
}

}  // namespace
