/*
 * Checks MergePair and its tone helpers on synthetic pictures whose values encode column, row and
 * source, so an output pixel reveals where it came from. Geometry is tested first with tone
 * correction off: seam columns, vertical modes and a refused mode. Tone is then tested through
 * finished merges and directly through the measured gains, offsets, lookup table and blend
 * weights. The last test repeats a merge with successive allocations failing until one run
 * completes.
 */
#include "panorama/PanoMerge.h"
#include "panorama/PanoStatus.h"
#include "panorama/PanoTone.h"
#include "tests/panorama/PanoTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A: value 200 - x in channel 0, B: 10 + x; rows carry their number in channel 2.
void FillMergePair(PanoBuffer* a, PanoBuffer* b) {
    // Channel 1 is a constant 100 in A and 50 in B, never 0, so a 0 there marks a pixel neither
    // picture supplied.
    PanoFill(a, [](int x, int y, int c) { return c == 0 ? 200 - x : c == 1 ? 100 : y; });
    PanoFill(b, [](int x, int y, int c) { return c == 0 ? 10 + x : c == 1 ? 50 : 100 + y; });
}

TEST(PanoMerge, ColumnsComeFromASeamBlendThenB) {
    PanoTestPicture a(100, 50), b(100, 50);
    FillMergePair(&a.buffer, &b.buffer);
    PanoTestPicture out;
    // An overlap of 40 puts B's column 0 on A's column 60, giving a width of 100 + 100 - 40 = 160.
    // The 12 blend columns are centred in the overlap 60..99, so they run from 74 to 85.
    ASSERT_EQ(MergePair(a.buffer, b.buffer, &out.buffer, 0, 40, 12, 2, 0, 4), kPanoOk);
    ASSERT_EQ(out.buffer.width, 160);
    ASSERT_EQ(out.buffer.height, 50);
    for (int y : {0, 25, 49}) {
        for (int x = 0; x <= 73; ++x) EXPECT_EQ(out.At(x, y)[0], 200 - x) << x;
        for (int x = 86; x < 160; ++x) EXPECT_EQ(out.At(x, y)[0], 10 + (x - 60)) << x;
        for (int k = 0; k < 12; ++k) {
            const int x = 74 + k;
            const double t = k / 12.0;
            const double w = 3 * t * t - 2 * t * t * t;
            const double va = 200 - x, vb = 10 + (x - 60);
            // The blended value is truncated, not rounded. At k = 6, x is 80 and w is 0.5, so 120
            // and 30 give 75.
            EXPECT_EQ(out.At(x, y)[0], static_cast<int>(va + (vb - va) * w)) << x;
        }
    }
    EXPECT_EQ(out.At(74, 0)[1], 100);  // the first blend column is A's value exactly
    // The weight is divided by 12, not 11, so the last column stops at about 0.98 and still holds
    // a trace of A.
    EXPECT_NEAR(out.At(85, 0)[1], 50, 2);
}

TEST(PanoMerge, VerticalModesOfAnOffsetOf5) {
    struct Case {
        int mode;
        int height;
        int firstRowOfA;  // output row holding A's row 0, -1 if cut
    } cases[] = {{2, 45, -1}, {1, 55, 0}, {3, 50, 0}};
    for (const Case& c : cases) {
        PanoTestPicture a(100, 50), b(100, 50);
        FillMergePair(&a.buffer, &b.buffer);
        PanoTestPicture out;
        ASSERT_EQ(MergePair(a.buffer, b.buffer, &out.buffer, 5, 40, 12, c.mode, 0, 4), kPanoOk);
        EXPECT_EQ(out.buffer.height, c.height) << c.mode;
        if (c.mode == 1) {
            for (int y = 0; y < 5; ++y) EXPECT_EQ(out.At(150, y)[1], 0) << "B missing, row " << y;
            for (int y = 50; y < 55; ++y) EXPECT_EQ(out.At(10, y)[1], 0) << "A missing, row " << y;
            EXPECT_EQ(out.At(150, 5)[2], 100);  // B's row 0
        }
        if (c.mode == 2) {
            EXPECT_EQ(out.At(10, 0)[2], 5);  // A's row 5 on top
            EXPECT_EQ(out.At(150, 0)[2], 100);
        }
    }
    PanoTestPicture a(100, 50), b(100, 50), out;
    EXPECT_EQ(MergePair(a.buffer, b.buffer, &out.buffer, 0, 40, 12, 4, 0, 4), kPanoBadVerticalMode);
    EXPECT_EQ(out.buffer.data, nullptr);
}

