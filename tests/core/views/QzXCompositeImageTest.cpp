// Composite views: the base where the overlay is not, the overlay blended
// through its mask where it is, overlays of another type, bit rows.
#include "core/image/QzXMemoryImage.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzXCompositeImage.h"

#include <gtest/gtest.h>

#include <vector>
#include "tests/core/CoreTestSupport.h"

namespace {

// Checks the pixels and errors of a view that lays an overlay picture over a base at a given
// point. Each test fills both pictures with known values, attaches them and compares rows read
// through the view with bytes worked out by hand. The base gives the view its size and pixel type,
// and the overlay's mask, where it has one, decides how much of the overlay shows. The tile memory
// for the tiled overlays is started before each test and ended after it.
class QzXCompositeImageTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 64 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    // The pictures are locals of the test body, so they are destroyed before the tile memory they
    // use is ended.
    void TearDown() override { TmmTerminate(); }
};

TEST_F(QzXCompositeImageTest, OverlayBlendsThroughItsMask) {
    QzXMemoryImage base;
    ASSERT_EQ(base.Create(kQzPixGray, 6, 3, nullptr), kQzOk);
    ASSERT_EQ(base.FillValue(10, base.GetBounds(), 0, 0), kQzOk);
    QzXTmmImage overlay;
    ASSERT_EQ(overlay.Create(kQzPixGray, 3, 2, nullptr), kQzOk);
    ASSERT_EQ(overlay.FillValue(200, overlay.GetBounds(), kQzChanOne, 0), kQzOk);
    // Only overlay pixel (1, 0) is partly covered; placed at (2, 1) it lands on view pixel (3, 1).
    const uint8_t mask[6] = {0, 128, 255, 255, 255, 255};
    ASSERT_EQ(overlay.PutPixels(mask, 3, overlay.GetBounds(), kQzChanMask, 1, 0), kQzOk);

    QzXCompositeImage view;
    ASSERT_EQ(view.Attach(&base, &overlay, QzPoint{2, 1}), kQzOk);
    EXPECT_EQ(view.GetWidth(), 6);
    EXPECT_EQ(view.GetPixelType(), kQzPixGray);
    // Mask 128 weighs the overlay by 129 and the base by 127 out of 256: 25800 + 1270 = 27070, and
    // 27070 >> 8 = 105.
    const uint8_t half = uint8_t((127 * 10 + 129 * 200) >> 8);
    struct Case {
        QzRect r;
        std::vector<uint8_t> rows;
    };
    const Case cases[] = {
        {R(0, 0, 6, 3),
         {10, 10, 10, 10, 10, 10,     //
          10, 10, 10, half, 200, 10,  //
          10, 10, 200, 200, 200, 10}},
        {R(0, 0, 2, 3), {10, 10, 10, 10, 10, 10}},  // overlay outside: the base alone
        {R(3, 2, 5, 3), {200, 200}},
        {R(4, 1, 8, 2), {200, 10, 255, 255}},  // beyond the picture: background
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRows(view, c.r, kQzChanOne, size_t(c.r.Width())), c.rows)
            << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;

    uint8_t px = 0;
    EXPECT_EQ(view.PutPixels(&px, 1, R(0, 0, 1, 1), kQzChanOne, 1, 0), kQzNotSupported);
    EXPECT_EQ(view.GetErrorCode(), kQzSubUnavailable);
}

// An overlay without a mask replaces; one of another type is converted first.
TEST_F(QzXCompositeImageTest, OverlaysWithoutMaskOrOfAnotherType) {
    QzXMemoryImage base;
    ASSERT_EQ(base.Create(kQzPixRGB, 4, 1, nullptr), kQzOk);
    const uint8_t blue[3] = {0, 0, 255};
    ASSERT_EQ(base.FillColor(blue, base.GetBounds(), 0, 0), kQzOk);
    QzXMemoryImage gray;
    ASSERT_EQ(gray.Create(kQzPixGray, 2, 1, nullptr), kQzOk);
    const uint8_t levels[2] = {40, 90};
    ASSERT_EQ(gray.PutPixels(levels, 2, gray.GetBounds(), 0, 1, 0), kQzOk);

    QzXCompositeImage view;
    ASSERT_EQ(view.Attach(&base, &gray, QzPoint{1, 0}), kQzOk);
    // The view answers in the base's type, 4 pixels of 3 bytes, so grey 40 widens to 40, 40, 40.
    EXPECT_EQ(ReadRows(view, R(0, 0, 4, 1), kQzChanThree, 12),
              (std::vector<uint8_t>{0, 0, 255, 40, 40, 40, 90, 90, 90, 0, 0, 255}));
}

TEST_F(QzXCompositeImageTest, BitRowsBlendAtAnyBit) {
    QzXMemoryImage base;
    ASSERT_EQ(base.Create(kQzPixBilevel, 16, 1, nullptr), kQzOk);
    const uint8_t black[2] = {0, 0};
    ASSERT_EQ(base.PutPixels(black, 2, base.GetBounds(), 0, 1, 0), kQzOk);
    QzXTmmImage overlay;  // white, with a mask of bits
    ASSERT_EQ(overlay.Create(kQzPixBilevel, 6, 1, nullptr), kQzOk);
    const uint8_t maskBits = 0xB4;  // 1 0 1 1 0 1
    ASSERT_EQ(overlay.PutPixels(&maskBits, 1, overlay.GetBounds(), kQzChanMask, 1, 0), kQzOk);

    QzXCompositeImage view;
    // The set mask bits land on 3, 5, 6 and 8: 0001 0110 is 0x16, and bit 8 opens the second byte
    // as 0x80.
    ASSERT_EQ(view.Attach(&base, &overlay, QzPoint{3, 0}), kQzOk);
    // Bits 3..8 take the overlay where its mask is set.
    EXPECT_EQ(ReadRows(view, R(0, 0, 16, 1), kQzChanOne, 2), (std::vector<uint8_t>{0x16, 0x80}));
    // Reading from bit 2 shifts the row by two: 0 1 0 1 1 0 1 0 is 0x5A.
    EXPECT_EQ(ReadRows(view, R(2, 0, 10, 1), kQzChanOne, 1), (std::vector<uint8_t>{0x5A}));
}

}  // namespace
