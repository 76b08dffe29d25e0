#include "panorama/PanoMergeRotated.h"
#include "panorama/PanoStatus.h"
#include "tests/panorama/PanoTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A and B cut from one texture: B's column 0 lies on A's column dx, row 0 on
// A's row dy.
struct PanoRotatedPair {
    PanoTestPicture source, a, b;
    PanoRotatedPair(int w, int h, int dx, int dy) : source(w + dx + 4, h + 2 * std::abs(dy) + 4) {
        PanoFill(&source.buffer, [](int x, int y, int c) { return PanoTextureValue(x, y, c); });
        const int top = std::abs(dy);
        PanoCrop(source.buffer, 0, top, w, h, &a.buffer);
        PanoCrop(source.buffer, dx, top + dy, w, h, &b.buffer);
    }
};

// Control points at A's (ax, ay) and the same place in B.
PanoPointPair TranslationPair(int ax, int ay, int dx, int dy) {
    PanoPointPair p;
    p.ax = ax;
    p.ay = ay;
    p.bx = ax - dx;
    p.by = ay - dy;
    p.bxf = p.bx;
    p.byf = p.by;
    return p;
}

TEST(PanoMergeRotated, AngleZeroRepeatsBothPicturesAtTheirOwnPixels) {
    const int w = 200, h = 120, dx = 130;
    PanoRotatedPair pair(w, h, dx, 0);
    PanoPointPair pairs[2] = {TranslationPair(150, 40, dx, 0), TranslationPair(170, 90, dx, 0)};
    PanoBuffer out;
    ASSERT_EQ(MergePairRotated(pair.a.buffer, pair.b.buffer, &out, pairs, 30, 0, 1, 0, 4), kPanoOk);
    // The frame runs from A's first corner (0) to B's last (dx + w - 1): the
    // last column and row of each picture lie on the frame's far edge.
    EXPECT_EQ(out.width, dx + w - 1);
    EXPECT_EQ(out.height, h - 1);
    // Overlap from dx to w - 1: 69 columns, blend 20, lead ceil(49 / 2) = 25.
    const int aColumns = dx + 25;
    const int bFrom = aColumns + 20;
    int wrong = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            if (x >= aColumns && x < bFrom) continue;  // the blend
            for (int c = 0; c < 3; ++c) {
                // Columns past A's part come from B's own pixels; B's last
                // column lies beyond the sampled cells.
                const int want = x < aColumns ? PanoPixel(pair.a.buffer, x, y)[c]
                                              : PanoPixel(pair.b.buffer, x - dx, y)[c];
                wrong += PanoPixel(out, x, y)[c] != want;
            }
        }
    EXPECT_EQ(wrong, 0);
    PanoBufferFree(&out);
}

TEST(PanoMergeRotated, AsLongAsAPictureReachesItsLastRowAndColumnStayBlack) {
    // B starts on A's row 10: the output keeps the union of rows, and A's
    // last row (frame row 119 + 10) is beyond every cell A can sample.
    const int w = 160, h = 120, dx = 100, dy = 10;
    PanoRotatedPair pair(w, h, dx, dy);
    PanoPointPair pairs[2] = {TranslationPair(120, 50, dx, dy), TranslationPair(130, 80, dx, dy)};
    PanoBuffer out;
    ASSERT_EQ(MergePairRotated(pair.a.buffer, pair.b.buffer, &out, pairs, 30, 0, 1, 0, 4), kPanoOk);
    EXPECT_EQ(out.height, h - 1 + dy);
    // Frame row h - 1 is A's last row: black in A's part, B's there.
    for (int x = 0; x < dx; x += 17) EXPECT_EQ(PanoPixel(out, x, h - 1)[1], 0) << x;
    // B's rows below A: black left of B, B's pixels in B's part.
    EXPECT_EQ(PanoPixel(out, 10, h + 2)[0], 0);
    EXPECT_EQ(PanoPixel(out, out.width - 5, h + 2)[0],
              PanoPixel(pair.b.buffer, out.width - 5 - dx, h + 2 - dy)[0]);
    PanoBufferFree(&out);
}