TEST(PanoMerge, ToneCorrectionMovesBothToTheirAverage) {
    // B is A * 0.5 + 40 in every channel; mode 1 maps B back onto A.
    PanoTestPicture a(120, 60), b(120, 60);
    PanoFill(&a.buffer, [](int x, int y, int c) { return PanoTextureValue(x + 60, y, c); });
    PanoFill(&b.buffer,
             [](int x, int y, int c) { return PanoTextureValue(x + 120, y, c) / 2 + 40; });
    // With B's column 0 on A's column 60, B's content equals A's there.
    struct Case {
        int toneMode, channel;
    } cases[] = {{1, 3}, {1, 1}};
    for (const Case& c : cases) {
        PanoTestPicture out;
        ASSERT_EQ(MergePair(a.buffer, b.buffer, &out.buffer, 0, 60, 0, 2, c.toneMode, c.channel),
                  kPanoOk);
        // Past the seam the output comes from B corrected: close to A's texture.
        int worst = 0;
        // Column x shows B's column x - 60, which was filled from texture column x + 60.
        for (int y = 0; y < 60; ++y)
            for (int x = 100; x < 180; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(worst,
                                     std::abs(out.At(x, y)[ch] - PanoTextureValue(x + 60, y, ch)));
        // Halving drops a bit that a gain near 2 cannot restore: 101 becomes 90 in B and returns
        // as 100.
        EXPECT_LE(worst, c.channel == 3 ? 3 : 6) << c.channel;
        // A's side is unchanged in mode 1.
        EXPECT_EQ(out.At(10, 10)[0], a.At(10, 10)[0]);
    }
}

TEST(PanoMerge, FlatOverlapTakesGainOneAndTheOffsetOfTheMeans) {
    // Both flat: the division by a zero deviation once sent NaN into the tables.
    PanoTestPicture a(60, 40), b(60, 40);
    PanoFill(&a.buffer, [](int, int, int) { return 120; });
    // B is flat only in columns 0..29, the part lying on A's columns 30..59; the variation beyond
    // must not affect the measurement.
    PanoFill(&b.buffer, [](int x, int, int) { return x < 30 ? 80 : 80 + (x % 7); });
    PanoToneStats stats;
    PanoPointPair pair;
    pair.ax = 30;
    MeasureToneRotated(a.buffer, b.buffer, 0, pair, 30, 0, 60, 39, 10.0, 1, 0, &stats);
    EXPECT_EQ(stats.gainB, 1.0);
    EXPECT_DOUBLE_EQ(stats.offsetB, 40.0);
    MeasureToneRotated(a.buffer, b.buffer, 0, pair, 30, 0, 60, 39, 10.0, 0, 0, &stats);
    // Mode 0 moves both means, 120 and 80, to 100 instead of moving B alone.
    EXPECT_EQ(stats.gainA, 1.0);
    EXPECT_DOUBLE_EQ(stats.offsetA, -20.0);
    EXPECT_DOUBLE_EQ(stats.offsetB, 20.0);
    PanoTestPicture out;
    ASSERT_EQ(MergePair(a.buffer, b.buffer, &out.buffer, 0, 30, 0, 2, 1, 0), kPanoOk);
    EXPECT_EQ(out.At(80, 5)[0], 80 + 50 % 7 + 40);  // B's column 50 moved by 40
}

TEST(PanoMerge, ToneTablesAndWeights) {
    uint8_t lut[256];
    BuildToneLut(lut, 1.5, -20);
    // Results are clamped to a byte: 0 maps to -20 and becomes 0, while 200 maps to 280 and
    // becomes 255.
    EXPECT_EQ(lut[0], 0);
    EXPECT_EQ(lut[20], 10);
    EXPECT_EQ(lut[101], 131);  // 131.5 truncated
    EXPECT_EQ(lut[200], 255);
    double falling[4], rising[4];
    BlendWeights(falling, rising, 4);
    EXPECT_EQ(rising[0], 0.0);
    EXPECT_DOUBLE_EQ(rising[2], 0.5);
    EXPECT_DOUBLE_EQ(rising[1] + falling[1], 1.0);
}

TEST(PanoMerge, EveryAllocationFailureIsReported) {
    PanoTestPicture a(100, 50), b(100, 50);
    FillMergePair(&a.buffer, &b.buffer);
    for (long n = 1;; ++n) {
        QzAllocationFailure fail(n);
        PanoBuffer out;
        const int result = MergePair(a.buffer, b.buffer, &out, 3, 40, 12, 1, 0, 3);
        // A failure no longer pending was hit during the merge. Once n exceeds the number of
        // allocations it stays pending, the merge must succeed, and the loop ends.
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
