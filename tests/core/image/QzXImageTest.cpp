// The picture base: clipping, mask-weighted writes, block fills, refused sizes,
// CopyFrom and the aspect fit, shown on memory pictures and on a small
// test picture that carries a selection mask.
#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzProgress.h"
#include "core/image/QzStorageRows.h"
#include "core/image/QzXImage.h"
#include "core/image/QzXMemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

// RGB (or CMYK) pixels with a selection mask, stored mask byte first like
// the tiled memory: M, R, G, B (M, C, M, Y, K).
class MaskedImage : public QzXImage
{
public:
    MaskedImage(int w, int h, int type = kQzPixRGB)
        : bpp_(type == kQzPixCMYK ? 5 : 4), store_(size_t(w) * h * bpp_, 0) {
        pixelType_ = type;
        width_ = int16_t(w);
        height_ = int16_t(h);
        channelMask_ = (type == kQzPixCMYK ? kQzChanFour : kQzChanThree) | kQzChanMask;
    }
    int HasMask() override { return hasMask_; }
    void SetHasMask(int flag) override { hasMask_ = flag; }
    int DoGetPixels(uint8_t* b, size_t rb, const QzRect& r, int ch, int) override {
        return Rows().Move(b, rb, r, ch, false) == 0 ? 0 : SetErrorCode(kQzSubUnavailable);
    }
    int DoPutPixels(const uint8_t* b, size_t rb, const QzRect& r, int ch, int) override {
        return Rows().Move(const_cast<uint8_t*>(b), rb, r, ch, true) == 0
                   ? 0
                   : SetErrorCode(kQzSubUnavailable);
    }
    uint8_t* Pixel(int x, int y) { return &store_[(size_t(y) * width_ + x) * bpp_]; }

private:
    QzStorageRows Rows() { return {store_.data(), size_t(width_) * bpp_, 0, 0, channelMask_}; }
    size_t bpp_;
    std::vector<uint8_t> store_;
    int hasMask_ = 1;
};

// A memory picture that records the rectangles its storage is written in.
class RecordingImage : public QzXMemoryImage
{
public:
    // The record is kept in order, from one thread.
    bool AllowsConcurrentBlocks() override { return false; }
    int DoPutPixels(const uint8_t* b, size_t rb, const QzRect& r, int ch, int f) override {
        puts.push_back(r);
        rowBytes.push_back(rb);
        return QzXMemoryImage::DoPutPixels(b, rb, r, ch, f);
    }
    std::vector<QzRect> puts;
    std::vector<size_t> rowBytes;
};

// A gray picture whose pixel (x, y) is x + 16 y.
void MakeCounting(QzXMemoryImage& img, int w, int h) {
    ASSERT_EQ(img.Create(kQzPixGray, w, h, nullptr), kQzOk);
    std::vector<uint8_t> row(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[x] = uint8_t(x + 16 * y);
        ASSERT_EQ(img.PutPixels(row.data(), w, R(0, y, w, y + 1), 0, 1, 0), kQzOk);
    }
}

TEST(QzXImage, ClippedReadsFillWithTheBackground) {
    QzXMemoryImage img;
    img.SetBackground(200);
    MakeCounting(img, 5, 4);
    struct Case {
        QzRect rect;
        int channels;
    } cases[] = {
        {R(-2, -3, 2, 1), 1},  // reaches in from above left
        {R(3, 2, 8, 6), 1},    // out over the right and bottom
        {R(-4, 0, -1, 2), 1},  // wholly left of the picture
        {R(0, 10, 5, 12), 0},  // wholly below, own channels
        {R(-1, -1, 6, 5), 1},  // larger on every side
    };
    for (const Case& c : cases) {
        const int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
        const size_t rb = size_t(w) + 3;  // rows wider than the pixels
        std::vector<uint8_t> buf(rb * h, 0xAB);
        ASSERT_EQ(img.GetPixels(buf.data(), rb, c.rect, c.channels, 1), kQzOk);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int px = c.rect.left + x, py = c.rect.top + y;
                const bool inside = px >= 0 && py >= 0 && px < 5 && py < 4;
                EXPECT_EQ(buf[y * rb + x], inside ? uint8_t(px + 16 * py) : 200)
                    << "rect " << c.rect.left << "," << c.rect.top << " at " << x << "," << y;
            }
    }
}

