// Pictures drawn on a window surface through the screen context: every
// drawn pixel comes from the right picture pixel at any zoom, partial
// repaints give exactly what a full drawing gives, blocks meet without gaps,
// and the colour key keeps the background.
#include "framework/drawing/QzXScreenDC.h"
#include "framework/drawing/QzXScreenDCImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "core/threads/QzThreadPool.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "platform/ui/QzDC.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace {

using namespace drawing_test;

class QzXScreenDCTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplication(); }
};

QRect ToQRect(const QzRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Draws src of picture into dst through a drawing clipped to clip; with
// painterClip, the painter is clipped to the whole surface too, so every
// block goes through it.
int DrawClipped(QImage& surface, QzXImage* picture, const QzRect& src, const QzRect& dst,
                const QzRect& clip, int quality = kQzScaleNearest, bool painterClip = false) {
    QzDC dc(&surface);
    if (painterClip) dc.GetPainter()->setClipRect(surface.rect());
    QzXScreenDC context;
    context.Attach(&dc);
    context.SetScalingQuality(quality);
    int err = context.BeginDraw(clip);
    if (err == kQzOk) err = context.DrawImagePart(dst, picture, src, nullptr);
    context.EndDraw();
    context.Detach();
    return err;
}

TEST_F(QzXScreenDCTest, EveryPixelComesFromTheRightPictureAtAnyZoom) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight;
        QzRect src, dst, clip;
        int slack = 0;  // picture pixels a sample may be off
    } cases[] = {
        {"1/3, clipped inside", 700, 300, {0, 0, 700, 300}, {5, 7, 238, 107}, {50, 30, 200, 90}},
        {"1/3 of a part, uneven", 700, 300, {31, 17, 690, 299}, {0, 0, 220, 94}, {0, 0, 320, 240}},
        {"1/1, off the surface's edge",
         700,
         300,
         {100, 50, 400, 250},
         {-20, 10, 280, 210},
         {0, 0, 250, 150}},
        {"3/1, clipped mid-pixel",
         700,
         300,
         {10, 20, 110, 80},
         {3, 4, 303, 184},
         {40, 17, 263, 150}},
        {"3/2, clipped at both ends",
         300,
         200,
         {0, 0, 300, 200},
         {-7, -5, 443, 295},
         {11, 13, 301, 233}},
        // Wider than any picture can be: drawn through a cut of the source.
        {"16/1 of 3000 pixels",
         3000,
         20,
         {0, 0, 3000, 20},
         {-20000, 0, 28000, 320},
         {0, 0, 320, 240}},
        // No whole-pixel period short enough: cut in proportion, close only.
        {"40000/3001", 3001, 20, {0, 0, 3001, 20}, {-20000, 0, 20000, 320}, {0, 0, 320, 240}, 1},
    };
    for (const Case& c : cases) {
        auto picture = CoordinatePicture(c.pictureWidth, c.pictureHeight);
        ASSERT_TRUE(picture);
        QImage surface = Surface(320, 240);
        ASSERT_EQ(DrawClipped(surface, picture.get(), c.src, c.dst, c.clip), kQzOk) << c.name;

        const QRect dst = ToQRect(c.dst);
        const QRect drawn = dst.intersected(ToQRect(c.clip)).intersected(surface.rect());
        const int64_t sw = c.src.right - c.src.left, sh = c.src.bottom - c.src.top;
        int wrong = 0;
        for (int y = 0; y < surface.height() && wrong < 5; ++y) {
            for (int x = 0; x < surface.width() && wrong < 5; ++x) {
                const QRgb pixel = surface.pixel(x, y);
                if (!drawn.contains(x, y)) {
                    if (pixel != qRgb(1, 2, 250)) {
                        ADD_FAILURE() << c.name << ": drawn outside at " << x << "," << y;
                        ++wrong;
                    }
                    continue;
                }
                // Nearest pixel of the whole destination, clipped or not.
                const int wantX = c.src.left + int(sw * (x - dst.left()) / dst.width());
                const int wantY = c.src.top + int(sh * (y - dst.top()) / dst.height());
                const Coord got = Decode(pixel);
                if (std::abs(got.x - wantX) > c.slack || std::abs(got.y - wantY) > c.slack) {
                    ADD_FAILURE() << c.name << ": at " << x << "," << y << " got " << got.x << ","
                                  << got.y << " want " << wantX << "," << wantY;
                    ++wrong;
                }
            }
        }
    }
}

