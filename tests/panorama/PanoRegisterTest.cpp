#include "panorama/PanoMatchers.h"
#include "panorama/PanoRegister.h"
#include "panorama/PanoStatus.h"
#include "panorama/PanoramaLibrary.h"
#include "tests/panorama/PanoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two crops of one synthetic texture: A at (0, 0), B at (dx, dy) of the source.
struct PanoCropPair {
    PanoTestPicture source, a, b;
    PanoCropPair(int w, int h, int dx, int dy) : source(w + dx + 20, h + std::abs(dy) + 20) {
        PanoFill(&source.buffer, [](int x, int y, int c) { return PanoTextureValue(x, y, c); });
        const int top = dy < 0 ? -dy : 0;
        PanoCrop(source.buffer, 0, top, w, h, &a.buffer);
        PanoCrop(source.buffer, dx, top + dy, w, h, &b.buffer);
    }
};

TEST(PanoRegister, DefaultParameters) {
    const StitchParams p;
    const int32_t want[28] = {3,  3, 10, 75, 20, 70, 1,  1, 160, 120, 2,  2,  3,  10,
                              10, 1, 4,  1,  1,  17, 17, 1, 1,   10,  10, 30, 21, 10};
    EXPECT_EQ(std::memcmp(&p, want, sizeof(want)), 0);
}

TEST(PanoRegister, CoarseFactorAndPyramidLevelsOf1600x1200) {
    PanoTestPicture a(1600, 1200), b(1600, 1200);
    std::vector<std::string> traces;
    static std::vector<std::string>* sink;
    sink = &traces;
    PanoSetTraceSink([](const char* text) { sink->push_back(text); });
    int dx = 0, dy = 0, factor = 0;
    CoarseRegister(a.buffer, b.buffer, StitchParams{}, &dx, &dy, 0, 0, &factor);
    EXPECT_EQ(factor, 10);
    traces.clear();
    RegisterPair(a.buffer, b.buffer, StitchParams{}, &dx, &dy, 0, 0);
    PanoSetTraceSink(nullptr);
    const std::vector<std::string> want = {"\n --- [1/4] image ---\n", "\n --- [1/2] image ---\n",
                                           "\n --- Original image ---\n"};
    EXPECT_EQ(traces, want);
}

TEST(PanoRegister, FindsTranslatedCropsAndStitchesTheSource) {
    struct Case {
        int dx, dy;
        int matcher;
    } cases[] = {{300, 0, 3}, {180, 7, 3}, {250, -9, 3}, {210, 4, 3}, {260, -3, 2}};
    for (const Case& c : cases) {
        PanoCropPair pair(400, 240, c.dx, c.dy);
        StitchParams p;
        p.matcher = c.matcher;
        PanoPointPair pairs[2];
        PanoBuffer out;
        const int result = StitchPair(&out, &pair.a.buffer, &pair.b.buffer, pairs, p, 0, 2, 0, 4);
        EXPECT_TRUE(result == kPanoOk || result == kPanoBorderMatch) << result;
        EXPECT_EQ(pairs[0].ax - pairs[0].bx, c.dx) << c.dx << "," << c.dy;
        EXPECT_EQ(pairs[0].ay - pairs[0].by, c.dy) << c.dx << "," << c.dy;
        // The join equals the source region it came from, byte for byte.
        ASSERT_EQ(out.width, 400 + c.dx);
        ASSERT_EQ(out.height, 240 - std::abs(c.dy));
        const int top = c.dy < 0 ? -c.dy : 0;
        int wrong = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    wrong += PanoPixel(out, x, y)[ch] !=
                             PanoPixel(pair.source.buffer, x, top + std::max(c.dy, 0) + y)[ch];
        EXPECT_EQ(wrong, 0) << c.dx << "," << c.dy;
        PanoBufferFree(&out);
    }
}

