// Zoom steps: the next ratio in and out over the framework's default steps,
// the doubling switches, and the rule that an enlarged picture must keep
// its coordinates within 32767.
#include "framework/app/QzXZoomConfig.h"

#include <gtest/gtest.h>

#include <iterator>

#include "core/image/QzImageTypes.h"

namespace {

// The framework's default steps and switches.
class DefaultZoomSteps : public ::testing::Test
{
protected:
    void SetUp() override {
        static const QzZoomStep kSteps[] = {{8, 1}, {7, 1}, {6, 1}, {5, 1}, {4, 1},
                                            {3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 3},
                                            {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}};
        ASSERT_EQ(zoom_.SetSteps(kSteps, int(std::size(kSteps))), kQzOk);
        zoom_.SetDoubling(1, 1);
        zoom_.SetDoubling(0, 0);
    }
    QzXZoomConfig zoom_;
};

struct Ratio {
    int num;
    int den;
};

TEST(QzXZoomConfig, OnlyEnlargementsMustFitSixteenBitCoordinates) {
    const struct Case {
        int width, height, num, den;
        int want;
    } cases[] = {
        {8191, 1, 4, 1, 1},       // 4 x 8191 = 32764
        {8192, 1, 4, 1, 0},       // 4 x 8192 = 32768
        {1, 8192, 4, 1, 0},       // the height counts as much
        {32767, 1, 1, 1, 1},      // 1 x 32767
        {32767, 32767, 1, 8, 1},  // reductions always fit
        {32767, 32767, 5, 5, 1},  // den >= num is no enlargement
        {10922, 1, 3, 2, 1},      // 3 x 10922 = 32766
        {10923, 1, 3, 2, 0},      // 3 x 10923 = 32769: only the numerator counts,
                                  // though 1.5 x 10923 would fit
    };
    for (const Case& c : cases)
        EXPECT_EQ(QzXZoomConfig::AllowsZoom(c.width, c.height, c.num, c.den), c.want)
            << c.width << "x" << c.height << " at " << c.num << ":" << c.den;
}

TEST_F(DefaultZoomSteps, StepsInAndOut) {
    enum Op { kIn, kOut };
    const struct Case {
        const char* what;
        Op op;
        int mode;
        int width;
        Ratio from;
        int wantStatus;
        Ratio want;
        int wantCan;  // CanZoomIn / CanZoomOut
    } cases[] = {
        {"in from 1:1", kIn, 0, 100, {1, 1}, kQzOk, {2, 1}, 1},
        {"out from 1:1", kOut, 0, 100, {1, 1}, kQzOk, {1, 2}, 1},
        {"in from 1:3", kIn, 0, 100, {1, 3}, kQzOk, {1, 2}, 1},
        {"out at the last step", kOut, 0, 100, {1, 8}, kQzOk, {1, 8}, 0},
        {"in at the first step", kIn, 0, 100, {8, 1}, kQzOk, {8, 1}, 0},
        // 3:2 is not a step: the largest step not above it is 1:1.
        {"in from 3:2", kIn, 0, 100, {3, 2}, kQzOk, {2, 1}, 1},
        {"out from 3:2", kOut, 0, 100, {3, 2}, kQzOk, {1, 2}, 1},
        // 6 x 5000 = 30000 fits, 7 x 5000 = 35000 does not.
        {"5000 wide, in from 5:1", kIn, 0, 5000, {5, 1}, kQzOk, {6, 1}, 1},
        {"5000 wide, in from 6:1", kIn, 0, 5000, {6, 1}, kQzOk, {6, 1}, 0},
        {"5000 wide, out from 8:1", kOut, 0, 5000, {8, 1}, kQzOk, {5, 1}, 1},
        // Smaller than every step: nothing found.
        {"out from 1:9", kOut, 0, 100, {1, 9}, kQzNothingDone, {1, 9}, 0},
        // Mode 1 doubles and halves, then settles on a step.
        {"double in from 1:3", kIn, 1, 100, {1, 3}, kQzOk, {1, 2}, 1},  // 2:3 -> 1:2
        {"double in from 2:1", kIn, 1, 100, {2, 1}, kQzOk, {4, 1}, 1},
        {"double in from 5:1", kIn, 1, 100, {5, 1}, kQzOk, {8, 1}, 1},    // 10:1 -> 8:1
        {"double out from 3:1", kOut, 1, 100, {3, 1}, kQzOk, {1, 1}, 1},  // 3:2 -> 1:1
        // Half of 1:5 is below every step: the table's next step instead.
        {"double out from 1:5", kOut, 1, 100, {1, 5}, kQzOk, {1, 6}, 1},
    };
    for (const Case& c : cases) {
        int num = -1, den = -1;
        const int status =
            c.op == kIn
                ? zoom_.ZoomInStep(c.width, c.width, c.from.num, c.from.den, &num, &den, c.mode)
                : zoom_.ZoomOutStep(c.width, c.width, c.from.num, c.from.den, &num, &den, c.mode);
        EXPECT_EQ(status, c.wantStatus) << c.what;
        EXPECT_EQ(num, c.want.num) << c.what;
        EXPECT_EQ(den, c.want.den) << c.what;
        const int can = c.op == kIn
                            ? zoom_.CanZoomIn(c.width, c.width, c.from.num, c.from.den, c.mode)
                            : zoom_.CanZoomOut(c.width, c.width, c.from.num, c.from.den, c.mode);
        EXPECT_EQ(can, c.wantCan) << c.what;
    }
}

TEST_F(DefaultZoomSteps, FindStepAnswersTheStepAndItsIndex) {
    int num = 0, den = 0, index = -1;
    EXPECT_EQ(zoom_.FindStep(100, 100, 1, 3, &num, &den, &index), kQzOk);
    EXPECT_EQ(index, 9);
    // A 9000-pixel picture allows 3:1 (27000) but not 4:1 (36000).
    EXPECT_EQ(zoom_.FindStep(9000, 10, 8, 1, &num, &den, &index), kQzOk);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(den, 1);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(zoom_.FindStep(100, 100, 1, 0, &num, &den), kQzNothingDone);
}

TEST(QzXZoomConfig, SetStepsRefusesAnEmptyTableAndKeepsTheOldOne) {
    QzXZoomConfig zoom;
    int num = 0, den = 0;
    EXPECT_EQ(zoom.FindStep(100, 100, 1, 1, &num, &den), kQzNothingDone) << "no table yet";
    const QzZoomStep steps[] = {{4, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 8}};
    ASSERT_EQ(zoom.SetSteps(steps, 6), kQzOk);
    EXPECT_EQ(zoom.SetSteps(steps, 0), kQzNothingDone);
    EXPECT_EQ(zoom.SetSteps(steps, -1), kQzNothingDone);
    EXPECT_EQ(zoom.SetSteps(nullptr, 3), kQzNothingDone);
    ASSERT_EQ(zoom.GetStepCount(), 6);
    EXPECT_EQ(zoom.ZoomInStep(100, 100, 1, 1, &num, &den, 0), kQzOk);
    EXPECT_EQ(num, 2);
    EXPECT_EQ(den, 1);
}

TEST(QzXZoomConfig, TheInstanceLivesAsLongAsTheObject) {
    EXPECT_EQ(QzXZoomConfig::GetInstance(), nullptr);
    {
        QzXZoomConfig zoom;
        EXPECT_EQ(QzXZoomConfig::GetInstance(), &zoom);
        EXPECT_EQ(zoom.GetDoubling(1), 1);
        EXPECT_EQ(zoom.GetDoubling(0), 0);
        EXPECT_EQ(zoom.GetKeepCentre(), 1);
    }
    EXPECT_EQ(QzXZoomConfig::GetInstance(), nullptr);
}

}  // namespace