TEST(QzXImage, OutsideMaskReadsZeroOnlyForTheMaskAlone) {
    MaskedImage img(4, 4);
    img.SetBackground(255);
    struct Case {
        int channels;
        std::vector<uint8_t> pixel;  // what one outside pixel reads as
    } cases[] = {
        {kQzChanMask, {0}},
        {kQzChanMask | kQzChanThree, {255, 255, 255, 255}},
        {kQzChanThree, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buf(c.pixel.size() * 2, 0x11);
        ASSERT_EQ(img.GetPixels(buf.data(), buf.size(), R(10, 10, 12, 11), c.channels, 1), kQzOk);
        for (size_t i = 0; i < buf.size(); ++i) EXPECT_EQ(buf[i], c.pixel[i % c.pixel.size()]);
    }
}

TEST(QzXImage, BackgroundPixelsOfBitRowsTakeWholeBytes) {
    QzXMemoryImage img;
    ASSERT_EQ(img.Create(kQzPixBilevel, 20, 2, nullptr), kQzOk);
    struct Case {
        int channels;
        std::vector<uint8_t> bytes;  // 10 pixels: 2 bytes, the rest untouched
    } cases[] = {
        {kQzChanOne, {0xFF, 0xFF, 0x11, 0x11}},
        {kQzChanMask, {0x00, 0x00, 0x11, 0x11}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buf(4, 0x11);
        img.FillBackgroundPixels(buf.data(), 10, c.channels);
        EXPECT_EQ(buf, c.bytes) << c.channels;
    }
}

TEST(QzXImage, MaskAndColourRowsPutTheMaskFirst) {
    MaskedImage img(2, 1);
    const uint8_t in[] = {9, 1, 2, 3, 8, 4, 5, 6};  // M R G B, M R G B
    ASSERT_EQ(img.PutPixels(in, 8, R(0, 0, 2, 1), 0x87, 1, 0), kQzOk);
    uint8_t mask[2], rgb[6];
    ASSERT_EQ(img.GetPixels(mask, 2, R(0, 0, 2, 1), kQzChanMask, 1), kQzOk);
    ASSERT_EQ(img.GetPixels(rgb, 6, R(0, 0, 2, 1), kQzChanThree, 1), kQzOk);
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + 2), (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(QzXImage, ClippedWritesTouchOnlyTheOverlap) {
    RecordingImage img;
    MakeCounting(img, 5, 4);
    img.puts.clear();
    std::vector<uint8_t> buf(4 * 4, 0);
    for (int i = 0; i < 16; ++i) buf[i] = uint8_t(100 + i);
    ASSERT_EQ(img.PutPixels(buf.data(), 4, R(-2, -1, 2, 3), 1, 1, 0), kQzOk);
    ASSERT_EQ(img.puts.size(), 1u);
    EXPECT_TRUE(QzRect::IsEqual(img.puts[0], R(0, 0, 2, 3)));
    uint8_t got[5 * 4];
    ASSERT_EQ(img.GetPixels(got, 5, R(0, 0, 5, 4), 1, 1), kQzOk);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool written = x < 2 && y < 3;
            EXPECT_EQ(got[y * 5 + x], written ? buf[(y + 1) * 4 + x + 2] : uint8_t(x + 16 * y));
        }
    img.puts.clear();
    EXPECT_EQ(img.PutPixels(buf.data(), 4, R(5, 0, 9, 4), 1, 1, 0), kQzOk);  // wholly outside
    EXPECT_TRUE(img.puts.empty());
}

TEST(QzXImage, BilevelClippedRowsStayBitAligned) {
    QzXMemoryImage img;
    ASSERT_EQ(img.Create(kQzPixBilevel, 20, 2, nullptr), kQzOk);
    const uint8_t zero[3] = {0, 0, 0};
    ASSERT_EQ(img.PutPixels(zero, 3, R(0, 0, 20, 1), 0, 1, 0), kQzOk);
    // Row 0 all black, row 1 still white; read from x = -3 so the picture's
    // first pixel lands on bit 3 of the caller's first byte.
    uint8_t buf[2][3];
    ASSERT_EQ(img.GetPixels(&buf[0][0], 3, R(-3, 0, 13, 2), 0, 1), kQzOk);
    EXPECT_EQ(buf[0][0], 0xE0);  // 3 background (white) bits, then black
    EXPECT_EQ(buf[0][1], 0x00);
    EXPECT_EQ(buf[1][0], 0xFF);
    // Write 0b1010... starting 5 pixels left of the picture.
    const uint8_t pattern[2] = {0xAA, 0xAA};
    ASSERT_EQ(img.PutPixels(pattern, 2, R(-5, 0, 11, 1), 0, 1, 0), kQzOk);
    uint8_t row[3];
    ASSERT_EQ(img.GetPixels(row, 3, R(0, 0, 20, 1), 0, 1), kQzOk);
    // Pattern bits 5..15 land on pixels 0..10: 0 1 0 1 0 1 0 1 0 1 0, then black.
    EXPECT_EQ(row[0], 0x55);
    EXPECT_EQ(row[1], 0x40);
    EXPECT_EQ(row[2] & 0xF0, 0x00);
}

TEST(QzXImage, MaskWeightedWritesBlendByTheMask) {
    // Old 40, new 240, blended by the mask byte m with the weight w = m below
    // 128 and m + 1 from 128 on: ((256 - w) 40 + w 240) >> 8.
    const uint8_t oldV = 40, newV = 240;
    const struct {
        int mask;
        uint8_t want;
    } cases[] = {
        {0, 40},     // w 0: the old byte
        {1, 40},     // w 1: (255 x 40 + 240) >> 8 = 10440 >> 8
        {127, 139},  // w 127: (129 x 40 + 127 x 240) >> 8 = 35640 >> 8
        {128, 140},  // w 129: (127 old + 129 new) >> 8 = 36040 >> 8
        {200, 197},  // w 201: (55 x 40 + 201 x 240) >> 8 = 50440 >> 8
        {254, 239},  // w 255: (40 + 255 x 240) >> 8 = 61240 >> 8
        {255, 240},  // w 256: the new byte
    };
    for (const auto& c : cases) {
        MaskedImage img(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                uint8_t* p = img.Pixel(x, y);
                p[0] = uint8_t(c.mask);
                p[1] = p[2] = p[3] = oldV;
            }
        const std::vector<uint8_t> in(2 * 9, newV);
        ASSERT_EQ(img.PutPixels(in.data(), 9, R(0, 0, 3, 2), kQzChanThree, 1, 1), kQzOk);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 1; k < 4; ++k)
                    EXPECT_EQ(img.Pixel(x, y)[k], c.want) << "mask " << c.mask;
    }
}

// Pixels of five bytes (the mask with CMYK) blend like any other: every byte,
// the mask byte too, by the weight of the mask byte the picture holds.
TEST(QzXImage, MaskWeightedWritesBlendFiveBytePixels) {
    const struct {
        int mask;
        std::vector<uint8_t> want;  // M, C, M, Y, K after the write
    } cases[] = {
        {0, {0, 10, 20, 30, 40}},  // w 0: as they were
        // w 201: ((55 old + 201 new) >> 8), e.g. C: (550 + 50250) >> 8 = 198
        {200, {82, 198, 192, 187, 181}},
        {255, {50, 250, 240, 230, 220}},  // w 256: the new bytes
    };
    for (const auto& c : cases) {
        MaskedImage img(2, 1, kQzPixCMYK);
        for (int x = 0; x < 2; ++x) {
            const uint8_t old[5] = {uint8_t(c.mask), 10, 20, 30, 40};
            std::copy(old, old + 5, img.Pixel(x, 0));
        }
        const uint8_t in[10] = {50, 250, 240, 230, 220, 50, 250, 240, 230, 220};
        ASSERT_EQ(img.PutPixels(in, 10, R(0, 0, 2, 1), kQzChanFour | kQzChanMask, 1, 1), kQzOk);
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(std::vector<uint8_t>(img.Pixel(x, 0), img.Pixel(x, 0) + 5), c.want)
                << "mask " << c.mask;
    }
}

TEST(QzXImage, MaskWeightingNeedsAMaskAndTheFlag) {
    struct Case {
        int hasMask, throughMask;
        uint8_t want;
    } cases[] = {{1, 1, 10}, {0, 1, 99}, {1, 0, 99}};
    for (const Case& c : cases) {
        MaskedImage img(1, 1);
        img.SetHasMask(c.hasMask);
        uint8_t* p = img.Pixel(0, 0);
        p[0] = 0;  // not selected
        p[1] = p[2] = p[3] = 10;
        const uint8_t in[3] = {99, 99, 99};
        ASSERT_EQ(img.PutPixels(in, 3, R(0, 0, 1, 1), kQzChanThree, 1, c.throughMask), kQzOk);
        EXPECT_EQ(p[1], c.want);
    }
}

TEST(QzXImage, MaskWeightedWritesClipAndReportOutOfMemory) {
    MaskedImage img(2, 2);
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = img.Pixel(i % 2, i / 2);
        p[0] = 255;
        p[1] = p[2] = p[3] = 1;
    }
    const uint8_t in[2 * 6] = {};
    {
        QzAllocationFailure fail(1);
        EXPECT_EQ(img.PutPixels(in, 6, R(-1, -1, 1, 1), kQzChanThree, 1, 1), kQzOutOfMemory);
    }
    EXPECT_EQ(img.Pixel(0, 0)[1], 1);  // unchanged after the failure
    ASSERT_EQ(img.PutPixels(in, 6, R(-1, -1, 1, 1), kQzChanThree, 1, 1), kQzOk);
    EXPECT_EQ(img.Pixel(0, 0)[1], 0);
    EXPECT_EQ(img.Pixel(1, 1)[1], 1);  // outside the written rectangle
}

