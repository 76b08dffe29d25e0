#include "panorama/PanoControlPoints.h"
#include "panorama/PanoStatus.h"
#include "tests/panorama/PanoTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Crops of the synthetic texture: A at (0, 0), B at (dx, dy) of the source.
struct PanoPointCrops {
    PanoTestPicture source, a, b;
    int dx, dy;
    PanoPointCrops(int w, int h, int offsetX, int offsetY)
        : source(w + offsetX + 4, h + std::abs(offsetY) + 4), dx(offsetX), dy(offsetY) {
        PanoFill(&source.buffer,
                 [](int x, int y, int c) { return PanoDetailedTextureValue(x, y, c); });
        const int top = offsetY < 0 ? -offsetY : 0;
        PanoCrop(source.buffer, 0, top, w, h, &a.buffer);
        PanoCrop(source.buffer, offsetX, top + offsetY, w, h, &b.buffer);
    }
};

// A control point at A's (ax, ay) with a first guess in B off by (ex, ey).
PanoPointPair GuessedPoint(int ax, int ay, int dx, int dy, int ex, int ey) {
    PanoPointPair p;
    p.ax = ax;
    p.ay = ay;
    p.bx = ax - dx + ex;
    p.by = ay - dy + ey;
    p.bxf = p.bx;
    p.byf = p.by;
    return p;
}

TEST(PanoControlPoints, IndicatorsTooCloseToAnEdgeAreNamedByColourAndPicture) {
    // 300 x 200 pictures: the template reaches 8 pixels around a point, the
    // search window in B another 15 columns and 10 rows.
    PanoPointCrops crops(300, 200, 180, 0);
    struct Case {
        int redAx, redBx, blueAx, blueBx;
        int want;
    } cases[] = {
        {5, 125, 5, 125, kPanoTemplateOutsideA},         // red 5 pixels from A's left edge
        {250, 70, 294, 114, kPanoTemplateOutsideA - 1},  // blue too close to A's right edge
        {190, 10, 220, 40, kPanoSearchOutsideB},         // red's search leaves B on the left
        {200, 20, 200, 10, kPanoSearchOutsideB},         // red before blue in each test
        {200, 10, 295, 115, kPanoTemplateOutsideA - 1},  // A's test before B's
        {200, 30, 215, 20, kPanoSearchOutsideB - 1},     // blue's search leaves B
        {200, 30, 230, 50, kPanoOk},
    };
    for (const Case& c : cases) {
        PanoPointPair pairs[2];
        pairs[0] = GuessedPoint(c.redAx, 60, c.redAx - c.redBx, 0, 0, 0);
        pairs[1] = GuessedPoint(c.blueAx, 140, c.blueAx - c.blueBx, 0, 0, 0);
        PanoBuffer out;
        EXPECT_EQ(StitchPairByPoints(&out, &crops.a.buffer, &crops.b.buffer, pairs, StitchParams{},
                                     11, 0, 2, 0, 4),
                  c.want)
            << c.redAx << "," << c.blueAx;
        EXPECT_EQ(out.data, nullptr);
    }
}

TEST(PanoControlPoints, TranslatedPointsAreFoundAndMergeAsATranslation) {
    // 400 x 300: the template search reaches 12 columns and 7 rows around a
    // guess.
    const int dx = 260, dy = 6;
    PanoPointCrops crops(400, 300, dx, dy);
    // The user's guesses are a few pixels off; the template finds the place.
    // The covariance peak of a 17-pixel window is not symmetric, so the
    // sub-pixel place may stray by a fraction.
    PanoPointPair pairs[2] = {GuessedPoint(300, 60, dx, dy, 3, -2),
                              GuessedPoint(330, 230, dx, dy, -4, 2)};
    PanoBuffer out;
    ASSERT_EQ(StitchPairByPoints(&out, &crops.a.buffer, &crops.b.buffer, pairs, StitchParams{}, 1,
                                 0, 1, 0, 4),
              kPanoOk);
    for (const PanoPointPair& p : pairs) {
        EXPECT_EQ(p.bx, p.ax - dx);
        EXPECT_EQ(p.by, p.ay - dy);
        EXPECT_NEAR(p.bxf, p.ax - dx, 0.2);
        EXPECT_NEAR(p.byf, p.ay - dy, 0.2);
    }
    EXPECT_NEAR(pairs[0].angleDeg, 0.0, 0.1);
    EXPECT_EQ(out.width, dx + 399);
    PanoBufferFree(&out);

    // Exact points (mode 2 takes them as they are): angle 0 and a pure
    // translation, the source itself but for B's last column and row, which
    // the bilinear cells never reach.
    PanoPointPair exact[2] = {GuessedPoint(300, 60, dx, dy, 0, 0),
                              GuessedPoint(330, 230, dx, dy, 0, 0)};
    ASSERT_EQ(StitchPairByPoints(&out, &crops.a.buffer, &crops.b.buffer, exact, StitchParams{}, 2,
                                 0, 1, 0, 4),
              kPanoOk);
    EXPECT_EQ(exact[0].angleDeg, 0.0);
    EXPECT_EQ(exact[1].bxf, 330 - dx);
    EXPECT_EQ(out.width, dx + 399);
    EXPECT_EQ(out.height, 299 + dy);
    // Overlap 139 columns from 260: blend 41, lead ceil(98 / 2) = 49, so A
    // up to column 308, the blend to 349.
    int wrong = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Only where the pictures' sampled cells cover the pixel: A's rows
            // 0..298, B's rows dy..dy + 298.
            const bool inA = y < 299, inB = y >= dy && y < dy + 299;
            if (x < 309 ? !inA : x < 350 ? !(inA && inB) : !inB) continue;
            for (int c = 0; c < 3; ++c)
                wrong += PanoPixel(out, x, y)[c] != PanoPixel(crops.source.buffer, x, y)[c];
        }
    EXPECT_EQ(wrong, 0);
    PanoBufferFree(&out);
}