TEST(PanoRegister, ModesOfStitchPair) {
    PanoCropPair pair(400, 240, 300, 0);
    StitchParams p;
    // Modes 10 and 11 align without touching out; 3-9 and above 11 do nothing.
    for (int mode : {10, 11}) {
        PanoPointPair pairs[2];
        pairs[0].ax = 310;  // a prior 10 columns off for mode 11
        PanoBuffer out;
        const int result =
            StitchPair(&out, &pair.a.buffer, &pair.b.buffer, pairs, p, mode, 2, 0, 4);
        EXPECT_TRUE(result == kPanoOk || result == kPanoBorderMatch);
        EXPECT_EQ(out.data, nullptr);
        EXPECT_EQ(pairs[0].ax - pairs[0].bx, 300) << mode;
        if (mode == 11) {
            EXPECT_EQ(pairs[0].bxf, 10.0);
        }
    }
    for (int mode : {3, 9, 12, -1}) {
        PanoPointPair pairs[2];
        PanoBuffer out;
        EXPECT_EQ(StitchPair(&out, &pair.a.buffer, &pair.b.buffer, pairs, p, mode, 2, 0, 4), 0);
        EXPECT_EQ(out.data, nullptr);
    }
    // Mode 2 merges at the stored offset; an offset with no overlap is -7.
    struct Case {
        int ax;
        int want;
    } cases[] = {{300, kPanoOk}, {400, kPanoNoOverlap}, {0, kPanoNoOverlap}, {-5, kPanoNoOverlap}};
    for (const Case& c : cases) {
        PanoPointPair pairs[2];
        pairs[0].ax = c.ax;
        PanoBuffer out;
        EXPECT_EQ(StitchPair(&out, &pair.a.buffer, &pair.b.buffer, pairs, p, 2, 2, 0, 4), c.want);
        PanoBufferFree(&out);
    }
    PanoBuffer empty, out;
    PanoPointPair pairs[2];
    EXPECT_EQ(StitchPair(&out, &empty, &pair.b.buffer, pairs, p, 0, 2, 0, 4), kPanoFailed);
}

TEST(PanoRegister, PriorOffsetLimitsTheSearch) {
    // The true offset is 300; a prior of 340 is 40 columns away, beyond the
    // +-5 percent of 400 (20 columns) that mode 1 searches.
    PanoCropPair pair(400, 240, 300, 0);
    PanoPointPair pairs[2];
    pairs[0].ax = 340;
    PanoBuffer out;
    StitchPair(&out, &pair.a.buffer, &pair.b.buffer, pairs, StitchParams{}, 11, 2, 0, 4);
    const int found = pairs[0].ax - pairs[0].bx;
    // The coarse window is 340 +- 20; the full-resolution window adds
    // levelWindow * factor (3 * 3) around the coarse result.
    EXPECT_GE(found, 340 - 20 - 5);
    EXPECT_LE(found, 340 + 20 + 5);
}