TEST(QzXImage, FillsWalkTheRectangleIn64By64Blocks) {
    struct Case {
        QzRect rect;
        std::vector<QzRect> blocks;  // as they reach the storage, clipped
    } cases[] = {
        {R(10, 5, 150, 140),
         {R(10, 5, 74, 69), R(74, 5, 138, 69), R(138, 5, 150, 69), R(10, 69, 74, 133),
          R(74, 69, 138, 133), R(138, 69, 150, 133), R(10, 133, 74, 140), R(74, 133, 138, 140),
          R(138, 133, 150, 140)}},
        {R(-30, -70, 40, 10),  // blocks start at the rectangle, then clip
         {R(0, 0, 34, 10), R(34, 0, 40, 10)}},
        {R(0, 0, 64, 64), {R(0, 0, 64, 64)}},
        {R(5, 5, 5, 9), {}},
    };
    for (const Case& c : cases) {
        RecordingImage img;
        ASSERT_EQ(img.Create(kQzPixRGB, 160, 150, nullptr), kQzOk);
        ASSERT_EQ(img.FillValue(77, c.rect, 0, 0), kQzOk);
        ASSERT_EQ(img.puts.size(), c.blocks.size());
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            EXPECT_TRUE(QzRect::IsEqual(img.puts[i], c.blocks[i])) << i;
            EXPECT_EQ(img.rowBytes[i], 3u * 64);
        }
    }
    // The fill reaches exactly the rectangle.
    QzXMemoryImage img;
    ASSERT_EQ(img.Create(kQzPixGray, 100, 80, nullptr), kQzOk);
    ASSERT_EQ(img.FillValue(3, R(7, 9, 90, 75), 1, 0), kQzOk);
    std::vector<uint8_t> all(100 * 80);
    ASSERT_EQ(img.GetPixels(all.data(), 100, img.GetBounds(), 1, 1), kQzOk);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(all[y * 100 + x], (x >= 7 && x < 90 && y >= 9 && y < 75) ? 3 : 255);
}