TEST(PanoControlPoints, AutomaticPointsFollowTheCoarseOffset) {
    const int dx = 230, dy = -5;
    PanoPointCrops crops(400, 300, dx, dy);
    PanoPointPair pairs[2];
    PanoBuffer out;
    const int result = StitchPairByPoints(&out, &crops.a.buffer, &crops.b.buffer, pairs,
                                          StitchParams{}, 0, 0, 1, 0, 4);
    EXPECT_TRUE(result == kPanoOk || result == kPanoBorderMatch) << result;
    // Two points from two different cells of the 1 x 4 grid, refined from
    // the coarse offset (a multiple of its factor 3) onto the true one.
    EXPECT_NE(pairs[0].ay, pairs[1].ay);
    for (const PanoPointPair& p : pairs) {
        EXPECT_NEAR(p.ax - p.bxf, dx, 1.0) << p.ax << "," << p.ay;
        EXPECT_NEAR(p.ay - p.byf, dy, 1.0) << p.ax << "," << p.ay;
    }
    EXPECT_NE(out.data, nullptr);
    PanoBufferFree(&out);
}

TEST(PanoControlPoints, BestMatchOnTheFirstColumnStaysAtTheWindowCentre) {
    // A ramp: every window less its mean is the same, so every candidate
    // ties and the first one (top-left) keeps the best place.
    PanoTestPicture b(120, 80), templ(17, 17);
    PanoFill(&b.buffer, [](int x, int, int) { return x * 2; });
    PanoFill(&templ.buffer, [](int x, int, int) { return x * 2; });
    int bx = 0, by = 0;
    double sx = 0, sy = 0;
    // Window 30..69 x 20..59: centre (49, 39); candidates from (38, 28).
    EXPECT_EQ(MatchTemplate(b.buffer, templ.buffer, StitchParams{}, 30, 69, 20, 59, &bx, &by, &sx,
                            &sy, 1),
              kPanoTemplateOnBorder);
    EXPECT_EQ(bx, 49);
    EXPECT_EQ(sx, 49.0);
    EXPECT_EQ(by, 28);
    EXPECT_EQ(sy, 28.0);
    // A window whose template would reach past B is refused.
    EXPECT_EQ(
        MatchTemplate(b.buffer, templ.buffer, StitchParams{}, 2, 40, 20, 59, &bx, &by, &sx, &sy, 1),
        kPanoTemplateNoNeighbours);
}

TEST(PanoControlPoints, SubPixelPlaceOfASmoothBlob) {
    // A Gaussian blob centred at (60 + f, 40 + g) in B; the template is the
    // blob centred on its own middle pixel.
    struct Case {
        double fx, fy;
    } cases[] = {{0.0, 0.0}, {0.25, -0.25}, {0.5, 0.1}, {-0.3, 0.45}};
    for (const Case& c : cases) {
        auto blob = [](double x, double y) {
            return static_cast<int>(std::lround(30 + 200 * std::exp(-(x * x + y * y) / 40.0)));
        };
        PanoTestPicture b(120, 80), templ(17, 17);
        PanoFill(&b.buffer, [&](int x, int y, int) { return blob(x - 60 - c.fx, y - 40 - c.fy); });
        PanoFill(&templ.buffer, [&](int x, int y, int) { return blob(x - 8, y - 8); });
        int bx = 0, by = 0;
        double sx = 0, sy = 0;
        ASSERT_EQ(MatchTemplate(b.buffer, templ.buffer, StitchParams{}, 40, 79, 20, 59, &bx, &by,
                                &sx, &sy, 1),
                  kPanoOk);
        EXPECT_NEAR(sx, 60 + c.fx, 0.12) << c.fx;
        EXPECT_NEAR(sy, 40 + c.fy, 0.12) << c.fy;
    }
}

