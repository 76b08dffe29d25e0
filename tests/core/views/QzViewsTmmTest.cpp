// Views and copies over tiled-memory pictures, which always carry the
// selection mask and keep a bilevel picture's mask as bits: copies between a
// bilevel picture and one of another type carry the selection over, and
// masked writes through a turned bilevel picture keep to the selection.
#include "ViewTestSupport.h"

#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzX180Image.h"
#include "core/views/QzX90LImage.h"
#include "core/views/QzXMirrorImage.h"

namespace {

using namespace viewtest;

class ViewsOnTiledMemory : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 64 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }

    // A 16 x 4 bilevel picture, black, its left half selected.
    static void MakeHalfSelected(QzXTmmImage& img) {
        ASSERT_EQ(img.Create(kQzPixBilevel, 16, 4, nullptr), kQzOk);
        ASSERT_EQ(img.FillValue(0, img.GetBounds(), kQzChanOne, 0), kQzOk);
        const uint8_t bits[8] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
        ASSERT_EQ(img.PutPixels(bits, 2, img.GetBounds(), kQzChanMask, 1, 0), kQzOk);
        img.SetHasMask(1);
    }
};

TEST_F(ViewsOnTiledMemory, CopiesCarryABilevelSelectionToOtherTypes) {
    QzXTmmImage bits, rgb, back;
    MakeHalfSelected(bits);
    ASSERT_EQ(rgb.Create(kQzPixRGB, 16, 4, nullptr), kQzOk);
    ASSERT_EQ(CopyImage(&rgb, &bits, kQzChanOne | kQzChanMask, 0, nullptr, 0), kQzOk);
    const Bytes mask = ReadAll(rgb, kQzChanMask);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(mask[y * 16 + x], x < 8 ? 255 : 0) << x << "," << y;
    EXPECT_EQ(ReadAll(rgb, kQzChanThree), Bytes(16 * 4 * 3, 0));

    // And back again, as bits.
    ASSERT_EQ(back.Create(kQzPixBilevel, 16, 4, nullptr), kQzOk);
    ASSERT_EQ(CopyImage(&back, &rgb, kQzChanThree | kQzChanMask, 0, nullptr, 0), kQzOk);
    Bytes maskBits(8, 0);
    ASSERT_EQ(back.GetPixels(maskBits.data(), 2, back.GetBounds(), kQzChanMask, 1), kQzOk);
    EXPECT_EQ(maskBits, (Bytes{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}));
}

TEST_F(ViewsOnTiledMemory, MaskedWritesThroughTurnedBilevelPicturesKeepToTheSelection) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        QzXTmmImage img;
        MakeHalfSelected(img);
        QzXMirrorImage mirror;
        QzX180Image half;
        QzX90LImage left;
        QzXImage* view = kind == 0   ? static_cast<QzXImage*>(&mirror)
                         : kind == 1 ? static_cast<QzXImage*>(&half)
                                     : &left;
        ASSERT_EQ(kind == 0   ? mirror.Attach(&img)
                  : kind == 1 ? half.Attach(&img)
                              : left.Attach(&img),
                  kQzOk);
        const int w = view->GetWidth(), h = view->GetHeight();
        const size_t rb = size_t(w + 7) / 8;
        Bytes white(rb * h, 0xFF);
        ASSERT_EQ(view->PutPixels(white.data(), rb, view->GetBounds(), kQzChanOne, 1, 1), kQzOk);
        const Bytes got = ReadAll(img, kQzChanOne);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(got[y * 16 + x], x < 8 ? 255 : 0) << x << "," << y;
    }
}

}  // namespace