TEST(QzXImage, FillColorByChannelSetSize) {
    struct Case {
        int type, channels;
        std::vector<uint8_t> want;  // the first pixel afterwards
    } cases[] = {
        {kQzPixRGB, kQzChanThree, {10, 20, 30}},
        {kQzPixRGB, 0, {10, 20, 30}},
        {kQzPixGray, kQzChanOne, {10}},                     // one byte: the first colour byte
        {kQzPixRGB, kQzChan0 | kQzChan1, {255, 255, 255}},  // two bytes: nothing
        {kQzPixCMYK, kQzChanFour, {255, 255, 255, 255}},    // four bytes: nothing
    };
    const uint8_t colour[4] = {10, 20, 30, 40};
    for (const Case& c : cases) {
        QzXMemoryImage img;
        ASSERT_EQ(img.Create(c.type, 70, 66, nullptr), kQzOk);
        ASSERT_EQ(img.FillColor(colour, img.GetBounds(), c.channels, 0), kQzOk);
        std::vector<uint8_t> px(c.want.size());
        for (const QzRect& at : {R(0, 0, 1, 1), R(69, 65, 70, 66)}) {
            ASSERT_EQ(img.GetPixels(px.data(), px.size(), at, 0, 1), kQzOk);
            EXPECT_EQ(px, c.want) << "type " << c.type << " channels " << c.channels;
        }
    }
}