TEST_F(QzXScreenDCTest, PartialRepaintsMatchTheFullDrawing) {
    struct Case {
        const char* name;
        QzRect src, dst;
        int quality;
    } cases[] = {
        {"3/1 nearest", {0, 0, 90, 60}, {2, 1, 272, 181}, kQzScaleNearest},
        {"3/2 nearest", {5, 5, 205, 155}, {0, 0, 300, 225}, kQzScaleNearest},
        {"2/3 nearest", {0, 0, 300, 240}, {10, 10, 210, 170}, kQzScaleNearest},
        {"5/2 bilinear", {0, 0, 120, 90}, {-1, 3, 299, 228}, kQzScaleBilinear},
        {"7/9 bilinear", {0, 0, 270, 180}, {4, 4, 214, 144}, kQzScaleBilinear},
    };
    auto picture = CoordinatePicture(300, 240);
    ASSERT_TRUE(picture);
    for (const Case& c : cases) {
        QImage whole = Surface(300, 230);
        ASSERT_EQ(DrawClipped(whole, picture.get(), c.src, c.dst, {0, 0, 300, 230}, c.quality),
                  kQzOk);
        // The same destination repainted in uneven tiles, as exposed parts of
        // a window are.
        QImage tiled = Surface(300, 230);
        for (int top = 0; top < 230; top += 37) {
            for (int left = 0; left < 300; left += 53) {
                const QzRect tile(int16_t(left), int16_t(top), int16_t(std::min(left + 53, 300)),
                                  int16_t(std::min(top + 37, 230)));
                ASSERT_EQ(DrawClipped(tiled, picture.get(), c.src, c.dst, tile, c.quality), kQzOk)
                    << c.name;
            }
        }
        EXPECT_TRUE(tiled == whole) << c.name;
    }
}

TEST_F(QzXScreenDCTest, DrawImageFillsTheRectangleAndNothingElse) {
    auto picture = CoordinatePicture(4, 2);
    QImage surface = Surface(20, 10);
    QzDC dc(&surface);
    QzXScreenDC context;
    context.Attach(&dc);
    EXPECT_EQ(context.GetWidth(), 20);
    EXPECT_EQ(context.GetHeight(), 10);
    EXPECT_EQ(context.GetScalingQuality(), kQzScaleNearest);
    ASSERT_EQ(context.DrawImage(QzRect(2, 1, 10, 5), picture.get(), nullptr), kQzOk);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (x >= 2 && x < 10 && y >= 1 && y < 5) {
                const Coord c = Decode(surface.pixel(x, y));
                EXPECT_EQ(c.x, (x - 2) / 2);
                EXPECT_EQ(c.y, (y - 1) / 2);
            } else {
                EXPECT_EQ(surface.pixel(x, y), qRgb(1, 2, 250)) << x << "," << y;
            }
        }
    }
    // An empty or clipped-out destination draws nothing and succeeds.
    EXPECT_EQ(context.DrawImage(QzRect(5, 5, 5, 9), picture.get(), nullptr), kQzOk);
    EXPECT_EQ(context.BeginDraw(QzRect(0, 0, 4, 4)), kQzOk);
    EXPECT_EQ(
        context.DrawImagePart(QzRect(10, 10, 14, 14), picture.get(), picture->GetBounds(), nullptr),
        kQzOk);
    context.EndDraw();
}

