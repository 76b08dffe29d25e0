// Memory pictures: row layout by type, background, bit rows, channel subsets,
// clones.
#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXMemoryImage.h"

#include <gtest/gtest.h>

#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

// Each test builds a small picture with Create, moves rectangles through PutPixels and GetPixels
// with a caller-supplied stride, and compares raw bytes. Rows here are tight: nine bilevel pixels
// take 2 bytes and five RGB pixels take 15. A channel argument of 0 moves the whole stored pixel.
// SetBackground comes before Create, which fills the new picture with that value.
TEST(QzXMemoryImage, RowBytesAndChannelsByType) {
    struct Case {
        int type, w;
        size_t rowBytes;
        int mask;
    } cases[] = {
        {kQzPixBilevel, 9, 2, 1}, {kQzPixBilevel, 8, 1, 1}, {kQzPixCMYK, 9, 36, 15},
        {kQzPixRGB, 5, 15, 7},    {kQzPixBGR, 5, 15, 7},    {kQzPixGray, 5, 5, 1},
        {kQzPixIndexed, 5, 5, 1}, {kQzPixHSV, 5, 5, 1},     {kQzPixYCC, 5, 5, 1},
    };
    for (const Case& c : cases) {
        QzXMemoryImage img;
        ASSERT_EQ(img.Create(c.type, c.w, 2, nullptr), kQzOk);
        EXPECT_EQ(img.GetRowBytes(), c.rowBytes) << "type " << c.type;
        EXPECT_EQ(img.GetChannelMask(), c.mask) << "type " << c.type;
        EXPECT_EQ(img.GetResolution(), 75);
    }
}

TEST(QzXMemoryImage, NewPicturesReadAsTheBackground) {
    for (int bg : {255, 7}) {
        QzXMemoryImage img;
        img.SetBackground(uint8_t(bg));
        ASSERT_EQ(img.Create(kQzPixRGB, 4, 3, nullptr), kQzOk);
        // 4 x 3 pixels of 3 bytes make 36, at 12 bytes a row. The buffer starts at 0, which
        // matches neither background, so a byte GetPixels leaves out would show.
        std::vector<uint8_t> buf(36, 0);
        ASSERT_EQ(img.GetPixels(buf.data(), 12, img.GetBounds(), 0, 1), kQzOk);
        for (uint8_t v : buf) EXPECT_EQ(v, bg);
    }
}

TEST(QzXMemoryImage, BitRowsChangeOnlyTheirBits) {
    QzXMemoryImage img;
    ASSERT_EQ(img.Create(kQzPixBilevel, 30, 3, nullptr), kQzOk);
    const uint8_t zeros[2] = {0, 0};
    // The span covers x 10 to 19, from the third bit of byte 1 to the fourth bit of byte 2, so
    // both end bytes are shared with pixels that must stay 1. The source is read from its own
    // first bit, not from bit 10. With a single row, the stride of 0 is enough.
    ASSERT_EQ(img.PutPixels(zeros, 0, R(10, 1, 20, 2), 0, 1, 0), kQzOk);
    uint8_t row[4];
    for (int y = 0; y < 3; ++y) {
        ASSERT_EQ(img.GetPixels(row, 4, R(0, y, 30, y + 1), 0, 1), kQzOk);
        for (int x = 0; x < 30; ++x) {
            // The leftmost pixel is the highest bit: x = 10 is in row[1], shifted down by 5.
            const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(bit, (y == 1 && x >= 10 && x < 20) ? 0 : 1) << x << "," << y;
        }
    }
    // Reading the written span back starts at the caller's first bit and keeps
    // the caller's bits beyond it.
    uint8_t back[2] = {0xFF, 0xFF};
    ASSERT_EQ(img.GetPixels(back, 2, R(10, 1, 20, 2), 0, 1), kQzOk);
    EXPECT_EQ(back[0], 0x00);
    // Ten pixels fill back[0] and the top two bits of back[1]. Those two become 0 and the other
    // six keep their 1s, which gives 0x3F.
    EXPECT_EQ(back[1], 0x3F);
}