TEST(QzXImage, FillsReportOutOfMemoryAndStop) {
    QzXMemoryImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 10, 10, nullptr), kQzOk);
    const uint8_t colour[3] = {1, 2, 3};
    QzAllocationFailure fail(1);
    EXPECT_EQ(img.FillValue(0, img.GetBounds(), 0, 0), kQzOutOfMemory);
    QzAllocationFailure fail2(1);
    EXPECT_EQ(img.FillColor(colour, img.GetBounds(), 0, 0), kQzOutOfMemory);
}

TEST(QzXImage, CreateRefusesSizesOutside16Bits) {
    struct Case {
        int type, w, h, want;
    } cases[] = {
        {kQzPixRGB, 0, 1, kQzNotSupported},
        {kQzPixRGB, 1, 0, kQzNotSupported},
        {kQzPixRGB, -5, 3, kQzNotSupported},
        {kQzPixRGB, 3, -1, kQzNotSupported},
        {kQzPixRGB, 32768, 1, kQzNotSupported},
        {kQzPixGray, 1, 32768, kQzNotSupported},
        {kQzPixRGB, 70000, 1, kQzNotSupported},
        {kQzPixGray, 32767, 1, kQzOk},
        {kQzPixBilevel, 1, 32767, kQzOk},
        {-1, 4, 4, kQzNotSupported},
        {11, 4, 4, kQzNotSupported},
    };
    for (const Case& c : cases) {
        QzXMemoryImage img;
        EXPECT_EQ(img.Create(c.type, c.w, c.h, nullptr), c.want) << c.w << "x" << c.h;
        if (c.want != kQzOk) {
            EXPECT_EQ(img.GetErrorCode(), kQzSubBadInput);
            EXPECT_FALSE(img.HasStorage());
            EXPECT_EQ(img.GetWidth(), 0);
        }
    }
    QzXImage base;
    EXPECT_EQ(base.Create(kQzPixRGB, 4, 4, nullptr), kQzNotSupported);
    EXPECT_EQ(base.GetErrorCode(), kQzSubUnavailable);
}

TEST(QzXImage, CopyFromCopiesPixelsAndResolution) {
    struct Case {
        int type, w, h;
    } cases[] = {{kQzPixRGB, 300, 130}, {kQzPixBilevel, 200, 3}, {kQzPixGray, 1, 1}};
    for (const Case& c : cases) {
        QzXMemoryImage src;
        ASSERT_EQ(src.Create(c.type, c.w, c.h, nullptr), kQzOk);
        src.SetResolution(300);
        const size_t rb = src.GetRowBytes();
        std::vector<uint8_t> pixels(rb * c.h);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + i / 13);
        ASSERT_EQ(src.PutPixels(pixels.data(), rb, src.GetBounds(), 0, 1, 0), kQzOk);

        QzXMemoryImage dst;
        ASSERT_EQ(dst.CopyFrom(&src, nullptr), kQzOk);
        EXPECT_EQ(dst.GetPixelType(), c.type);
        EXPECT_EQ(dst.GetResolution(), 300);
        std::vector<uint8_t> back(rb * c.h);
        ASSERT_EQ(dst.GetPixels(back.data(), rb, dst.GetBounds(), 0, 1), kQzOk);
        EXPECT_EQ(back, pixels);
    }
}

// A progress that asks to cancel once it has been asked n times. Its nested
// levels ask it, as the levels of one user-interface context share its
// cancel request.
class CancellingProgress : public QzNullProgress
{
public:
    explicit CancellingProgress(int n) : n_(n) {}
    int IsCancelled() override { return ++asked > n_ ? 1 : 0; }
    std::unique_ptr<QzProgress> MakeChild() override { return std::make_unique<Level>(*this); }
    int asked = 0;

private:
    struct Level : QzNullProgress {
        explicit Level(QzProgress& top) : top_(top) {}
        int IsCancelled() override { return top_.IsCancelled(); }
        std::unique_ptr<QzProgress> MakeChild() override { return std::make_unique<Level>(top_); }
        QzProgress& top_;
    };
    int n_;
};

