// Nearest and bilinear resampling and the resized view: which source pixels
// a target pixel takes, the 1/128 blend with its fringe past the edge, the
// bilevel chain, and reads that fetch only the rows they use.
#include "ViewTestSupport.h"

#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/views/QzXBiLinearInterp.h"
#include "core/views/QzXResample.h"
#include "core/views/QzXResizedImage.h"

#include <string>

namespace {

using namespace viewtest;

// Checks a view that shows a source picture at another size, either by nearest pixel or by a
// bilinear blend. Sources are painted with values that follow from the coordinates, so each
// expected pixel can be computed without the view, by integer division or by a plain reference
// blend. The same picture is read in blocks of several sizes, because block borders must not
// change the result. Further tests count the source pixels fetched, try refused arguments and make
// single allocations fail during the attach.
TEST(QzXResizedImage, NearestTakesTheFlooredSourcePixel) {
    struct Case {
        int sw, sh, tw, th;
    } cases[] = {
        {4, 4, 2, 2},        // source pixels 0 and 2 on each axis
        {300, 200, 37, 23},  // a reduction read block by block
        {300, 200, 7, 5},    // a big one: rows fetched one at a time
        {30, 20, 301, 199},  // an enlargement
        {300, 200, 300, 1},  // one axis only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tw) + "x" + std::to_string(c.th));
        QzXMemoryImage src;
        MakeCoordinatePicture(src, kQzPixRGB, c.sw, c.sh);
        QzXResizedImage view;
        ASSERT_EQ(view.Attach(&src, c.tw, c.th, 0), kQzOk);
        EXPECT_EQ(view.GetSampler()->IsInterpolating(), 0);
        for (int block : {0, 128, 13}) {
            const Bytes got = ReadAll(view, 0, block);
            for (int y = 0; y < c.th; ++y)
                for (int x = 0; x < c.tw; ++x) {
                    // Integer division floors: for 300 to 37 the last column, 36, takes 10800 / 37
                    // = 291, not the source's last pixel 299.
                    const Bytes want = CoordinatePixel(kQzPixRGB, x * c.sw / c.tw, y * c.sh / c.th);
                    ASSERT_EQ(Bytes(got.begin() + (y * c.tw + x) * 3,
                                    got.begin() + (y * c.tw + x + 1) * 3),
                              want)
                        << "block " << block << " at " << x << "," << y;
                }
        }
    }
    // The target size comes first, then the source size: index 1 of 2 over 4 pixels is 1 * 4 / 2 =
    // 2.
    QzXResample axis(2, 4);
    EXPECT_EQ(axis.Index(0), 0);
    EXPECT_EQ(axis.Index(1), 2);
}

TEST(QzXResizedImage, BilinearBlendsInStepsOf128WithTheFringePastTheEdge) {
    // 2 x 1 -> 4 x 1: weights 128, 64, 128, 64 on source 0, 0, 1, 1; the last
    // pixel blends half with the background past the right edge.
    QzXBiLinearInterp s(4, 1, 2, 1);
    // Pixel 3 sits at 3 * 2 / 4 = 1.5 in the source, so it takes index 1 and weight 128 - 64 = 64
    // for it; the other 64 goes to index 2, which is past the edge.
    const int weights[] = {128, 64, 128, 64}, indexes[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.XWeight(i), weights[i]);
        EXPECT_EQ(s.XIndex(i), indexes[i]);
    }
    struct Case {
        uint8_t background;
        Bytes want;
    } cases[] = {
        // H = (64 * 10 + 64 * 200) >> 7 = 105; (64 * 200 + 64 * 255) >> 7 = 227;
        // the second row past the bottom is background too.
        {255, {10, 105, 200, 227}},
        {0, {10, 105, 200, 100}},
    };
    for (const Case& c : cases) {
        QzXMemoryImage src;
        ASSERT_EQ(src.Create(kQzPixGray, 2, 1, nullptr), kQzOk);
        src.SetBackground(c.background);
        Paint(src, [](int x, int) { return Bytes{uint8_t(x ? 200 : 10)}; });
        QzXResizedImage view;
        ASSERT_EQ(view.Attach(&src, 4, 1, 1), kQzOk);
        // With one row to one row the vertical weight is the full 128, so the background row below
        // adds nothing; only the last pixel depends on the background, giving 227 or (64 * 200) >>
        // 7 = 100.
        EXPECT_EQ(ReadAll(view, 0), c.want);
    }
}

