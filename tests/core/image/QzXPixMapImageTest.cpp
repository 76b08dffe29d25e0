// Pixel-map pictures: the stored layout movie frames are written in, channel
// subsets of RGB, strides of wide frames.
#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/image/QzXPixMapImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

// The tests look at pixel-map pictures from two sides: through PutPixels and GetPixels, which use
// packed channel bytes, and directly through GetBaseAddress, where an RGB pixel takes four bytes,
// a filler and then R, G, B. Comparing both views pins the stored layout as well as the
// conversion. Rows are padded to a multiple of kRowAlign, so code that steps through the memory
// must use GetRowBytes and not the width.
TEST(QzXPixMapImage, LayoutByType) {
    struct Case {
        int type, w, bits, mask;
        size_t minRowBytes;
    } cases[] = {
        {kQzPixRGB, 5, 32, 7, 20},
        {kQzPixBilevel, 9, 1, 1, 2},
        {kQzPixGray, 5, 8, 1, 5},
        {kQzPixIndexed, 17, 8, 1, 17},
    };
    for (const Case& c : cases) {
        QzXPixMapImage img;
        // Set before Create on purpose: Create puts the resolution back to 75, so a caller who
        // wants another value has to set it afterwards.
        img.SetResolution(300);
        ASSERT_EQ(img.Create(c.type, c.w, 3, nullptr), kQzOk);
        EXPECT_EQ(img.GetBitsPerPixel(), c.bits);
        EXPECT_EQ(img.GetChannelMask(), c.mask);
        EXPECT_GE(img.GetRowBytes(), c.minRowBytes);
        EXPECT_EQ(img.GetRowBytes() % QzXPixMapImage::kRowAlign, 0u);
        EXPECT_EQ(img.GetResolution(), 75);
    }
}

TEST(QzXPixMapImage, RgbPixelsAreStoredXRGB) {
    QzXPixMapImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 3, 2, nullptr), kQzOk);
    const uint8_t* p = img.GetBaseAddress();
    EXPECT_EQ(p[0], 0);  // new pixels: filler 0, colour the background
    EXPECT_EQ(p[1], 255);
    const uint8_t in[6] = {1, 2, 3, 4, 5, 6};
    // The rectangle covers pixels 1 and 2 of row 1. Their six packed bytes land at offsets 4 to 11
    // of that row, each triple behind a filler of 0.
    ASSERT_EQ(img.PutPixels(in, 6, R(1, 1, 3, 2), 0, 1, 0), kQzOk);
    const uint8_t* row = p + img.GetRowBytes();
    EXPECT_EQ(std::vector<uint8_t>(row + 4, row + 12),
              (std::vector<uint8_t>{0, 1, 2, 3, 0, 4, 5, 6}));

    // A frame written straight into the pixel map reads back as R, G, B.
    uint8_t* raw = img.GetBaseAddress();
    // The filler gets a value of its own, so a read that started one byte early would return 99
    // first.
    raw[0] = 99;
    raw[1] = 10;
    raw[2] = 20;
    raw[3] = 30;
    uint8_t out[3];
    ASSERT_EQ(img.GetPixels(out, 3, R(0, 0, 1, 1), kQzChanThree, 1), kQzOk);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{10, 20, 30}));
}

