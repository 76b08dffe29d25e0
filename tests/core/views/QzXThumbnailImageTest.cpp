// Thumbnail pictures: the reduced size, the averaging by cells with 16.16
// steps, and cells nothing reached.
#include "core/views/QzXThumbnailImage.h"

#include <gtest/gtest.h>

#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

// Both sides shrink by one ratio, the one that fits the tighter side, and the result is cut to
// whole pixels: 4000 x 3000 in 160 x 160 gives 160 wide and 3000 x 160 / 4000 = 120 high.
TEST(QzXThumbnailImage, ReducedSizeFitsAndNeverEnlarges) {
    struct Case {
        int w, h, maxW, maxH, rw, rh;
    };
    // 100 x 80 already fits, so it stays. For 30000 x 10 the height would be 10 x 160 / 30000,
    // less than one pixel, and is raised to 1; a limit of 0 ends at 1 x 1 in the same way.
    const Case cases[] = {
        {4000, 3000, 160, 160, 160, 120}, {3000, 4000, 160, 160, 120, 160},
        {100, 80, 160, 160, 100, 80},     {1, 30000, 160, 160, 1, 160},  // a side of 0 becomes 1
        {30000, 10, 160, 160, 160, 1},    {50, 50, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        QzXThumbnailImage t;
        ASSERT_EQ(t.Setup(kQzPixRGB, c.w, c.h, 0, c.maxW, c.maxH), kQzOk);
        EXPECT_EQ(t.GetReducedWidth(), c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(t.GetReducedHeight(), c.rh) << c.w << "x" << c.h;
        EXPECT_EQ(t.GetWidth(), c.w) << "reports the source's size";
        EXPECT_EQ(t.GetHeight(), c.h);
        EXPECT_EQ(t.GetChannelMask(), kQzChanThree);
    }
    // A source side of 0 is refused by Setup itself.
    QzXThumbnailImage t;
    EXPECT_EQ(t.Setup(kQzPixRGB, 0, 10, 0, 160, 160), kQzNotSupported);
}

// Every source pixel goes to cell ((x * xStep) >> 16, (y * yStep) >> 16); each
// cell is the integer average of its pixels. Written in bands, with rows
// padded beyond their pixels, as the copy writes them.
TEST(QzXThumbnailImage, AveragesCellsLikeAReference) {
    const int w = 4000, h = 3000, rw = 160, rh = 120;
    auto pixel = [](int x, int y, int k) {
        return uint8_t((x * 7 + y * 13 + k * 50 + (x * y) % 251) & 0xFF);
    };
    QzXThumbnailImage t;
    ASSERT_EQ(t.Setup(kQzPixRGB, w, h, 0, 160, 160), kQzOk);
    // A cell covers about 25 source rows, so bands of 128 cut through cells and the sums must
    // carry on from one PutPixels to the next. The last band starts at 2944 and has only 56 rows.
    const int band = 128;
    const size_t rowBytes = size_t(w) * 3 + 4;
    std::vector<uint8_t> rows(rowBytes * band);
    for (int top = 0; top < h; top += band) {
        const int bottom = std::min(top + band, h);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    rows[size_t(y - top) * rowBytes + size_t(x) * 3 + k] = pixel(x, y, k);
        // Two blocks across, as a block copy would.
        ASSERT_EQ(t.PutPixels(rows.data(), rowBytes, R(0, top, 1500, bottom), 0, 1, 0), kQzOk);
        // The cut at 1500 falls inside a cell: 1500 x 2621 >> 16 is 59, so the right block's first
        // column still belongs to the cell the left block was filling.
        ASSERT_EQ(t.PutPixels(rows.data() + 1500 * 3, rowBytes, R(1500, top, w, bottom), 0, 1, 0),
                  kQzOk);
    }
    // The division drops the fraction: 160 x 65536 / 4000 = 2621.44 becomes 2621. Rounding down
    // keeps the last column, 3999, in cell 159, inside the picture.
    const uint32_t xStep = uint32_t(rw) * 65536 / w, yStep = uint32_t(rh) * 65536 / h;
    std::vector<uint64_t> sum(size_t(rw) * rh * 3), count(size_t(rw) * rh);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t cell =
                size_t((uint64_t(y) * yStep) >> 16) * rw + ((uint64_t(x) * xStep) >> 16);
            ++count[cell];
            for (int k = 0; k < 3; ++k) sum[cell * 3 + k] += pixel(x, y, k);
        }
    std::vector<uint8_t> expected(size_t(rw) * rh * 3);
    for (size_t i = 0; i < count.size(); ++i)
        for (int k = 0; k < 3; ++k)
            expected[i * 3 + k] = count[i] ? uint8_t(sum[i * 3 + k] / count[i]) : 255;
    std::vector<uint8_t> got(size_t(rw) * rh * 3);
    ASSERT_EQ(t.GetThumbnailPixels(got.data(), size_t(rw) * 3, R(0, 0, rw, rh), 0, 1), kQzOk);
    EXPECT_EQ(got, expected);

    // A part of the reduced picture.
    std::vector<uint8_t> part(2 * 3 * 3);
    // The rectangle is 3 cells wide and 2 high with tight rows of 9 bytes; the comparison below
    // covers its first row, cells 10 to 12 of row 5.
    ASSERT_EQ(t.GetThumbnailPixels(part.data(), 9, R(10, 5, 13, 7), 0, 1), kQzOk);
    EXPECT_EQ(std::vector<uint8_t>(part.begin(), part.begin() + 9),
              std::vector<uint8_t>(&expected[(5 * rw + 10) * 3], &expected[(5 * rw + 13) * 3]));
}

// The step is 4 x 65536 / 8 = 32768, so two source rows share a cell row. Writing rows 0 to 3
// fills cell rows 0 and 1 and leaves the lower eight cells without a pixel.
TEST(QzXThumbnailImage, CellsNothingReachedReadWhite) {
    QzXThumbnailImage t;
    ASSERT_EQ(t.Setup(kQzPixGray, 8, 8, 0, 4, 4), kQzOk);
    std::vector<uint8_t> rows(8 * 4, 10);
    ASSERT_EQ(t.PutPixels(rows.data(), 8, R(0, 0, 8, 4), 0, 1, 0), kQzOk);
    std::vector<uint8_t> got(16, 0);
    ASSERT_EQ(t.GetThumbnailPixels(got.data(), 4, R(0, 0, 4, 4), 0, 1), kQzOk);
    EXPECT_EQ(got, (std::vector<uint8_t>{10, 10, 10, 10, 10, 10, 10, 10, 255, 255, 255, 255, 255,
                                         255, 255, 255}));
    uint8_t byte;
    EXPECT_EQ(t.GetPixels(&byte, 1, R(0, 0, 1, 1), 0, 1), kQzNotSupported);
    EXPECT_EQ(t.GetErrorCode(), kQzSubUnavailable);
}

}  // namespace
