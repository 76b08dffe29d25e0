// Double-buffered drawing: pictures composed through their masks in the
// off-screen memory context give the exact blend values on screen, and the
// off-screen picture lives only for one drawing.
#include "framework/drawing/QzXMemoryDC.h"
#include "framework/drawing/QzXScreenXDC.h"

#include <gtest/gtest.h>

#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "platform/ui/QzDC.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace {

using namespace drawing_test;

class QzXScreenXDCTest : public ::testing::Test
{
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_EQ(TmmInitialize(0, 64 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }
};

// A tiled picture of one colour with the given mask row, one row high. A
// bilevel picture keeps its mask as bits, as its colour: its row is bits.
void MakeLayer(QzXTmmImage& layer, int pixelType, const uint8_t* colour,
               const std::vector<uint8_t>& mask, int width = 0) {
    if (width == 0) width = int(mask.size());
    ASSERT_EQ(layer.Create(pixelType, width, 1, nullptr), kQzOk);
    const QzRect all = layer.GetBounds();
    if (pixelType == kQzPixRGB)
        ASSERT_EQ(layer.FillColor(colour, all, kQzChanThree, 0), kQzOk);
    else
        ASSERT_EQ(layer.FillValue(colour[0], all, layer.GetChannelMask() & 0xF, 0), kQzOk);
    ASSERT_EQ(layer.PutPixels(mask.data(), mask.size(), all, kQzChanMask, 1, 0), kQzOk);
}

TEST_F(QzXScreenXDCTest, PicturesAreComposedThroughTheirMasks) {
    const uint8_t base[3] = {200, 100, 50};
    const uint8_t over[3] = {40, 240, 90};
    const std::vector<uint8_t> mask = {0, 64, 128, 255};
    // new x w + old x (256 - w) >> 8, with w = m below 128 and m + 1 from 128.
    const QRgb blended[4] = {qRgb(200, 100, 50), qRgb(160, 135, 60), qRgb(119, 170, 70),
                             qRgb(40, 240, 90)};

    QzXTmmImage bottom;
    MakeLayer(bottom, kQzPixRGB, base, {255, 255, 255, 255});
    QzXTmmImage top;
    MakeLayer(top, kQzPixRGB, over, mask);
    const int picturesBefore = TmmGetPictureCount();

    struct Case {
        const char* name;
        QzRect dst;
        int zoom;
    } cases[] = {{"one to one", {3, 2, 7, 3}, 1}, {"zoomed 2/1", {0, 0, 8, 2}, 2}};
    for (const Case& c : cases) {
        QImage surface = Surface(10, 4);
        QzDC dc(&surface);
        QzXScreenXDC context;
        context.Attach(&dc);
        ASSERT_EQ(context.BeginDraw(c.dst), kQzOk) << c.name;
        EXPECT_EQ(TmmGetPictureCount(), picturesBefore + 1) << "the off-screen picture";
        ASSERT_EQ(context.DrawImagePart(c.dst, &bottom, bottom.GetBounds(), nullptr), kQzOk);
        EXPECT_EQ(surface.pixel(c.dst.left, c.dst.top), qRgb(1, 2, 250))
            << c.name << ": nothing reaches the screen before EndDraw";
        context.SetCompositeMode(1);
        EXPECT_EQ(context.GetCompositeMode(), 1);
        ASSERT_EQ(context.DrawImagePart(c.dst, &top, top.GetBounds(), nullptr), kQzOk) << c.name;
        ASSERT_EQ(context.EndDraw(), kQzOk) << c.name;
        EXPECT_EQ(TmmGetPictureCount(), picturesBefore) << c.name << ": freed at EndDraw";

        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool inside =
                    x >= c.dst.left && x < c.dst.right && y >= c.dst.top && y < c.dst.bottom;
                const QRgb want = inside ? blended[(x - c.dst.left) / c.zoom] : qRgb(1, 2, 250);
                EXPECT_EQ(surface.pixel(x, y), want) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(QzXScreenXDCTest, MemoryContextComposesAndRestoresItsMask) {
    const uint8_t base[3] = {10, 20, 30};
    QzXTmmImage bottom;
    MakeLayer(bottom, kQzPixRGB, base, {255, 255});
    // A bilevel overlay (white: every bit set) is laid over as grey; its
    // mask is bits too (here: the second pixel), so a pixel is covered or not.
    const uint8_t white[1] = {255};
    QzXTmmImage bits;
    MakeLayer(bits, kQzPixBilevel, white, {0x40}, 2);

    QzXMemoryDC memory;
    ASSERT_EQ(memory.BeginDraw(QzRect(0, 0, 2, 1)), kQzOk);
    ASSERT_EQ(memory.DrawImagePart(QzRect(0, 0, 2, 1), &bottom, bottom.GetBounds(), nullptr),
              kQzOk);
    memory.SetCompositeMode(1);
    ASSERT_EQ(memory.DrawImagePart(QzRect(0, 0, 2, 1), &bits, bits.GetBounds(), nullptr), kQzOk);
    QzXMemoryDCImage* sink = memory.GetMemoryImage();
    uint8_t rows[8] = {};
    ASSERT_EQ(sink->GetPixels(rows, 8, QzRect(0, 0, 2, 1), kQzChanThree | kQzChanMask, 1), kQzOk);
    const uint8_t want[8] = {255, 10, 20, 30, 255, 255, 255, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[i], want[i]) << "byte " << i;
    EXPECT_EQ(sink->HasMask(), 0) << "the mask flag is dropped after each picture";
    memory.EndDraw();
    EXPECT_EQ(sink->GetPixels(rows, 8, QzRect(0, 0, 2, 1), kQzChanThree, 1), kQzNotSupported)
        << "no off-screen picture outside a drawing";
}

TEST_F(QzXScreenXDCTest, FailuresOfTheOffScreenPictureAreAnswered) {
    auto picture = PlainPicture(4, 4, 9, 9, 9);
    QImage surface = Surface(8, 8);
    QzDC dc(&surface);
    QzXScreenXDC context;
    context.Attach(&dc);
    TmmTerminate();
    EXPECT_EQ(context.DrawImage(QzRect(0, 0, 8, 8), picture.get(), nullptr), kQzTmmFailure);
    EXPECT_EQ(surface.pixel(3, 3), qRgb(1, 2, 250));
    ASSERT_EQ(TmmInitialize(0, 64 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    EXPECT_EQ(context.DrawImage(QzRect(0, 0, 8, 8), picture.get(), nullptr), kQzOk);
    EXPECT_EQ(surface.pixel(3, 3), qRgb(9, 9, 9));
}

// A picture whose every byte says where it is, so a pixel sampled from the
// wrong place shows.
void MakeTexturedPicture(QzXMemoryImage& picture, int pixelType, int width, int height) {
    ASSERT_EQ(picture.Create(pixelType, width, height, nullptr), kQzOk);
    const int bytes = pixelType == kQzPixRGB ? 3 : 1;
    std::vector<uint8_t> row(size_t(width) * bytes);
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(37 * y + 11 * i + 5);
        ASSERT_EQ(picture.PutPixels(row.data(), row.size(),
                                    QzRect(0, int16_t(y), int16_t(width), int16_t(y + 1)),
                                    picture.GetChannelMask() & kQzChanColorBits, 1, 0),
                  kQzOk);
    }
}

// One picture drawn alone goes straight into the window without an
// off-screen picture, and the window shows what the buffered drawing shows:
// the zoomed (or shrunk) picture where it lies, the blank buffer's white in
// the rest of the drawing's rectangle, the window untouched outside it.
TEST_F(QzXScreenXDCTest, ASinglePictureDrawsStraightIntoTheWindowAsBuffered) {
    QzXMemoryImage rgb, grey;
    MakeTexturedPicture(rgb, kQzPixRGB, 7, 5);
    MakeTexturedPicture(grey, kQzPixGray, 7, 5);
    struct Case {
        const char* name;
        QzXImage* picture;
        QzRect area, dst;
    } cases[] = {
        {"zoomed 3/1, inside", &rgb, {1, 1, 29, 19}, {3, 2, 24, 17}},
        {"zoomed 3/1, cut by the rectangle", &rgb, {5, 4, 20, 12}, {3, 2, 24, 17}},
        {"shrunk, grey", &grey, {0, 0, 12, 9}, {2, 1, 6, 4}},
        {"outside the rectangle", &rgb, {0, 0, 6, 6}, {10, 10, 17, 15}},
    };
    for (const Case& c : cases) {
        QImage buffered = Surface(30, 20), single = Surface(30, 20);
        for (QImage* surface : {&buffered, &single}) {
            QzDC dc(surface);
            QzXScreenXDC context;
            context.Attach(&dc);
            context.SetSinglePicture(surface == &single);
            const int picturesBefore = TmmGetPictureCount();
            ASSERT_EQ(context.BeginDraw(c.area), kQzOk) << c.name;
            if (surface == &single) {
                EXPECT_EQ(TmmGetPictureCount(), picturesBefore) << c.name << ": no off-screen";
            }
            ASSERT_EQ(context.DrawImagePart(c.dst, c.picture, c.picture->GetBounds(), nullptr),
                      kQzOk)
                << c.name;
            ASSERT_EQ(context.EndDraw(), kQzOk) << c.name;
            context.Detach();
        }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                ASSERT_EQ(single.pixel(x, y), buffered.pixel(x, y))
                    << c.name << " " << x << "," << y;
                const bool inArea =
                    x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                const bool inDst =
                    x >= c.dst.left && x < c.dst.right && y >= c.dst.top && y < c.dst.bottom;
                if (!inArea || !inDst) {
                    const QRgb want = inArea ? qRgb(255, 255, 255) : qRgb(1, 2, 250);
                    ASSERT_EQ(single.pixel(x, y), want) << c.name << " " << x << "," << y;
                }
            }
        // The picture's own corner pixel, where the picture shows.
        if (c.picture == &rgb && c.area.left <= c.dst.left && c.area.top <= c.dst.top &&
            c.dst.left < c.area.right && c.dst.top < c.area.bottom) {
            EXPECT_EQ(single.pixel(c.dst.left, c.dst.top), qRgb(5, 16, 27)) << c.name;
        }
    }
}

// Laying a second picture over the first needs the off-screen picture: a
// drawing begun as one picture refuses it and leaves the first as drawn.
TEST_F(QzXScreenXDCTest, ASinglePictureDrawingRefusesAComposedOne) {
    auto bottom = PlainPicture(4, 4, 9, 9, 9);
    auto top = PlainPicture(4, 4, 200, 0, 0);
    QImage surface = Surface(8, 8);
    QzDC dc(&surface);
    QzXScreenXDC context;
    context.Attach(&dc);
    context.SetSinglePicture(true);
    ASSERT_EQ(context.BeginDraw(QzRect(0, 0, 8, 8)), kQzOk);
    ASSERT_EQ(context.DrawImagePart(QzRect(0, 0, 8, 8), bottom.get(), bottom->GetBounds(), nullptr),
              kQzOk);
    context.SetCompositeMode(1);
    EXPECT_EQ(context.DrawImagePart(QzRect(0, 0, 8, 8), top.get(), top->GetBounds(), nullptr),
              kQzNotSupported);
    ASSERT_EQ(context.EndDraw(), kQzOk);
    EXPECT_EQ(surface.pixel(5, 5), qRgb(9, 9, 9));
}

}  // namespace