TEST_F(QzXScreenDCTest, TheColourKeyKeepsTheBackground) {
    // Row 0: magenta, red; row 1: near-magenta, magenta.
    QzXMemoryImage picture;
    ASSERT_EQ(picture.Create(kQzPixRGB, 2, 2, nullptr), kQzOk);
    const uint8_t rows[] = {255, 0, 255, 200, 0, 0, 255, 1, 255, 255, 0, 255};
    ASSERT_EQ(picture.PutPixels(rows, 6, picture.GetBounds(), kQzChanThree, 1, 0), kQzOk);
    const uint8_t key[3] = {255, 0, 255};
    const QRgb back = qRgb(0, 128, 0);

    struct Case {
        const char* name;
        int mode;
        QRgb want[4];  // the four picture pixels as drawn
    } cases[] = {
        {"colour key", kQzTransparencyColorKey, {back, qRgb(200, 0, 0), qRgb(255, 1, 255), back}},
        {"no transparency",
         kQzTransparencyNone,
         {qRgb(255, 0, 255), qRgb(200, 0, 0), qRgb(255, 1, 255), qRgb(255, 0, 255)}},
    };
    for (const Case& c : cases) {
        QImage surface = Surface(8, 8, back);
        QzDC dc(&surface);
        QzXScreenDC context;
        context.Attach(&dc);
        context.SetTransparency(c.mode, key);
        ASSERT_EQ(context.DrawImage(QzRect(2, 2, 6, 6), &picture, nullptr), kQzOk);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                QRgb want = back;
                if (x >= 2 && x < 6 && y >= 2 && y < 6)
                    want = c.want[(y - 2) / 2 * 2 + (x - 2) / 2];
                EXPECT_EQ(surface.pixel(x, y), want) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(QzXScreenDCTest, SinkTakesAnyStrideAndRefusesWhenDetached) {
    // A 3 x 2 block of B, G, R rows in a tight stride (9, not a multiple of
    // 4) and in a padded one: both land at the same place.
    const uint8_t tight[] = {10, 20, 30, 11, 21, 31, 12, 22, 32,
                             13, 23, 33, 14, 24, 34, 15, 25, 35};
    uint8_t padded[2 * 13] = {};
    for (int y = 0; y < 2; ++y) std::copy(tight + y * 9, tight + y * 9 + 9, padded + y * 13);
    struct Case {
        const char* name;
        const uint8_t* rows;
        size_t stride;
    } cases[] = {{"tight", tight, 9}, {"padded", padded, 13}};
    const uint8_t before[] = {10, 20, 30};
    for (const Case& c : cases) {
        QImage surface = Surface(10, 10);
        QzDC dc(&surface);
        QzXScreenDCImage sink;
        ASSERT_EQ(sink.Attach(&dc, QzRect(4, 5, 9, 9)), kQzOk);
        EXPECT_EQ(sink.GetPixelType(), kQzPixBGR);
        EXPECT_EQ(sink.GetChannelMask(), kQzChanThree);
        ASSERT_EQ(sink.PutPixels(c.rows, c.stride, QzRect(1, 1, 4, 3), kQzChanThree, 1, 0), kQzOk);
        EXPECT_EQ(surface.pixel(5, 6), qRgb(30, 20, 10)) << c.name;
        EXPECT_EQ(surface.pixel(7, 7), qRgb(35, 25, 15)) << c.name;
        EXPECT_EQ(surface.pixel(4, 6), qRgb(1, 2, 250)) << c.name;
        EXPECT_EQ(surface.pixel(8, 6), qRgb(1, 2, 250)) << c.name;
        EXPECT_EQ(std::equal(before, before + 3, c.rows), true) << "the caller's rows stay";

        uint8_t read[9] = {};
        EXPECT_EQ(sink.GetPixels(read, 9, QzRect(0, 0, 3, 1), kQzChanThree, 1), kQzNotSupported);
        EXPECT_EQ(sink.GetErrorCode(), kQzSubUnavailable);
        sink.Detach();
        EXPECT_EQ(sink.PutPixels(c.rows, c.stride, QzRect(0, 0, 3, 2), kQzChanThree, 1, 0),
                  kQzNotSupported);
        EXPECT_EQ(sink.GetErrorCode(), kQzSubUnavailable);
    }
}

// A picture is written straight into the surface only where the painter
// draws one to one; a clip on the painter is kept either way, and a surface
// shared with a copy made before the drawing leaves that copy as it was.
TEST_F(QzXScreenDCTest, APainterClipAndASharedSurfaceAreRespected) {
    auto picture = CoordinatePicture(100, 80);
    ASSERT_TRUE(picture);
    QImage surface = Surface(120, 100);
    const QImage before = surface;  // shares the rows until the drawing
    QzDC dc(&surface);
    dc.GetPainter()->setClipRect(QRect(10, 10, 30, 20));
    QzXScreenDC context;
    context.Attach(&dc);
    ASSERT_EQ(context.BeginDraw(QzRect(0, 0, 120, 100)), kQzOk);
    ASSERT_EQ(
        context.DrawImagePart(QzRect(0, 0, 100, 80), picture.get(), QzRect(0, 0, 100, 80), nullptr),
        kQzOk);
    context.EndDraw();
    context.Detach();
    dc.EndPainting();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool inside = x >= 10 && x < 40 && y >= 10 && y < 30;
            if (inside) {
                const Coord got = Decode(surface.pixel(x, y));
                ASSERT_EQ(got.x, x) << x << "," << y;
                ASSERT_EQ(got.y, y) << x << "," << y;
            } else {
                ASSERT_EQ(surface.pixel(x, y), qRgb(1, 2, 250)) << x << "," << y;
            }
            ASSERT_EQ(before.pixel(x, y), qRgb(1, 2, 250)) << x << "," << y;
        }

    // Without the clip the copy is written directly, and the copy made
    // before still keeps its own rows.
    QImage open = Surface(120, 100);
    const QImage openBefore = open;
    QzDC openDc(&open);
    QzXScreenDC direct;
    direct.Attach(&openDc);
    ASSERT_EQ(direct.DrawImage(QzRect(5, 5, 105, 85), picture.get(), nullptr), kQzOk);
    direct.Detach();
    openDc.EndPainting();
    EXPECT_EQ(Decode(open.pixel(5, 5)).x, 0);
    EXPECT_EQ(Decode(open.pixel(104, 84)).y, 79);
    EXPECT_EQ(openBefore.pixel(50, 50), qRgb(1, 2, 250));
}

// A picture that counts the picks it is asked to make as surface pixels.
template <typename Storage>
class WordCountingPicture : public Storage
{
public:
    std::atomic<int> wordReads{0};

    int GetSampledWords(uint8_t* words, size_t rowBytes, const int32_t* xs, int count,
                        const int32_t* ys, int rows, int dx, int dy, int flag) override {
        ++wordReads;
        return Storage::GetSampledWords(words, rowBytes, xs, count, ys, rows, dx, dy, flag);
    }
};

// Fills picture (already made) with CoordinatePicture's pixels; rows from
// `written` on are left as made.
void WriteCoordinates(QzXImage& picture, int written) {
    auto source = CoordinatePicture(picture.GetWidth(), picture.GetHeight());
    ASSERT_TRUE(source);
    const size_t rowBytes = size_t(picture.GetWidth()) * 3;
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < written; ++y) {
        const QzRect line(0, int16_t(y), int16_t(picture.GetWidth()), int16_t(y + 1));
        ASSERT_EQ(source->GetPixels(row.data(), rowBytes, line, kQzChanThree, 1), kQzOk);
        ASSERT_EQ(picture.PutPixels(row.data(), rowBytes, line, kQzChanThree, 1, 0), kQzOk);
    }
}

