#include "panorama/PanoControlPoints.h"
#include "panorama/PanoStatus.h"
#include "tests/panorama/PanoTestSupport.h"
#include "tests/support/TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The photograph at 1000 wide and the same photograph moved by an affine
// map (X = m0 x + m1 y + ox, Y = m2 x + m3 y + oy) by an independent
// resampler, in the same frame.
struct PanoMovedPhoto {
    TestTempDir dir;
    PanoTestPicture source, moved;
    bool Make(const double m[4], double ox, double oy) {
        if (!PanoHaveTool("vips") || !PanoLoadPhotograph(dir.path(), 1000, &source.buffer))
            return false;
        char command[512];
        std::snprintf(command, sizeof(command),
                      "vips affine %s %s \"%.12f %.12f %.12f %.12f\" --odx %.12f --ody %.12f "
                      "--interpolate bicubic --oarea \"0 0 %d %d\"",
                      dir.Path("photo.ppm").c_str(), dir.Path("moved.ppm").c_str(), m[0], m[1],
                      m[2], m[3], ox, oy, source.buffer.width, source.buffer.height);
        return PanoRun(command) && PanoReadPpm(dir.Path("moved.ppm"), &moved.buffer);
    }
};

// A is columns 0..599 of the photograph, B columns 350..949 of the moved one;
// the points sit on two water drops near the top and the bottom of the
// overlap, about 500 rows apart, where a user would put them (the leaf's
// smooth green gives a template nothing to hold on to).
constexpr int kPeerCropWidth = 600;
constexpr int kPeerB = 350;
constexpr int kPeerPoints[2][2] = {{407, 68}, {460, 572}};

// Runs the alignment (mode 11) from guesses rounded from where the points
// truly lie in B.
int PanoAlignCrops(const PanoMovedPhoto& photo, const double truth[2][2], PanoPointPair pairs[2]) {
    PanoTestPicture a, b;
    const int h = photo.source.buffer.height;
    PanoCrop(photo.source.buffer, 0, 0, kPeerCropWidth, h, &a.buffer);
    PanoCrop(photo.moved.buffer, kPeerB, 0, kPeerCropWidth, h, &b.buffer);
    for (int k = 0; k < 2; ++k) {
        pairs[k].ax = kPeerPoints[k][0];
        pairs[k].ay = kPeerPoints[k][1];
        pairs[k].bx = static_cast<int>(std::lround(truth[k][0]));
        pairs[k].by = static_cast<int>(std::lround(truth[k][1]));
        pairs[k].bxf = pairs[k].bx;
        pairs[k].byf = pairs[k].by;
    }
    PanoBuffer out;
    return StitchPairByPoints(&out, &a.buffer, &b.buffer, pairs, StitchParams{}, 11, 0, 2, 0, 4);
}

TEST(PanoControlPointPeer, SubPixelShiftsComeBackWithinAFifthOfAPixel) {
    for (double shift : {0.25, 0.5, 0.75}) {
        PanoMovedPhoto photo;
        const double identity[4] = {1, 0, 0, 1};
        if (!photo.Make(identity, shift, shift)) GTEST_SKIP() << "no photograph, vips or convert";
        double truth[2][2];
        for (int k = 0; k < 2; ++k) {
            truth[k][0] = kPeerPoints[k][0] + shift - kPeerB;
            truth[k][1] = kPeerPoints[k][1] + shift;
        }
        PanoPointPair pairs[2];
        ASSERT_EQ(PanoAlignCrops(photo, truth, pairs), kPanoOk);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(pairs[k].bxf, truth[k][0], 0.2) << "shift " << shift << ", point " << k;
            EXPECT_NEAR(pairs[k].byf, truth[k][1], 0.2) << "shift " << shift << ", point " << k;
        }
    }
}

TEST(PanoControlPointPeer, TurnedCropsGiveTheAngle) {
    // B's photograph turned by t about its centre (y downwards). B's points
    // are A's turned by t, so the rotation from B to A is -t.
    for (double degrees : {1.5, -1.5}) {
        PanoMovedPhoto photo;
        const double t = degrees * M_PI / 180;
        const double m[4] = {std::cos(t), -std::sin(t), std::sin(t), std::cos(t)};
        const double cx = 500, cy = 312.5;
        if (!photo.Make(m, cx - (m[0] * cx + m[1] * cy), cy - (m[2] * cx + m[3] * cy)))
            GTEST_SKIP() << "no photograph, vips or convert";
        double truth[2][2];
        for (int k = 0; k < 2; ++k) {
            const double x = kPeerPoints[k][0] - cx, y = kPeerPoints[k][1] - cy;
            truth[k][0] = m[0] * x + m[1] * y + cx - kPeerB;
            truth[k][1] = m[2] * x + m[3] * y + cy;
        }
        PanoPointPair pairs[2];
        ASSERT_EQ(PanoAlignCrops(photo, truth, pairs), kPanoOk);
        EXPECT_NEAR(pairs[0].angleDeg, -degrees, 0.05);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(pairs[k].bxf, truth[k][0], 0.5) << degrees << ", point " << k;
            EXPECT_NEAR(pairs[k].byf, truth[k][1], 0.5) << degrees << ", point " << k;
        }
    }
}

}  // namespace
