// Free rotation: the rotated view against the rotation's formulas written out
// in double precision, pixel for pixel; the size of the turned box; the
// corners outside the picture; bilevel and indexed pictures through their
// chains; RotatePoint.
#include "ViewTestSupport.h"

#include "core/base/QzAllocator.h"
#include "core/image/QzPalette.h"
#include "core/views/QzXRotatedImage.h"
#include "core/views/QzXRotater.h"

#include <cmath>
#include <string>

namespace {

using namespace viewtest;

constexpr double kUnit = 0.0017453292519444444;

int T64(int v, double f) { return int(std::trunc(64.0 * v * f)); }

// A picture of width x height with bpp bytes a pixel, tight rows.
struct Plain {
    int w, h, bpp;
    Bytes px;
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * bpp]; }
};

Plain HalfTurn(const Plain& p) {
    Plain q = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            std::copy(p.At(p.w - 1 - x, p.h - 1 - y), p.At(p.w - 1 - x, p.h - 1 - y) + p.bpp,
                      q.px.begin() + (size_t(y) * p.w + x) * p.bpp);
    return q;
}

// The rotation as the formulas state it, for angles of at most a quarter turn.
Plain TurnSmall(const Plain& p, int d, uint8_t fill) {
    const int W = p.w, H = p.h;
    const double c = std::cos(d * kUnit), s = std::sin(d * kUnit);
    const int x0 = -(W / 2), x1 = W - W / 2 - 1, y0 = -(H / 2), y1 = H - H / 2 - 1;
    auto X = [&](int x, int y) { return T64(x, c) - T64(y, s); };
    auto Y = [&](int x, int y) { return T64(x, s) + T64(y, c); };
    auto ceil64 = [](int v) { return int(std::ceil(v / 64.0)); };
    const int minX = int(std::floor(std::min(X(x0, y0), X(x0, y1)) / 64.0));
    const int maxX = ceil64(std::max(X(x1, y0), X(x1, y1)));
    const int minY = int(std::floor(std::min(Y(x0, y0), Y(x1, y0)) / 64.0));
    const int maxY = ceil64(std::max(Y(x0, y1), Y(x1, y1)));
    Plain out{maxX - minX + 1, maxY - minY + 1, p.bpp, {}};
    out.px.assign(size_t(out.w) * out.h * p.bpp, 0);
    const double ci = std::cos(-d * kUnit), si = std::sin(-d * kUnit);
    for (int r = 0; r < out.h; ++r)
        for (int i = 0; i < out.w; ++i) {
            const int xt = i - out.w / 2, yt = r - out.h / 2;
            const int ax = T64(xt, ci) - T64(yt, si), ay = T64(yt, ci) + T64(xt, si);
            const int bx = int(std::floor(ax / 64.0)), by = int(std::floor(ay / 64.0));
            uint8_t* o = &out.px[(size_t(r) * out.w + i) * p.bpp];
            if (bx < -(W / 2) || by < -(H / 2) || bx >= W - W / 2 || by >= H - H / 2) {
                std::fill(o, o + p.bpp, fill);
                continue;
            }
            // Pulled back inside at the last column and row; a picture one
            // pixel wide or high has only the one pixel to blend with.
            int sx = W / 2 + bx, sy = H / 2 + by;
            if (sx + 1 >= W && W >= 2) sx = W - 2;
            if (sy + 1 >= H && H >= 2) sy = H - 2;
            const int nx = std::min(sx + 1, W - 1), ny = std::min(sy + 1, H - 1);
            const int fx = ax - 64 * bx, fy = ay - 64 * by;
            const int E = ((64 - fx) * fy + 32) / 64, F = (fx * fy + 32) / 64;
            for (int k = 0; k < p.bpp; ++k)
                o[k] = uint8_t(((64 - E - fx) * p.At(sx, sy)[k] + (fx - F) * p.At(nx, sy)[k] +
                                E * p.At(sx, ny)[k] + F * p.At(nx, ny)[k]) /
                               64);
        }
    return out;
}

// The view's turn: any angle, through a half turn beyond a quarter.
Plain Turn(const Plain& p, int angle, uint8_t fill = 255) {
    int a = angle % 3600;
    if (a > 1800) a -= 3600;
    if (a < -1800) a += 3600;
    if (a > 900) return TurnSmall(HalfTurn(p), a - 1800, fill);
    if (a < -900) return TurnSmall(HalfTurn(p), a + 1800, fill);
    return TurnSmall(p, a, fill);
}

Plain ToPlain(QzXImage& img, int channels) {
    const int bpp =
        img.MovesBits(channels) ? 1 : BytesPerPixel(channels ? channels : img.GetChannelMask());
    return Plain{img.GetWidth(), img.GetHeight(), bpp, ReadAll(img, channels)};
}