// The blend written out with plain arithmetic, for comparison.
Bytes BilinearReference(QzXImage& src, int tw, int th) {
    const int sw = src.GetWidth(), sh = src.GetHeight();
    const Bytes all = ReadAll(src, 0);
    const uint8_t bg = src.GetBackground();
    // Only the right and lower neighbours can fall outside, as the floored position stays within
    // the source. The factor 3 ties this reference to three-byte pixels.
    auto P = [&](int x, int y, int c) {
        return x < sw && y < sh ? all[(size_t(y) * sw + x) * 3 + c] : bg;
    };
    // The weight of the nearer-to-origin pixel, from 1 to 128. For 150 to 45 at i = 1: 19200 / 45
    // = 426, less 128 * 3 = 384, leaves 42, so the weight is 86.
    auto weight = [](long s, long t, long i) {
        return 128 - (128 * s * i / t - 128 * (s * i / t));
    };
    Bytes out;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const int x0 = int(long(sw) * x / tw), y0 = int(long(sh) * y / th);
            const int wx = int(weight(sw, tw, x)), wy = int(weight(sh, th, y));
            for (int c = 0; c < 3; ++c) {
                // Rows are blended across first and then down, with the fraction cut off at both
                // steps; another order or a single final shift could differ by one from the view.
                const int top = (wx * P(x0, y0, c) + (128 - wx) * P(x0 + 1, y0, c)) >> 7;
                const int bottom = (wx * P(x0, y0 + 1, c) + (128 - wx) * P(x0 + 1, y0 + 1, c)) >> 7;
                out.push_back(uint8_t((wy * top + (128 - wy) * bottom) >> 7));
            }
        }
    return out;
}

TEST(QzXResizedImage, BilinearMatchesTheBlendWrittenOut) {
    QzXMemoryImage src;
    ASSERT_EQ(src.Create(kQzPixRGB, 150, 100, nullptr), kQzOk);
    Paint(src, [](int x, int y) { return Bytes{Hash(x, y, 0), Hash(x, y, 1), uint8_t(x + y)}; });
    // 75 x 50 and 150 x 100 have whole-number ratios, so every weight is 128 and the blend reduces
    // to a plain pick; the other sizes exercise fractions.
    const std::pair<int, int> sizes[] = {{75, 50}, {45, 31}, {4, 3}, {301, 207}, {150, 100}};
    for (auto [tw, th] : sizes) {
        QzXResizedImage view;
        ASSERT_EQ(view.Attach(&src, tw, th, 1), kQzOk);
        EXPECT_EQ(view.GetSampler()->IsInterpolating(), 1);
        EXPECT_EQ(ReadAll(view, 0, 128), BilinearReference(src, tw, th)) << tw << "x" << th;
        // Blocks of 7 put many borders inside the picture, where a pixel still needs its neighbour
        // from beyond the block.
        EXPECT_EQ(ReadAll(view, 0, 7), BilinearReference(src, tw, th)) << tw << "x" << th;
    }
}

TEST(QzXResizedImage, BilevelAndIndexedSourcesTakeTheNearestPixel) {
    QzPalette pal(256);
    // Red equals the index, so no two entries share a colour.
    for (int i = 0; i < 256; ++i) pal.SetColor(i, uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
    for (int type : {kQzPixBilevel, kQzPixIndexed}) {
        QzXMemoryImage src;
        MakeCoordinatePicture(src, type, 120, 90, &pal);
        QzXResizedImage view;
        // Quality 1 asks for blending, yet the sampler must report none: a mix of two indexes
        // would name an unrelated colour. The width shrinks while the height grows.
        ASSERT_EQ(view.Attach(&src, 47, 200, 1), kQzOk);
        EXPECT_EQ(view.GetSampler()->IsInterpolating(), 0);
        EXPECT_EQ(view.GetPixelType(), type);
        EXPECT_EQ(view.GetBlockHeight(), 128);
        EXPECT_EQ(view.GetBlockWidth(), 128);
        const Bytes got = ReadAll(view, 0, 128);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 47; ++x)
                ASSERT_EQ(got[y * 47 + x], CoordinatePixel(type, x * 120 / 47, y * 90 / 200)[0])
                    << type << " at " << x << "," << y;
    }
}