TEST(QzXMemoryImage, ChannelSubsetsPickTheirBytes) {
    QzXMemoryImage img;
    ASSERT_EQ(img.Create(kQzPixCMYK, 2, 1, nullptr), kQzOk);
    const uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(img.PutPixels(px, 8, R(0, 0, 2, 1), 0, 1, 0), kQzOk);
    struct Case {
        int channels;
        std::vector<uint8_t> want;
    } cases[] = {
        {kQzChan1, {2, 6}},
        {kQzChan0 | kQzChan2, {1, 3, 5, 7}},
        {kQzChan3, {4, 8}},
        {kQzChanThree, {1, 2, 3, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // The buffer holds exactly the chosen channels of two pixels, packed without gaps and in
        // channel order: channels 0 and 2 of {1,2,3,4} and {5,6,7,8} come out as 1, 3, 5, 7.
        std::vector<uint8_t> buf(c.want.size());
        ASSERT_EQ(img.GetPixels(buf.data(), buf.size(), R(0, 0, 2, 1), c.channels, 1), kQzOk);
        EXPECT_EQ(buf, c.want) << c.channels;
    }
    const uint8_t k[2] = {90, 91};
    // Writing one channel takes one source byte per pixel and must leave the neighbours alone: 90
    // and 91 replace the 4 and the 8.
    ASSERT_EQ(img.PutPixels(k, 2, R(0, 0, 2, 1), kQzChan3, 1, 0), kQzOk);
    uint8_t all[8];
    ASSERT_EQ(img.GetPixels(all, 8, R(0, 0, 2, 1), 0, 1), kQzOk);
    EXPECT_EQ(std::vector<uint8_t>(all, all + 8), (std::vector<uint8_t>{1, 2, 3, 90, 5, 6, 7, 91}));

    // A channel the picture does not carry is refused, not read past the row.
    uint8_t mask[2] = {42, 42};
    EXPECT_EQ(img.GetPixels(mask, 2, R(0, 0, 2, 1), kQzChanMask, 1), kQzNotSupported);
    EXPECT_EQ(img.GetErrorCode(), kQzSubUnavailable);
    EXPECT_EQ(mask[0], 42);
}

TEST(QzXMemoryImage, IndexedPicturesOwnACopyOfThePalette) {
    QzPalette pal(2);
    pal.SetColor(1, 9, 8, 7);
    QzXMemoryImage img;
    ASSERT_EQ(img.Create(kQzPixIndexed, 3, 3, &pal), kQzOk);
    ASSERT_NE(img.GetPalette(), nullptr);
    // The addresses must differ while the colours agree, so the caller's palette can change or go
    // away without touching the picture.
    EXPECT_NE(img.GetPalette(), &pal);
    EXPECT_EQ(img.GetPalette()->IsEqual(pal), 1);
    QzXMemoryImage rgb;
    // A palette passed for a type that has no use for one is ignored; Create still succeeds.
    ASSERT_EQ(rgb.Create(kQzPixRGB, 3, 3, &pal), kQzOk);
    EXPECT_EQ(rgb.GetPalette(), nullptr);
}

TEST(QzXMemoryImage, ClonesAreDeepAndIndependent) {
    QzPalette pal(3);
    QzXMemoryImage img;
    img.SetBackground(5);
    ASSERT_EQ(img.Create(kQzPixIndexed, 6, 4, &pal), kQzOk);
    img.SetResolution(144);
    QzXImage* copy = img.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 6);
    EXPECT_EQ(copy->GetHeight(), 4);
    EXPECT_EQ(copy->GetResolution(), 144);
    ASSERT_NE(copy->GetPalette(), nullptr);
    EXPECT_NE(copy->GetPalette(), img.GetPalette());
    const uint8_t one = 1;
    // The write goes to the original after cloning. The clone still reads the background 5 at that
    // pixel, so the two share no pixel memory.
    ASSERT_EQ(img.PutPixels(&one, 1, R(0, 0, 1, 1), 0, 1, 0), kQzOk);
    uint8_t v = 0;
    ASSERT_EQ(copy->GetPixels(&v, 1, R(0, 0, 1, 1), 0, 1), kQzOk);
    EXPECT_EQ(v, 5);
    delete copy;

    // A clone that cannot get all its memory is no clone at all.
    for (long n = 1;; ++n) {
        // Makes the n-th allocation fail. While Clone reaches that allocation, it must return
        // null; once the failure is still pending afterwards, Clone needed fewer than n
        // allocations and must have succeeded, which ends the loop.
        QzAllocationFailure fail(n);
        QzXImage* c = img.Clone();
        if (fail.Pending()) {
            ASSERT_NE(c, nullptr);
            delete c;
            break;
        }
        EXPECT_EQ(c, nullptr) << "allocation " << n;
        // Bounds the loop: a Clone that still runs into the failure at n = 10 stops the test
        // instead of letting it go on.
        ASSERT_LT(n, 10);
    }
}

}  // namespace