TEST(QzXRotatedImage, EqualsTheFormulasPixelForPixel) {
    QzXMemoryImage src;
    ASSERT_EQ(src.Create(kQzPixRGB, 61, 47, nullptr), kQzOk);
    src.SetBackground(0);  // the block's reads past the source are never used
    Paint(src, [](int x, int y) { return Bytes{Hash(x, y, 0), uint8_t(4 * x), uint8_t(5 * y)}; });
    const Plain plain = ToPlain(src, 0);
    for (int angle : {0, 450, 900, 1350, -2700, 300, -450, 3900, -1351, 1800, -900, 899}) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        QzXRotatedImage view;
        ASSERT_EQ(view.Attach(&src, angle), kQzOk);
        const Plain want = Turn(plain, angle);
        ASSERT_EQ(view.GetWidth(), want.w);
        ASSERT_EQ(view.GetHeight(), want.h);
        EXPECT_EQ(ReadAll(view, 0, 128), want.px);
        EXPECT_EQ(ReadAll(view, 0, 9), want.px);  // small blocks near every edge
        // The last column and the last row alone: their pixels blend the
        // source pixel before the last, which the block must hold.
        const Bytes column = Read(view, R(want.w - 1, 0, want.w, want.h), 0);
        const Bytes row = Read(view, R(0, want.h - 1, want.w, want.h), 0);
        for (int y = 0; y < want.h; ++y)
            EXPECT_EQ(Bytes(column.begin() + y * 3, column.begin() + y * 3 + 3),
                      Bytes(want.At(want.w - 1, y), want.At(want.w - 1, y) + 3));
        EXPECT_EQ(row, Bytes(want.At(0, want.h - 1), want.At(0, want.h - 1) + 3 * want.w));
    }
}

TEST(QzXRotatedImage, SizesOfTheTurnedBox) {
    struct Case {
        int w, h, angle, tw, th;
    } cases[] = {
        {100, 50, 0, 100, 50},    {100, 50, 900, 50, 100}, {100, 50, -2700, 50, 100},
        {100, 50, 1800, 100, 50}, {1, 1, 450, 1, 1},
    };
    for (const Case& c : cases) {
        MadeUpImage src(c.w, c.h);
        QzXRotatedImage view;
        ASSERT_EQ(view.Attach(&src, c.angle), kQzOk);
        EXPECT_EQ(view.GetWidth(), c.tw) << c.angle;
        EXPECT_EQ(view.GetHeight(), c.th) << c.angle;
        const Plain want = Turn(ToPlain(src, 0), c.angle);
        EXPECT_EQ(want.w, c.tw);
        EXPECT_EQ(want.h, c.th);
    }
    // 30000 x 30000 turned by 45 degrees would be 42427 on a side.
    MadeUpImage huge(30000, 30000);
    QzXRotatedImage view;
    EXPECT_EQ(view.Attach(&huge, 450), kQzNotSupported);
    EXPECT_EQ(view.GetErrorCode(), kQzSubBadInput);
    // A bilevel source turns through a grey chain, whose nested view finds
    // the box too large; the reason reaches the caller all the same.
    struct HugeBilevel : MadeUpImage {
        HugeBilevel() : MadeUpImage(30000, 30000) { pixelType_ = kQzPixBilevel; }
    } hugeBits;
    QzXRotatedImage bitsView;
    EXPECT_EQ(bitsView.Attach(&hugeBits, 450), kQzNotSupported);
    EXPECT_EQ(bitsView.GetErrorCode(), kQzSubBadInput);
    EXPECT_EQ(bitsView.GetSource(), nullptr);
}

TEST(QzXRotatedImage, OutsideThePictureIsWhiteAndUnselected) {
    for (int angle : {900, 450}) {
        MaskedImage src(kQzPixRGB, 100, 50);
        Paint(src, [](int x, int y) { return Bytes{uint8_t(x), uint8_t(y), 7}; });
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) src.Pixel(x, y)[0] = 255;
        QzXRotatedImage view;
        ASSERT_EQ(view.Attach(&src, angle), kQzOk);
        const Plain colours = ToPlain(view, kQzChanThree), mask = ToPlain(view, kQzChanMask);
        const Plain wantColours = Turn(ToPlain(src, kQzChanThree), angle);
        const Plain wantMask = Turn(ToPlain(src, kQzChanMask), angle, 0);
        EXPECT_EQ(colours.px, wantColours.px);
        EXPECT_EQ(mask.px, wantMask.px);
        // The top-left corner falls outside at both angles.
        EXPECT_EQ(Bytes(colours.At(0, 0), colours.At(0, 0) + 3), Bytes(3, 255));
        EXPECT_EQ(*mask.At(0, 0), 0);
        EXPECT_EQ(*mask.At(0, mask.h - 1), 0);
        if (angle == 900) {
            EXPECT_EQ(view.GetWidth(), 50);
            EXPECT_EQ(view.GetHeight(), 100);
        }
    }
}