TEST(PanoControlPoints, AngleFromThePointPairs) {
    struct Case {
        int ax0, ay0, ax1, ay1;
        double bx0, by0, bx1, by1;
        double want;
    } cases[] = {
        // B's points are A's turned by t (y downwards): the angle is -t.
        {0, 0, 100, 0, 5, 5, 5 + 100 * std::cos(0.03), 5 + 100 * std::sin(0.03),
         -0.03 * 180 / M_PI},
        {10, 10, 10, 90, 0, 0, -80 * std::sin(-0.02), 80 * std::cos(-0.02), 0.02 * 180 / M_PI},
        {0, 0, 10, 0, 0, 0, 0, 10, -90},       // a quarter turn
        {0, 0, 10, 0, 3, 3, 13, 3, 0},         // a translation
        {4, 4, 4, 4, 0, 0, 10, 10, 0},         // A's points coincide
        {0, 0, 10, 0, 2.5, 2.5, 2.5, 2.5, 0},  // B's points coincide
    };
    for (const Case& c : cases) {
        PanoPointPair p0, p1;
        p0.ax = c.ax0;
        p0.ay = c.ay0;
        p1.ax = c.ax1;
        p1.ay = c.ay1;
        p0.bxf = c.bx0;
        p0.byf = c.by0;
        p1.bxf = c.bx1;
        p1.byf = c.by1;
        AngleFromPairs(&p0, &p1);
        // Near a quarter turn asin loses digits.
        EXPECT_NEAR(p0.angleDeg, c.want, 1e-7);
        EXPECT_EQ(p0.angleDeg, p1.angleDeg);
    }
    // The vertex of the parabola through (4, 6), (5, 10), (6, 8): 5 + 1/6.
    EXPECT_NEAR(ParabolaVertex(5, 10, 6, 8, 1.0), 5 + 1.0 / 6, 1e-12);
    EXPECT_EQ(ParabolaVertex(5, 10, 7, 7, 1.0), 5.0);
}

TEST(PanoControlPoints, FeaturePointsTakeTheBusiestCells) {
    // Flat but for two textured patches, in cells 1 and 3 of a 1 x 4 grid
    // over rows 20..160 (cells of 20 rows with gaps of 20: 20, 60, 100, 140).
    PanoTestPicture a(100, 200);
    // Patches of scattered values, the second with twice the spread.
    auto scatter = [](int x, int y) {
        unsigned v = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        return static_cast<int>((v ^ (v >> 15)) % 100);
    };
    PanoFill(&a.buffer, [&](int x, int y, int c) {
        const bool patch1 = y >= 55 && y < 85 && x >= 30 && x < 70;
        const bool patch3 = y >= 135 && y < 165 && x >= 30 && x < 70;
        if (patch1) return 50 + scatter(x, y) + c;
        if (patch3) return 2 * scatter(x, y) + c;
        return 100;
    });
    StitchParams p;
    PanoArea area{40, 20, 60, 160};
    for (int measure : {0, 21, 11, 31, 41, 22}) {
        PanoPointPair points[2];
        double scores[2] = {-1, -1};
        ASSERT_EQ(FindFeaturePoints(a.buffer, p, area, points, scores, 2, measure), kPanoOk)
            << measure;
        // The stronger patch first; every point inside its cell.
        EXPECT_GE(points[0].ay, 140) << measure;
        EXPECT_LE(points[0].ay, 160) << measure;
        EXPECT_GE(points[1].ay, 60) << measure;
        EXPECT_LE(points[1].ay, 80) << measure;
        EXPECT_GE(scores[0], scores[1]);
        EXPECT_GT(scores[1], 0);
    }
    // All cells flat: equal scores put the later cells first.
    PanoTestPicture flat(100, 200);
    PanoFill(&flat.buffer, [](int, int, int) { return 77; });
    PanoPointPair points[2];
    ASSERT_EQ(FindFeaturePoints(flat.buffer, p, area, points, nullptr, 2, 21), kPanoOk);
    EXPECT_EQ(points[0].ay, 140);
    EXPECT_EQ(points[1].ay, 100);
    EXPECT_EQ(FindFeaturePoints(a.buffer, p, area, points, nullptr, 2, 5), kPanoUnknownMeasure);
    EXPECT_EQ(FindFeaturePoints(a.buffer, p, area, points, nullptr, 2, 20), kPanoUnknownMeasure);
    EXPECT_EQ(FindFeaturePoints(a.buffer, p, PanoArea{60, 20, 40, 160}, points, nullptr, 2, 21),
              kPanoEmptyCell);
}

TEST(PanoControlPoints, EveryAllocationFailureIsReported) {
    PanoPointCrops crops(300, 200, 180, 4);
    for (int mode : {1, 0}) {
        for (long n = 1;; ++n) {
            QzAllocationFailure fail(n);
            PanoPointPair pairs[2] = {GuessedPoint(220, 60, 180, 4, 1, 0),
                                      GuessedPoint(240, 140, 180, 4, 0, 1)};
            PanoBuffer out;
            const int result = StitchPairByPoints(&out, &crops.a.buffer, &crops.b.buffer, pairs,
                                                  StitchParams{}, mode, 0, 1, 0, 3);
            if (!fail.Pending()) {
                EXPECT_EQ(result, kPanoNoMemory) << mode << " " << n;
                EXPECT_EQ(out.data, nullptr);
                continue;
            }
            EXPECT_TRUE(result == kPanoOk || result == kPanoBorderMatch) << result;
            PanoBufferFree(&out);
            break;
        }
    }
}

}  // namespace
