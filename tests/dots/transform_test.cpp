// The dot demo's tables, rotation, projection and morph against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "pellux.h"
#include "test_names.h"

namespace {

using testsupport::caseName;

TEST(TablesTest, FollowTheRuleWithTheFourFixedCosineEntries) {
    for (int i = 0; i < 256; ++i) {
        long double angle = 2.0L * 3.14159265358979323846264338327950288L * i / 255.0L;
        int16_t s = int16_t(std::trunc(256.0L * std::sin(angle)));
        int16_t c = int16_t(std::trunc(256.0L * std::cos(angle)));
        if (i == 0 || i == 255)
            c = 255;
        else if (i == 85)
            c = -128;
        else if (i == 170)
            c = -127;
        if (i == 255) s = 0;  // -6e-14 truncates to 0 however it is evaluated
        EXPECT_EQ(SinTable[i], s) << "sin " << i;
        EXPECT_EQ(CosTable[i], c) << "cos " << i;
    }
}

TEST(TablesTest, MatchTheListedRows) {
    struct Row {
        int i;
        int16_t sin, cos;
    };
    const Row rows[] = {{0, 0, 255},     {1, 6, 255},       {2, 12, 255},    {32, 181, 180},
                        {63, 255, 4},    {64, 255, -1},     {85, 221, -128}, {127, 3, -255},
                        {128, -3, -255}, {170, -221, -127}, {191, -255, -1}, {192, -255, 4},
                        {254, -6, 255},  {255, 0, 255}};
    for (const Row& row : rows) {
        EXPECT_EQ(SinTable[row.i], row.sin) << row.i;
        EXPECT_EQ(CosTable[row.i], row.cos) << row.i;
    }
}

struct RotateCase {
    const char* name;
    int16_t x, y, z;
    uint8_t aboutX, aboutY, aboutZ;
    int16_t rx, ry, rz;
};

void PrintTo(const RotateCase& c, std::ostream* os) {
    *os << c.name;
}

// Worked out by hand from the tables: C[1] = 255, S[1] = 6, C[32] = 180, S[32] = 181,
// C[64] = -1, S[64] = 255, C[255] = 255, S[255] = 0.
const RotateCase rotateCases[] = {
    // Skipped stages: no 255/256 shrink.
    {"no angles", 100, -50, 30, 0, 0, 0, 100, -50, 30},
    // (100 * -1) >> 8 = -1 and (-100 * 255) >> 8 = -100: the shift rounds down.
    {"about Z by 64", 100, 0, 0, 0, 0, 64, -1, -100, 0},
    // x = (1800 - 3620) >> 8 = -8, z = (3600 + 1810) >> 8 = 21.
    {"about Y by 32", 10, 7, 20, 0, 32, 0, -8, 7, 21},
    // y = (25500 - 600) >> 8 = 97, z = (-25500 - 600) >> 8 = -102.
    {"about X by 1", 3, 100, -100, 1, 0, 0, 3, 97, -102},
    // The first frame's angles: Z gives (99, -3, 0), Y (98, -3, 0), X (98, -3, 0).
    {"all three stages in order", 100, 0, 0, 1, 255, 1, 98, -3, 0},
    // 200 * 255 = 51000 keeps its low 16 bits: -14536 >> 8 = -57; -1200 >> 8 = -5.
    {"product wraps at 16 bits", 200, 0, 9, 0, 0, 1, -57, -5, 9},
    // 22860 + 22987 = 45847 wraps to -19689: >> 8 = -77; (22860 - 22987) >> 8 = -1.
    {"sum wraps at 16 bits", 127, 127, 0, 0, 0, 32, -77, -1, 0},
};

class RotateTest : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotateTest, GivesTheHandWorkedPoint) {
    const RotateCase& c = GetParam();
    int16_t x = c.x, y = c.y, z = c.z;
    rotatePoint(x, y, z, c.aboutX, c.aboutY, c.aboutZ);
    EXPECT_EQ(x, c.rx);
    EXPECT_EQ(y, c.ry);
    EXPECT_EQ(z, c.rz);
}