TEST(PanoMergeRotated, TwoDegreesTurnEachPictureByOneAboutTheRedPoint) {
    const int w = 200, h = 150;
    PanoTestPicture a(w, h), b(w, h);
    PanoFill(&a.buffer, [](int, int, int) { return 200; });
    PanoFill(&b.buffer, [](int, int, int) { return 100; });
    PanoPointPair pairs[2];
    pairs[0].ax = 160;
    pairs[0].ay = 75;
    pairs[0].bxf = 40;
    pairs[0].byf = 75;
    pairs[0].angleDeg = 2;
    pairs[1] = pairs[0];
    PanoPointF ca[4], cb[4];
    const PanoFrame f = ComputeFrame(w, h, w, h, ca, cb, pairs[0], 0, 1);
    // Written out: A's corner (w - 1, h - 1) turned by -1 degree about the origin.
    const double t = -M_PI / 180;
    EXPECT_NEAR(ca[3].x, (w - 1) * std::cos(t) - (h - 1) * std::sin(t), 1e-6);
    EXPECT_NEAR(ca[3].y, (w - 1) * std::sin(t) + (h - 1) * std::cos(t), 1e-6);
    // B's corner (0, 0) is -(40, 75) turned by +1 degree, placed on A's turned point.
    const double ox = 160 * std::cos(t) - 75 * std::sin(t),
                 oy = 160 * std::sin(t) + 75 * std::cos(t);
    EXPECT_NEAR(cb[0].x, ox - 40 * std::cos(-t) + 75 * std::sin(-t), 1e-6);
    EXPECT_NEAR(cb[0].y, oy - 40 * std::sin(-t) - 75 * std::cos(-t), 1e-6);
    EXPECT_NEAR(f.xMin, std::min(ca[0].x, ca[2].x), 1e-9);
    EXPECT_NEAR(f.yMin, std::min({ca[0].y, ca[1].y, cb[0].y, cb[1].y}), 1e-9);

    PanoBuffer out;
    ASSERT_EQ(MergePairRotated(a.buffer, b.buffer, &out, pairs, 30, 0, 1, 0, 4), kPanoOk);
    // The corners outside either turned picture are black; the middle of A's
    // part is A's, the far right is B's.
    EXPECT_EQ(PanoPixel(out, 0, 0)[0], 0);
    EXPECT_EQ(PanoPixel(out, out.width - 1, out.height - 1)[0], 0);
    EXPECT_EQ(PanoPixel(out, 40, out.height / 2)[0], 200);
    EXPECT_EQ(PanoPixel(out, out.width - 40, out.height / 2)[0], 100);
    // A turned by -1 degree: its top edge rises to the right, so the first
    // lit row at the left lies lower than near A's right edge.
    auto firstLit = [&](int x) {
        int y = 0;
        while (y < out.height && PanoPixel(out, x, y)[0] == 0) ++y;
        return y;
    };
    EXPECT_GT(firstLit(5), firstLit(120));
    PanoBufferFree(&out);
}

TEST(PanoMergeRotated, FramesWithoutAnOverlapAreRefused) {
    PanoTestPicture a(100, 80), b(100, 80);
    PanoFill(&a.buffer, [](int x, int, int) { return x; });
    PanoFill(&b.buffer, [](int x, int, int) { return x; });
    struct Case {
        double bxf;  // B's point; A's is (50, 40)
        int want;
    } cases[] = {
        {-60, kPanoNoOverlap},      // B entirely right of A
        {140, kPanoNoOverlap},      // B left of A's right edge: starts before A
        {-48, kPanoNarrowOverlap},  // one shared column
        {-47, kPanoOk},             // two
        {50, kPanoNoOverlap},       // B on A: the overlap is a whole picture
    };
    for (const Case& c : cases) {
        PanoPointPair pairs[2];
        pairs[0].ax = 50;
        pairs[0].ay = 40;
        pairs[0].bxf = c.bxf;
        pairs[0].byf = 40;
        PanoBuffer out;
        EXPECT_EQ(MergePairRotated(a.buffer, b.buffer, &out, pairs, 30, 0, 1, 0, 4), c.want)
            << c.bxf;
        PanoBufferFree(&out);
    }
}