TEST(QzXResizedImage, BigReductionsFetchOnlyTheRowsTheyUse) {
    // 4736 x 4736 seen at 128 x 128 (1:37): one block, 128 rows (or 128 row
    // pairs) of the block's column span rather than the ~4700 rows under it.
    for (int quality : {0, 1}) {
        MadeUpImage src(4736, 4736);
        QzXResizedImage view;
        ASSERT_EQ(view.Attach(&src, 128, 128, quality), kQzOk);
        Bytes buf(128 * 128);
        ASSERT_EQ(view.GetPixels(buf.data(), 128, R(0, 0, 128, 128), 0, 1), kQzOk);
        // A blend needs two source rows for each target row. The limits are 606208 and 1212416
        // pixels, against 22429696 in the whole source.
        const uint64_t rows = quality ? 2 * 128 : 128;
        EXPECT_LE(src.pixelsRead, rows * 4736) << "quality " << quality;
        if (quality == 0) {
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) ASSERT_EQ(buf[y * 128 + x], Hash(x * 37, y * 37));
        }
    }
}

TEST(QzXResizedImage, WritesAndBadSizesAreRefused) {
    QzXMemoryImage src;
    MakeCoordinatePicture(src, kQzPixGray, 10, 10);
    QzXResizedImage view;
    EXPECT_EQ(view.Attach(&src, 0, 5, 0), kQzNotSupported);
    EXPECT_EQ(view.Attach(&src, 5, 40000, 0), kQzNotSupported);
    // Made for a source 9 wide, while the picture is 10 wide; the target size does match.
    QzXBiResample wrong(5, 5, 9, 10);
    EXPECT_EQ(view.AttachWithSamplers(&src, 5, 5, &wrong), kQzNotSupported);
    ASSERT_EQ(view.Attach(&src, 5, 5, 1), kQzOk);
    const uint8_t v[25] = {};
    EXPECT_EQ(view.PutPixels(v, 5, R(0, 0, 5, 5), 0, 1, 0), kQzNotSupported);
    EXPECT_EQ(ReadAll(src, 0)[0], Hash(0, 0));
}

TEST(QzXResizedImage, SamplersWithoutTablesGiveTheSamePixels) {
    QzXMemoryImage src;
    MakeCoordinatePicture(src, kQzPixRGB, 90, 70);
    for (int quality : {0, 1}) {
        QzXResizedImage reference;
        ASSERT_EQ(reference.Attach(&src, 33, 101, quality), kQzOk);
        const Bytes want = ReadAll(reference, 0, 128);
        // Fails the first allocation, then the second, and so on, until an attach finishes without
        // reaching the chosen one.
        for (long n = 1;; ++n) {
            QzXResizedImage view;
            int err;
            {
                // The scope ends before the pixels are read, so the failure can only hit the
                // attach.
                QzAllocationFailure fail(n);
                err = view.Attach(&src, 33, 101, quality);
                // Still pending means the attach made fewer than n allocations, so all its failure
                // points have been tried.
                if (fail.Pending()) break;
            }
            // An attach may succeed despite the failed allocation, but then its pixels must equal
            // the reference.
            if (err == kQzOk)
                EXPECT_EQ(ReadAll(view, 0, 128), want) << "allocation " << n;
            else
                EXPECT_EQ(err, kQzOutOfMemory);
            // Bounds the loop, which has no end condition of its own.
            ASSERT_LT(n, 20);
        }
    }
}

}  // namespace