TEST(QzXPixMapImage, SingleChannelsKeepTheOtherBytes) {
    struct Case {
        int channels;
        // The filler starts at 9. Writing one or two channels leaves it at 9, while writing all
        // three stores the whole pixel and resets it to 0.
        std::vector<uint8_t> write, stored, read;  // stored: X R G B of pixel 0 after the write
    } cases[] = {
        {kQzChan0, {77}, {9, 77, 2, 3}, {77}},
        {kQzChan1, {77}, {9, 1, 77, 3}, {77}},
        {kQzChan2, {77}, {9, 1, 2, 77}, {77}},
        {kQzChan0 | kQzChan1, {70, 71}, {9, 70, 71, 3}, {70, 71}},
        {kQzChanThree, {5, 6, 7}, {0, 5, 6, 7}, {5, 6, 7}},
    };
    for (const Case& c : cases) {
        QzXPixMapImage img;
        ASSERT_EQ(img.Create(kQzPixRGB, 1, 1, nullptr), kQzOk);
        const uint8_t start[4] = {9, 1, 2, 3};
        std::memcpy(img.GetBaseAddress(), start, 4);
        ASSERT_EQ(img.PutPixels(c.write.data(), 4, R(0, 0, 1, 1), c.channels, 1, 0), kQzOk);
        EXPECT_EQ(std::vector<uint8_t>(img.GetBaseAddress(), img.GetBaseAddress() + 4), c.stored)
            << c.channels;
        std::vector<uint8_t> back(c.read.size());
        ASSERT_EQ(img.GetPixels(back.data(), 4, R(0, 0, 1, 1), c.channels, 1), kQzOk);
        EXPECT_EQ(back, c.read);
    }
    QzXPixMapImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 1, 1, nullptr), kQzOk);
    uint8_t m = 42;
    EXPECT_EQ(img.GetPixels(&m, 1, R(0, 0, 1, 1), kQzChanMask, 1), kQzNotSupported);
    EXPECT_EQ(m, 42);
}

TEST(QzXPixMapImage, WideFramesKeepEveryRowApart) {
    QzXPixMapImage img;
    ASSERT_EQ(img.Create(kQzPixRGB, 4100, 3, nullptr), kQzOk);
    // Four bytes for each of 4100 pixels make at least 16400 bytes a row.
    EXPECT_GE(img.GetRowBytes(), 4u * 4100);
    std::vector<uint8_t> row(3 * 4100);
    for (int y = 0; y < 3; ++y) {
        // Rows get 10, 11 and 12, and all are written before the first is read back. If the stride
        // were too short, a later row would overwrite the end of an earlier one and the second
        // loop would find the wrong value.
        std::fill(row.begin(), row.end(), uint8_t(10 + y));
        ASSERT_EQ(img.PutPixels(row.data(), row.size(), R(0, y, 4100, y + 1), 0, 1, 0), kQzOk);
    }
    for (int y = 0; y < 3; ++y) {
        ASSERT_EQ(img.GetPixels(row.data(), row.size(), R(0, y, 4100, y + 1), 0, 1), kQzOk);
        for (uint8_t v : row) ASSERT_EQ(v, 10 + y);
    }
}

TEST(QzXPixMapImage, IndexedPaletteAndFailures) {
    QzPalette pal(2);
    pal.SetColor(1, 255, 128, 1);
    QzXPixMapImage img;
    ASSERT_EQ(img.Create(kQzPixIndexed, 4, 4, &pal), kQzOk);
    ASSERT_NE(img.GetPalette(), nullptr);
    EXPECT_EQ(img.GetPalette()->Entry(1).red16, 65535);
    // Eight-bit components widen to sixteen bits by a factor of 257, so 255 reaches the full 65535
    // and 128 becomes 32896.
    EXPECT_EQ(img.GetPalette()->Entry(1).green16, 128 * 257);
    // This picture type does not offer cloning: the answer is null even for a valid picture, so
    // callers must check it.
    EXPECT_EQ(img.Clone(), nullptr);
    EXPECT_EQ(img.AttachPixMap(), kQzNotSupported);
    EXPECT_EQ(img.GetErrorCode(), kQzSubBadInput);
    // An excessive width is refused as unsupported, not reported as a lack of memory.
    EXPECT_EQ(img.Create(kQzPixRGB, 40000, 1, nullptr), kQzNotSupported);
    for (long n = 1; n <= 2; ++n) {
        QzXPixMapImage other;
        // Declared after the picture, so the count starts with what Create allocates. Whether the
        // first or the second allocation fails, Create must report it and leave no base address
        // behind.
        QzAllocationFailure fail(n);
        EXPECT_EQ(other.Create(kQzPixIndexed, 4, 4, &pal), kQzOutOfMemory);
        EXPECT_EQ(other.GetBaseAddress(), nullptr);
    }
}

}  // namespace