// A zoomed R, G, B picture is sampled straight into the surface's rows. The
// frame must be the very one the two passes make (picks as bytes, then
// drawn as blocks), on one thread and on several, for memory and tiled
// pictures, zoomed in and out, at odd offsets, reaching past the surface's
// edges (blocks there take the two passes) and partly repainted.
TEST_F(QzXScreenDCTest, FramesSampledStraightIntoTheSurfaceMatchTheTwoPassOnes) {
    ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    struct TmmEnd {
        ~TmmEnd() {
            QzThreadPool::Shared().SetThreadCount(0);
            TmmTerminate();
        }
    } tmmEnd;

    struct Case {
        const char* name;
        QzRect src, dst, clip;
    } cases[] = {
        {"1/3", {0, 0, 700, 500}, {5, 7, 238, 174}, {0, 0, 640, 480}},
        {"1/2 of a part, clipped", {31, 17, 690, 499}, {1, 3, 331, 244}, {9, 11, 300, 230}},
        // A drawing's rectangle may reach past the surface: blocks that lie
        // on it go straight in, the ones across its edges through bytes.
        {"3/1, off every edge", {10, 20, 240, 190}, {-17, -13, 673, 497}, {-30, -20, 680, 500}},
        {"1/2, past the right and the bottom",
         {0, 0, 700, 500},
         {300, 250, 650, 500},
         {0, 0, 700, 520}},
        {"3/2, clipped mid-pixel", {0, 0, 300, 200}, {-7, -5, 443, 295}, {11, 13, 301, 233}},
        {"7/5 at an odd offset", {3, 5, 253, 180}, {13, 29, 363, 274}, {0, 0, 640, 480}},
        {"3/1 of the last rows and columns",
         {600, 420, 700, 500},
         {0, 0, 300, 240},
         {0, 0, 640, 480}},
        // Wider than a picture may be: sampled through a cut of the source.
        {"50/1 of a band", {0, 0, 700, 6}, {-17500, 0, 17500, 240}, {0, 0, 640, 480}},
    };
    struct Kind {
        const char* name;
        bool tiled;
        int written;  // rows written; the rest as made (never-written tiles)
    } kinds[] = {
        {"memory", false, 500},
        {"tiled", true, 500},
        {"tiled, half never written", true, 230},
    };
    for (const Kind& kind : kinds) {
        WordCountingPicture<QzXMemoryImage> memory;
        WordCountingPicture<QzXTmmImage> tiled;
        QzXImage* picture = &memory;
        std::atomic<int>* wordReads = &memory.wordReads;
        if (kind.tiled) {
            ASSERT_EQ(tiled.Create(kQzPixRGB, 700, 500, nullptr), kQzOk);
            picture = &tiled;
            wordReads = &tiled.wordReads;
        } else {
            ASSERT_EQ(memory.Create(kQzPixRGB, 700, 500, nullptr), kQzOk);
        }
        WriteCoordinates(*picture, kind.written);
        for (const Case& c : cases) {
            const std::string name = std::string(kind.name) + ", " + c.name;
            // The two passes: a clip on the painter (the whole surface)
            // sends each block through it, picked as bytes.
            QImage twoPass = Surface(640, 480);
            QzThreadPool::Shared().SetThreadCount(1);
            ASSERT_EQ(DrawClipped(twoPass, picture, c.src, c.dst, c.clip, kQzScaleNearest, true),
                      kQzOk)
                << name;
            ASSERT_EQ(wordReads->exchange(0), 0) << name << ": picked as bytes";
            for (int threads : {1, 4}) {
                QzThreadPool::Shared().SetThreadCount(threads);
                QImage frame = Surface(640, 480);
                ASSERT_EQ(DrawClipped(frame, picture, c.src, c.dst, c.clip), kQzOk) << name;
                EXPECT_TRUE(frame == twoPass) << name << " on " << threads << " threads";
                EXPECT_GT(wordReads->exchange(0), 0) << name << ": sampled into the surface";
            }
        }
    }
}

}  // namespace