TEST(QzXImage, CopyFromStopsWhenCancelledAndReleases) {
    QzXMemoryImage src;
    ASSERT_EQ(src.Create(kQzPixGray, 300, 300, nullptr), kQzOk);
    QzXMemoryImage dst;
    CancellingProgress progress(1);  // cancelled after the second block
    EXPECT_EQ(dst.CopyFrom(&src, &progress), kQzCancelled);
    EXPECT_EQ(progress.asked, 2);
    EXPECT_FALSE(dst.HasStorage());
}

TEST(QzXImage, OutOfMemoryAnswersTwoOnEveryAllocation) {
    QzPalette pal(4);
    QzXMemoryImage src;
    ASSERT_EQ(src.Create(kQzPixIndexed, 40, 30, &pal), kQzOk);
    // Fail each allocation of CopyFrom in turn until it gets through.
    for (long n = 1;; ++n) {
        QzXMemoryImage dst;
        QzAllocationFailure fail(n);
        const int err = dst.CopyFrom(&src, nullptr);
        if (fail.Pending()) {
            ASSERT_EQ(err, kQzOk);
            ASSERT_NE(dst.GetPalette(), nullptr);
            break;
        }
        EXPECT_EQ(err, kQzOutOfMemory) << "allocation " << n;
        EXPECT_FALSE(dst.HasStorage());
        ASSERT_LT(n, 20);
    }
}

TEST(QzXImage, FitRectToAspectCentres) {
    struct Case {
        int w, h;
        QzRect box, want;
    } cases[] = {
        {200, 100, R(0, 0, 100, 100), R(0, 25, 100, 75)},
        {100, 200, R(0, 0, 100, 100), R(25, 0, 75, 100)},
        {100, 100, R(10, 10, 50, 30), R(20, 10, 40, 30)},
        {300, 100, R(0, 0, 90, 20), R(15, 0, 75, 20)},  // wide box: height decides
        {100, 300, R(0, 0, 20, 90), R(0, 15, 20, 75)},  // tall box: width decides
        {101, 100, R(0, 0, 10, 7), R(1, 0, 9, 7)},      // 7 wide, odd difference: 8
        {1000, 1, R(0, 0, 10, 10), R(0, 4, 10, 6)},     // height 0 -> 1, odd: 2
        {1, 1000, R(0, 0, 10, 10), R(4, 0, 6, 10)},     // width 0 -> 1, odd: 2
    };
    for (const Case& c : cases) {
        QzXMemoryImage img;
        ASSERT_EQ(img.Create(kQzPixGray, c.w, c.h, nullptr), kQzOk);
        QzRect box = c.box;
        img.FitRectToAspect(box);
        EXPECT_TRUE(QzRect::IsEqual(box, c.want))
            << c.w << "x" << c.h << ": " << box.left << "," << box.top << "," << box.right << ","
            << box.bottom;
    }
}

TEST(QzXImage, ViewsForwardTheSelectionToTheirSource) {
    struct View : QzXImage {
        explicit View(QzXImage* s) {
            source_ = s;
            CopyAttributes(*s);
        }
    };
    MaskedImage src(6, 4);
    View view(&src);
    EXPECT_EQ(view.HasMask(), 1);
    view.SetHasMask(0);
    EXPECT_EQ(src.HasMask(), 0);
    const uint8_t in[3] = {7, 8, 9};
    ASSERT_EQ(view.PutPixels(in, 3, R(1, 1, 2, 2), kQzChanThree, 1, 0), kQzOk);
    EXPECT_EQ(src.Pixel(1, 1)[1], 7);
    QzRect sel;
    QzXImage lone;
    lone.GetSelectionRect(sel);
    EXPECT_TRUE(QzRect::IsEqual(sel, R(0, 0, 0, 0)));
    EXPECT_EQ(lone.DoGetPixels(nullptr, 0, R(0, 0, 0, 0), 0, 1), kQzNotSupported);
}

}  // namespace