TEST(PanoRegister, EveryAllocationFailureIsReported) {
    PanoCropPair pair(400, 240, 300, 5);
    for (long n = 1;; ++n) {
        QzAllocationFailure fail(n);
        PanoPointPair pairs[2];
        PanoBuffer out;
        const int result =
            StitchPair(&out, &pair.a.buffer, &pair.b.buffer, pairs, StitchParams{}, 0, 2, 0, 3);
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

TEST(PanoRegister, HardCasesEndInAWarningOrANamedWrongOffset) {
    // Cases the search cannot get right. None may pass unnoticed: each must
    // end in a warning or refusal, or in the wrong offset named here, so
    // that a change in how they fail is seen.
    enum Texture { kStripes16, kStripes16By7, kDetailed };
    struct Case {
        const char* what;
        Texture texture;
        int dx;
        int result, foundDx, foundDy;
    } cases[] = {
        // Columns repeat every 16 pixels and every row is alike: the search
        // ends on the border of its window (a warning), 3 periods and 28
        // rows off.
        {"stripes of 16 columns", kStripes16, 300, kPanoBorderMatch, 348, -28},
        // Repeating rows as well: the right columns, 3 periods of rows off.
        {"stripes of 16 columns and 7 rows", kStripes16By7, 300, kPanoOk, 300, -21},
        // 8 percent overlap is below the 10 percent the search allows: the
        // best inside the window is a near miss 16 columns off.
        {"an overlap of 8 percent", kDetailed, 368, kPanoOk, 352, 5},
    };
    for (const Case& c : cases) {
        const int w = 400, h = 240;
        PanoTestPicture source(w + c.dx + 20, h + 20), a, b;
        PanoFill(&source.buffer, [&](int x, int y, int ch) {
            const double stripes = 128 + 90 * std::sin(2 * M_PI * x / 16.0) + ch;
            switch (c.texture) {
            case kStripes16:
                return static_cast<int>(stripes);
            case kStripes16By7:
                return static_cast<int>(stripes + y % 7);
            default:
                return PanoDetailedTextureValue(x, y, ch);
            }
        });
        PanoCrop(source.buffer, 0, 4, w, h, &a.buffer);
        PanoCrop(source.buffer, c.dx, 4, w, h, &b.buffer);
        PanoPointPair pairs[2];
        PanoBuffer out;
        EXPECT_EQ(StitchPair(&out, &a.buffer, &b.buffer, pairs, StitchParams{}, 0, 2, 0, 4),
                  c.result)
            << c.what;
        EXPECT_EQ(pairs[0].ax - pairs[0].bx, c.foundDx) << c.what;
        EXPECT_EQ(pairs[0].ay - pairs[0].by, c.foundDy) << c.what;
        PanoBufferFree(&out);
    }
}

TEST(PanoMatchers, TableAndBorderRules) {
    EXPECT_EQ(kPanoMatchers[0], nullptr);
    EXPECT_EQ(PanoMatcherFor(0), nullptr);
    EXPECT_EQ(PanoMatcherFor(4), nullptr);
    PanoCropPair pair(200, 120, 150, 0);
    for (int m = 1; m <= 3; ++m) {
        // A single candidate: returned, on the border.
        int dx = -1, dy = -1;
        EXPECT_EQ(kPanoMatchers[m](pair.a.buffer, pair.b.buffer, StitchParams{}, 140, 140, 2, 3,
                                   &dx, &dy),
                  kPanoBorderMatch);
        EXPECT_EQ(dx, 140);
        EXPECT_EQ(dy, 2);
        // Covariance is not normalised: on a texture its peak need not be
        // the true offset, so only the two normalised measures are held to it.
        if (m == 1) continue;
        // Inside a window the true offset wins with 0; y1 itself is never tried.
        EXPECT_EQ(kPanoMatchers[m](pair.a.buffer, pair.b.buffer, StitchParams{}, 140, 160, -3, 4,
                                   &dx, &dy),
                  kPanoOk)
            << m;
        EXPECT_EQ(dx, 150);
        EXPECT_EQ(dy, 0);
        EXPECT_EQ(kPanoMatchers[m](pair.a.buffer, pair.b.buffer, StitchParams{}, 140, 160, -3, 0,
                                   &dx, &dy),
                  kPanoOk);
        EXPECT_EQ(dy, -1) << m;
    }
}

TEST(PanoMatchers, TiesKeepTheLargerColumnAndFlatOverlapsKeepTheFirst) {
    // Columns repeat every 10 pixels: the candidates 150 and 140 score alike
    // and the larger x is kept.
    PanoTestPicture a(200, 100), b(200, 100);
    auto stripes = [](int x, int y, int) { return ((x % 10) * 25 + (y % 5) * 3) & 255; };
    PanoFill(&a.buffer, stripes);
    PanoFill(&b.buffer, stripes);
    for (int m = 1; m <= 3; ++m) {
        int dx = 0, dy = 0;
        kPanoMatchers[m](a.buffer, b.buffer, StitchParams{}, 135, 155, 0, 1, &dx, &dy);
        EXPECT_EQ(dx, 150) << m;
    }
    PanoTestPicture flatA(200, 100), flatB(200, 100);
    PanoFill(&flatA.buffer, [](int, int, int) { return 90; });
    PanoFill(&flatB.buffer, [](int x, int y, int) { return (x * 7 + y) & 255; });
    int dx = 0, dy = 0;
    EXPECT_EQ(
        MatchCorrelation(flatA.buffer, flatB.buffer, StitchParams{}, 120, 160, -5, 5, &dx, &dy),
        kPanoBorderMatch);
    EXPECT_EQ(dx, 160);
    EXPECT_EQ(dy, -5);
}

TEST(PanoMatchers, PumpRunsOncePerCandidateColumn) {
    static int calls;
    static bool sawBlocked;
    calls = 0;
    sawBlocked = false;
    PanoSetPumpHook([](bool blocked) {
        ++calls;
        sawBlocked = sawBlocked || blocked;
    });
    PanoCropPair pair(200, 120, 150, 0);
    int dx = 0, dy = 0;
    MatchCorrelation(pair.a.buffer, pair.b.buffer, StitchParams{}, 140, 160, -3, 4, &dx, &dy);
    EXPECT_EQ(calls, 21);
    EXPECT_FALSE(sawBlocked);
    PanoSetPumpBlocked(true);
    MatchCorrelation(pair.a.buffer, pair.b.buffer, StitchParams{}, 150, 150, 0, 1, &dx, &dy);
    EXPECT_TRUE(sawBlocked);
    PanoSetPumpBlocked(false);
    PanoSetPumpHook(nullptr);
}

}  // namespace