TEST(PanoMergeRotated, ToneCorrectionMovesBothPicturesToOneCurve) {
    // B is the texture T at 0.8 of A's contrast. Moving both to their
    // average (tone mode 0) maps A by sqrt(0.8) T + k and B by
    // sqrt(1.25) * 0.8 T + k: the same curve, so out - sqrt(0.8) T is one
    // constant on both sides of the seam.
    const int w = 200, h = 120, dx = 120;
    PanoRotatedPair pair(w, h, dx, 0);
    PanoFill(&pair.b.buffer, [&](int x, int y, int c) {
        return static_cast<int>(PanoPixel(pair.source.buffer, x + dx, y)[c] * 0.8);
    });
    PanoPointPair pairs[2] = {TranslationPair(150, 40, dx, 0), TranslationPair(170, 90, dx, 0)};
    auto residual = [&](const PanoBuffer& o, int x0, int x1) {
        double s = 0;
        long n = 0;
        for (int y = 5; y < o.height - 5; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                s +=
                    PanoPixel(o, x, y)[1] - std::sqrt(0.8) * PanoPixel(pair.source.buffer, x, y)[1];
        return s / static_cast<double>(n);
    };
    // A's part ends at dx + 25, B's starts at dx + 45.
    for (int channel : {4, 3, 1}) {
        PanoBuffer out;
        ASSERT_EQ(MergePairRotated(pair.a.buffer, pair.b.buffer, &out, pairs, 30, 0, 1, 0, channel),
                  kPanoOk);
        const double gap = residual(out, dx - 40, dx + 20) - residual(out, dx + 50, dx + 100);
        if (channel == 4) {
            EXPECT_GT(std::abs(gap), 10.0);
        } else {
            EXPECT_LT(std::abs(gap), 1.5) << channel;
        }
        PanoBufferFree(&out);
    }
}

TEST(PanoMergeRotated, RotatePointAndExtremes) {
    // (0, 0) as the centre turns the point itself by A's angle.
    const PanoPointF p = RotatePoint({10, 0}, 90, 0, 0, 0, 0, 2);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, -10, 1e-6);
    // Otherwise B's point is turned about (px, py) and placed on A's turned centre.
    const PanoPointF q = RotatePoint({12, 5}, 90, 20, 0, 2, 5, 1);
    EXPECT_NEAR(q.x, 20, 1e-6);
    EXPECT_NEAR(q.y, 10, 1e-6);
    const double v[] = {3, -2, 7, 1};
    EXPECT_EQ(PanoMin(v, 4), -2);
    EXPECT_EQ(PanoMax(v, 4), 7);
}

TEST(PanoMergeRotated, EveryAllocationFailureIsReported) {
    PanoRotatedPair pair(160, 100, 100, 4);
    PanoPointPair pairs[2] = {TranslationPair(120, 40, 100, 4), TranslationPair(130, 70, 100, 4)};
    pairs[0].angleDeg = 0.8;
    for (long n = 1;; ++n) {
        QzAllocationFailure fail(n);
        PanoBuffer out;
        const int result =
            MergePairRotated(pair.a.buffer, pair.b.buffer, &out, pairs, 30, 0, 1, 0, 3);
        if (!fail.Pending()) {
            EXPECT_EQ(result, kPanoNoMemory) << n;
            EXPECT_EQ(out.data, nullptr);
            continue;
        }
        EXPECT_EQ(result, kPanoOk);
        PanoBufferFree(&out);
        break;
    }
}

}  // namespace
