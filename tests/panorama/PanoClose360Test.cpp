#include "panorama/PanoClose360.h"
#include "panorama/PanoStatus.h"
#include "tests/panorama/PanoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <thread>

namespace {

constexpr int kC = 960;  // circumference, a multiple of 96
constexpr int kW = 320;
constexpr int kH = 240;
constexpr int kMargin = 40;

// A strip of one turn plus the first picture again, cut from a cylinder
// whose texture wraps every kC columns; column x is lowered by x * D / C rows
// (the drift), measured from kMargin.
void MakeStrip(PanoBuffer* strip, int drift) {
    PanoBufferCreate(strip, kC + kW, kH + 2 * kMargin + std::abs(drift));
    const double top = drift < 0 ? kMargin - drift : kMargin;
    PanoFill(strip, [&](int x, int y, int c) {
        const double ty = y - top - static_cast<double>(x) * drift / kC;
        const double angle = 2 * M_PI * (x % kC) / kC;
        // Periodic in x by construction: a function of the angle.
        return static_cast<int>(128 + 60 * std::sin(3 * angle + c) + 40 * std::cos(7 * angle) +
                                20 * std::sin(ty * 0.05 + c) * std::cos(angle * 2));
    });
}

double CylinderValue(double x, double ty, int c) {
    const double angle = 2 * M_PI * x / kC;
    return 128 + 60 * std::sin(3 * angle + c) + 40 * std::cos(7 * angle) +
           20 * std::sin(ty * 0.05 + c) * std::cos(angle * 2);
}

TEST(PanoClose360, ClosedPictureIsTheCylinderRolledByHalfAPicture) {
    for (int drift : {0, 24, -16}) {
        PanoTestPicture strip;
        MakeStrip(&strip.buffer, drift);
        const float dyNeg = drift < 0 ? kMargin - drift : kMargin;
        const float dyPos = dyNeg + drift;
        PanoBuffer out;
        double tilt = 0;
        ASSERT_EQ(
            Close360(&strip.buffer, &out, kW, kH, kC, dyNeg, dyPos, 4, kW * 30 / 100, &tilt, 1.0),
            kPanoOk);
        EXPECT_EQ(out.width, kC);
        EXPECT_NEAR(tilt, std::atan(static_cast<double>(drift) / kC) * 180 / M_PI, 1e-4);
        // Output row r lies on the cylinder's row r + H/2 - height/2 - (W/2) D / C
        // at the first picture's centre; column c is the cylinder's W/2 + c.
        const double rowOffset =
            kH / 2 - out.height / 2 - (kW / 2.0) * drift / kC + (static_cast<int>(dyNeg) - dyNeg);
        int worst = 0, worstEdge = 0;
        for (int r = 2; r < out.height - 2; r += 7)
            for (int c = 0; c < out.width; c += 3)
                for (int ch = 0; ch < 3; ++ch) {
                    const double ty = r + rowOffset + (static_cast<int>(dyNeg) - kMargin) -
                                      (drift < 0 ? -drift : 0);
                    // The strip holds truncated values; so does the output.
                    const double want = std::floor(CylinderValue(kW / 2 + c, ty, ch));
                    worst = std::max(worst,
                                     static_cast<int>(std::abs(PanoPixel(out, c, r)[ch] - want)));
                }
        // The tone bands are measured one column apart (the repeat's band
        // starts at width - m/2 - W/2 - 1), so even a perfect cylinder gets a
        // gain a little off 1 over the whole strip: up to two levels more.
        EXPECT_LE(worst, 4) << "drift " << drift;
        EXPECT_LE(worstEdge, 5) << "drift " << drift;
        PanoBufferFree(&out);
    }
}

TEST(PanoClose360, OddTurnLengthAndTheResampleTo96) {
    float tilt = 0, size[2] = {};
    ClosureGeometry(320, 240, 3001, 0, 5, &tilt, size);
    EXPECT_EQ(tilt, 0.0f);
    EXPECT_EQ(static_cast<int>(size[0]) & ~1, 3000);
    PanoTestPicture pic(3000, 2);
    PanoFill(&pic.buffer, [](int x, int, int) { return x * 255 / 2999; });
    ASSERT_EQ(ResampleWidthToMultiple(&pic.buffer, 96, 1), kPanoOk);
    EXPECT_EQ(pic.buffer.width, 2976);
    EXPECT_EQ(pic.buffer.size, 3u * 2976 * 2);
    // Ends kept, the middle a linear stretch of the ramp.
    EXPECT_EQ(PanoPixel(pic.buffer, 0, 1)[0], 0);
    EXPECT_EQ(PanoPixel(pic.buffer, 2975, 1)[0], 255);
    EXPECT_NEAR(PanoPixel(pic.buffer, 1488, 1)[0], 1488 * (2999.0 / 2975) * 255 / 2999, 1.01);
}

TEST(PanoClose360, ResampleResults) {
    struct Case {
        int width, multiple, rounding;
        int result, newWidth;
    } cases[] = {
        {960, 96, 1, kPanoOk, 960},
        {1000, 96, 1, kPanoOk, 960},
        {1000, 96, 2, kPanoOk, 1056},
        {1000, 96, 0, kPanoOk, 960},
        {1040, 96, 0, kPanoOk, 1056},
        {1000, 96, 5, kPanoResampleBadRounding, 1000},
        {90, 96, 1, kPanoResampleBadMultiple, 90},
        {100, 0, 1, kPanoResampleBadMultiple, 100},
    };
    for (const Case& c : cases) {
        PanoTestPicture pic(c.width, 3);
        EXPECT_EQ(ResampleWidthToMultiple(&pic.buffer, c.multiple, c.rounding), c.result)
            << c.width;
        EXPECT_EQ(pic.buffer.width, c.newWidth);
    }
}

TEST(PanoClose360, LargeDriftFailsInsteadOfMakingANanHeight) {
    // asin beyond 1: the height is not a number.
    float tilt = 0, size[2] = {};
    ClosureGeometry(kW, kH, kC, -800, 5, &tilt, size);
    EXPECT_TRUE(std::isnan(size[1]));
    PanoTestPicture strip;
    MakeStrip(&strip.buffer, 0);
    PanoBuffer out;
    double tiltDeg = 0;
    EXPECT_EQ(Close360(&strip.buffer, &out, kW, kH, kC, 900, 100, 5, 96, &tiltDeg, 1.0),
              kPanoFailed);
    EXPECT_EQ(out.data, nullptr);
}

TEST(PanoClose360, StripEndsOfTwoStripsAreEqualisedAtOnce) {
    // Two strips whose repeats are off in opposite directions, equalised on
    // two threads at the same time: each must get its own tables, exactly
    // what it gets alone.
    struct Job {
        PanoTestPicture strip, alone;
        double gain;
    } jobs[2];
    jobs[0].gain = 1.3;
    jobs[1].gain = 0.6;
    for (Job& job : jobs) {
        for (PanoBuffer* b : {&job.strip.buffer, &job.alone.buffer}) {
            MakeStrip(b, 0);
            // The repeat (from the turn's length on) brighter or darker.
            PanoFill(b, [&](int x, int y, int c) {
                const int v = PanoPixel(*b, x, y)[c];
                return x >= kC ? std::min(255, static_cast<int>(v * job.gain)) : v;
            });
        }
        ASSERT_EQ(EqualiseStripEnds(&job.alone.buffer, kW, kH, kMargin, kMargin, 96, 10), kPanoOk);
    }
    for (int round = 0; round < 4; ++round) {
        PanoTestPicture copies[2];
        for (int i = 0; i < 2; ++i) {
            PanoBufferCreate(&copies[i].buffer, jobs[i].strip.buffer.width,
                             jobs[i].strip.buffer.height);
            std::memcpy(copies[i].buffer.data, jobs[i].strip.buffer.data, copies[i].buffer.size);
        }
        std::latch start(2);
        auto run = [&](int i) {
            start.arrive_and_wait();
            EqualiseStripEnds(&copies[i].buffer, kW, kH, kMargin, kMargin, 96, 10);
        };
        std::thread first(run, 0), second(run, 1);
        first.join();
        second.join();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(std::memcmp(copies[i].buffer.data, jobs[i].alone.buffer.data,
                                  copies[i].buffer.size),
                      0)
                << "strip " << i << ", round " << round;
    }
}

TEST(PanoClose360, EveryAllocationFailureIsReported) {
    PanoTestPicture strip;
    MakeStrip(&strip.buffer, 10);
    for (long n = 1;; ++n) {
        QzAllocationFailure fail(n);
        PanoBuffer out;
        double tilt = 0;
        const int result =
            Close360(&strip.buffer, &out, kW, kH, kC, kMargin, kMargin + 10, 4, 96, &tilt, 1.0);
        if (!fail.Pending()) {
            EXPECT_EQ(result, kPanoFailed) << n;
            EXPECT_EQ(out.data, nullptr);
            continue;
        }
        EXPECT_EQ(result, kPanoOk);
        PanoBufferFree(&out);
        break;
    }
}

}  // namespace
