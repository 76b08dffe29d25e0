/*
 * Checks the lens correction against values worked out by hand or by an independent formula. The
 * scale, the fit, the table lookup and the bilinear sampler are tested on their own, and the whole
 * correction is run on synthetic pictures. The correction and the fit both write back into arrays
 * passed to them, so those arrays hold other units after the call.
 */
#include "panorama/PanoLens.h"
#include "tests/panorama/PanoTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(PanoLens, ZeroCoefficientsEnlargeBy240Over239) {
    const float k[2] = {0, 0};
    EXPECT_DOUBLE_EQ(LensAutoScale(640, 480, k, 2), 239.0 / 240.0);
    // The output is the source sampled at (X - 319.5) * s + 319.5.
    PanoTestPicture src(640, 480), dst(640, 480);
    PanoFill(&src.buffer, [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) % 256; });
    float kk[2] = {0, 0};
    CorrectLensDistortion(src.buffer.data, dst.buffer.data, 640, 480, kk, 2);
    for (int X : {0, 100, 319, 639}) {
        for (int Y : {0, 240, 479}) {
            // The picture is scaled about its centre, so column 0 reads from 319.5 / 240 = 1.33
            // and column 639 from 637.67: the edges sample slightly inside the source.
            const double sx = (X - 319.5) * (239.0 / 240.0) + 319.5;
            const double sy = (Y - 239.5) * (239.0 / 240.0) + 239.5;
            const double want = SampleBilinear(src.buffer.data, 640, 480, sx, sy);
            // The output holds whole levels while the sampler returns a fraction, hence a
            // tolerance of about one level.
            EXPECT_NEAR(dst.At(X, Y)[0], want, 1.01) << X << "," << Y;
        }
    }
}

TEST(PanoLens, OddPictureKeepsItsCentrePixel) {
    PanoTestPicture src(101, 75), dst(101, 75);
    PanoFill(&src.buffer, [](int x, int y, int c) { return (x * 13 + y * 29 + c) % 256; });
    float k[2] = {-0.2f, 0.05f};
    CorrectLensDistortion(src.buffer.data, dst.buffer.data, 101, 75, k, 2);
    // With odd sides the centre (50, 37) is a pixel, and its distance from the centre is 0, so no
    // scale or coefficient can move it.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dst.At(50, 37)[c], src.At(50, 37)[c]);
    // The coefficients came back in pixel units: divided by R2 and R2^2.
    const double r2 = 50.5 * 50.5 + 37.5 * 37.5;
    EXPECT_NEAR(k[0], -0.2 / r2, 1e-9);
    EXPECT_NEAR(k[1], 0.05 / (r2 * r2), 1e-12);
}

TEST(PanoLens, TableRowsInterpolateAndExtrapolate) {
    // Two rows of three columns, row after row. t = 0 is the first row and t = 1 the second;
    // beyond them the line goes on, so t = -0.2 gives 1 - 0.2 * 3 = 0.4.
    const double table[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        double t;
        double want[3];
    } cases[] = {{0.5, {2.5, 3.5, 4.5}},
                 {-0.2, {0.4, 1.4, 2.4}},
                 {1.2, {4.6, 5.6, 6.6}},
                 {0, {1, 2, 3}},
                 {1, {4, 5, 6}}};
    for (const Case& c : cases) {
        double row[3] = {};
        EXPECT_EQ(InterpolateTableRow(table, 2, 3, c.t, row), 0);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(row[j], c.want[j], 1e-12) << c.t;
    }
}

TEST(PanoLens, FitIsTheLeastSquaresSolution) {
    const double radii[3] = {0.6, 0.9, 1.0};
    double percents[3] = {-1, -2, -3};
    float k[2] = {};
    EXPECT_EQ(FitLensCoefficients(radii, percents, 3, k, 2), 0);
    // The fit replaces each percentage by the displacement radius * percent / 100, for example 0.9
    // * -2 / 100 = -0.018.
    const double d[3] = {-0.006, -0.018, -0.03};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(percents[i], d[i], 1e-15);
    // Normal equations solved independently: the residual is orthogonal to
    // both basis functions r^3 and r^5.
    double dot3 = 0, dot5 = 0;
    for (int i = 0; i < 3; ++i) {
        const double r = radii[i];
        const double res = d[i] - (k[0] * std::pow(r, 3) + k[1] * std::pow(r, 5));
        dot3 += res * std::pow(r, 3);
        dot5 += res * std::pow(r, 5);
    }
    // The coefficients are floats, so the products vanish only to about single precision.
    EXPECT_NEAR(dot3, 0, 1e-7);
    EXPECT_NEAR(dot5, 0, 1e-7);
    EXPECT_EQ(FitLensCoefficients(radii, percents, 3, k, 3), -1);
}

TEST(PanoLens, SampleBilinearIsZeroOutside) {
    PanoTestPicture pic(4, 4);
    // On a flat picture any weights that add up to 1 give 200, so the checks depend only on which
    // positions count as inside.
    PanoFill(&pic.buffer, [](int, int, int) { return 200; });
    EXPECT_EQ(SampleBilinear(pic.buffer.data, 4, 4, 3.0, 1.0), 0.0);  // last column never read
    EXPECT_EQ(SampleBilinear(pic.buffer.data, 4, 4, 1.0, -1.5), 0.0);
    EXPECT_DOUBLE_EQ(SampleBilinear(pic.buffer.data, 4, 4, -0.5, 1.0), 200.0);  // truncates to 0
    EXPECT_DOUBLE_EQ(SampleBilinear(pic.buffer.data, 4, 4, 2.5, 2.5), 200.0);
}

}  // namespace