TEST(QzXRotatedImage, BilevelAndIndexedComeBackInTheirType) {
    QzXMemoryImage bits;
    MakeCoordinatePicture(bits, kQzPixBilevel, 70, 40);
    QzXRotatedImage view;
    ASSERT_EQ(view.Attach(&bits, 300), kQzOk);
    EXPECT_EQ(view.GetPixelType(), kQzPixBilevel);
    // Blended as grey, split at 128.
    Plain want = Turn(ToPlain(bits, 0), 300);
    for (uint8_t& v : want.px) v = v >= 128 ? 255 : 0;
    ASSERT_EQ(view.GetWidth(), want.w);
    EXPECT_EQ(ReadAll(view, 0, 128), want.px);
    EXPECT_EQ(ReadAll(view, 0, 11), want.px);

    QzPalette pal(4);
    pal.SetColor(0, 0, 0, 0);
    pal.SetColor(1, 255, 0, 0);
    pal.SetColor(2, 0, 0, 255);
    pal.SetColor(3, 255, 255, 255);
    QzXMemoryImage indexed;
    ASSERT_EQ(indexed.Create(kQzPixIndexed, 40, 30, &pal), kQzOk);
    Paint(indexed, [](int x, int) { return Bytes{uint8_t(x < 20 ? 1 : 2)}; });
    QzXRotatedImage turned;
    ASSERT_EQ(turned.Attach(&indexed, -1350), kQzOk);
    EXPECT_EQ(turned.GetPixelType(), kQzPixIndexed);
    ASSERT_NE(turned.GetPalette(), nullptr);
    EXPECT_FALSE(turned.GetPalette()->IsDifferent(pal));
    // Far from the seam and the edges the colours stay what they were; the
    // corners outside become white.
    const Plain got = ToPlain(turned, 0);
    const Plain rgb = Turn(Plain{40, 30, 1, ReadAll(indexed, 0)}, -1350);
    ASSERT_EQ(got.w, rgb.w);
    EXPECT_EQ(*got.At(0, 0), 3);
    int seen[4] = {};
    for (uint8_t v : got.px) ++seen[v & 3];
    EXPECT_GT(seen[1], 200);
    EXPECT_GT(seen[2], 200);
}

TEST(QzXRotatedImage, WritesAreRefused) {
    QzXMemoryImage src;
    MakeCoordinatePicture(src, kQzPixGray, 20, 20);
    QzXRotatedImage view;
    ASSERT_EQ(view.Attach(&src, 100), kQzOk);
    Bytes buf(size_t(view.GetWidth()) * view.GetHeight(), 0);
    EXPECT_EQ(view.PutPixels(buf.data(), view.GetWidth(), view.GetBounds(), 0, 1, 0),
              kQzNotSupported);
    EXPECT_EQ(ReadAll(src, 0)[0], Hash(0, 0));
}

TEST(QzXRotatedImage, OutOfMemoryAnswersTwoOrStillTurns) {
    // Grey turns by itself; bilevel and indexed sources through a chain of views.
    const std::unique_ptr<QzPalette> palette = SixColours();
    for (int type : {kQzPixGray, kQzPixBilevel, kQzPixIndexed}) {
        SCOPED_TRACE(type);
        QzXMemoryImage src;
        if (type == kQzPixIndexed) {
            ASSERT_EQ(src.Create(type, 50, 30, palette.get()), kQzOk);
            Paint(src, [](int x, int y) { return Bytes{uint8_t(Hash(x, y) % 6)}; });
        } else {
            MakeCoordinatePicture(src, type, 50, 30);
        }
        for (int angle : {1350, 200}) {
            QzXRotatedImage reference;
            ASSERT_EQ(reference.Attach(&src, angle), kQzOk);
            const Bytes want = ReadAll(reference, 0, 128);
            for (long n = 1;; ++n) {
                QzXRotatedImage view;
                int err;
                {
                    QzAllocationFailure fail(n);
                    err = view.Attach(&src, angle);
                    if (fail.Pending()) break;
                }
                if (err == kQzOk)
                    EXPECT_EQ(ReadAll(view, 0, 128), want) << "allocation " << n;
                else
                    EXPECT_EQ(err, kQzOutOfMemory) << "allocation " << n;
                ASSERT_LT(n, 30);
            }
        }
    }
}

TEST(QzXRotatedImage, RotatePointTurnsClockwiseRoundingDown) {
    const QzPoint centre{100, 50};
    struct Case {
        int x, y, angle, wx, wy;
    } cases[] = {
        {110, 50, 0, 110, 50},    {110, 50, 900, 100, 60},  // clockwise on screen: right goes down
        {110, 50, -900, 100, 40}, {110, 50, 1800, 90, 50},
        {110, 50, 450, 107, 57},  // 64 x 10 x 0.7071 = 452.5 -> 452 >> 6 = 7
        {90, 50, 450, 92, 42},    // -452 >> 6 = -8: the shift rounds down
    };
    for (const Case& c : cases) {
        QzPoint out{0, 0};
        RotatePoint(out, QzPoint{int16_t(c.x), int16_t(c.y)}, centre, c.angle);
        EXPECT_EQ(out.x, c.wx) << c.x << "," << c.y << " by " << c.angle;
        EXPECT_EQ(out.y, c.wy) << c.x << "," << c.y << " by " << c.angle;
    }
}

}  // namespace