INSTANTIATE_TEST_SUITE_P(Points, RotateTest, ::testing::ValuesIn(rotateCases),
                         [](const auto& p) { return caseName(p.param.name); });

struct ProjectCase {
    const char* name;
    int16_t swing, depth;
    int16_t x, y, z;
    bool drawn;
    int16_t sx, sy;
};

void PrintTo(const ProjectCase& c, std::ostream* os) {
    *os << c.name;
}

const ProjectCase projectCases[] = {
    {"origin at rest", 0, 0, 0, 0, 0, true, 160, 100},
    {"origin swung and pushed back", -79, 89, 0, 0, 0, true, 81, 100},
    {"point at depth 256", 0, 0, 100, -50, 0, true, 260, 50},
    // d = 67: 32512 / 67 = 485, -32512 / 67 = -485 (toward zero, not -486).
    {"near point off screen", 0, -89, 127, -127, -100, true, 645, -385},
    // 128 * 256 wraps to -32768: -128, not 128.
    {"x of 128 wraps", 0, 0, 128, 0, 0, true, 32, 100},
    {"depth of 0", 0, 0, 5, 5, -256, false, 0, 0},
    {"negative depth", 0, 0, 5, 5, -300, false, 0, 0},
    // 32767 + 89 + 256 wraps to -32424.
    {"depth wraps negative", 0, 89, 5, 5, 32767, false, 0, 0},
};

class ProjectTest : public ::testing::TestWithParam<ProjectCase> {};

TEST_P(ProjectTest, GivesTheHandWorkedPosition) {
    const ProjectCase& c = GetParam();
    swingX = c.swing;
    depthShift = c.depth;
    int16_t sx = 0, sy = 0;
    ASSERT_EQ(projectPoint(c.x, c.y, c.z, sx, sy), c.drawn);
    if (!c.drawn) return;
    EXPECT_EQ(sx, c.sx);
    EXPECT_EQ(sy, c.sy);
}

INSTANTIATE_TEST_SUITE_P(Points, ProjectTest, ::testing::ValuesIn(projectCases),
                         [](const auto& p) { return caseName(p.param.name); });

class MorphTest : public ::testing::Test {
  protected:
    PointRecord source[2] = {{10, -20, 30, 0, 0}, {-30000, 0, 0, 0, 0}};
    PointRecord target[2] = {{-140, 50, 30, 0, 0}, {30000, 0, 0, 0, 0}};
    PointRecord output[2];
    void SetUp() override {
        pointCount1 = 2;
        prepareMorph(source, target);
    }
};

TEST_F(MorphTest, StepsAreSixteenBitDifferencesWidened) {
    EXPECT_EQ(morphSteps[0][0], -150);
    EXPECT_EQ(morphSteps[1][0], 70);
    EXPECT_EQ(morphSteps[2][0], 0);
    EXPECT_EQ(morphSteps[0][1], -5536) << "60000 wraps in 16 bits";
}

TEST_F(MorphTest, InBetweenPointsTruncateTowardZero) {
    struct Step {
        uint8_t t;
        int16_t x, y, wrappedX;
    };
    // x: 10 + t * -150 / 100; y: -20 + t * 70 / 100; the second point -30000 + t * -5536 / 100.
    const Step steps[] = {{0, 10, -20, -30000},
                          {1, 9, -20, -30055},
                          {3, 6, -18, -30166},
                          {50, -65, 15, -32768},
                          {99, -138, 49, 30056}};
    for (const Step& s : steps) {
        morphShapes(2, source, s.t, output);
        EXPECT_EQ(output[0].x, s.x) << "t = " << int(s.t);
        EXPECT_EQ(output[0].y, s.y) << "t = " << int(s.t);
        EXPECT_EQ(output[0].z, 30);
        EXPECT_EQ(output[1].x, s.wrappedX) << "t = " << int(s.t);
    }
}

TEST_F(MorphTest, ZeroPercentIsTheSourceWhateverTheSteps) {
    morphSteps[0][0] = 123456;
    morphSteps[1][0] = -99999;
    morphShapes(1, source, 0, output);
    EXPECT_EQ(output[0].x, 10);
    EXPECT_EQ(output[0].y, -20);
}

}  // namespace
