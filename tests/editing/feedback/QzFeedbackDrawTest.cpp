// Feedback drawing on surface images: figures drawn twice inverted leave
// every pixel as it was, the pixel rules of rectangles, ellipses and lines,
// paths whose shared vertices change once, brushes and frames, and the
// one-bit cell blitter's raster operations.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdint>
#include <vector>

#include "editing/feedback/QzFeedbackDraw.h"
#include "editing/feedback/QzXMonoBlitter.h"

namespace {

QImage NoiseSurface(int w, int h, uint32_t seed) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = 0xFF000000 | (seed >> 8);
        }
    }
    return image;
}

QImage White(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xFFFFFFFF);
    return image;
}

QzFeedbackSurface On(QImage* image) {
    QzFeedbackSurface s;
    s.image = image;
    s.clip = image->rect();
    return s;
}

bool IsBlack(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; }

int CountBlack(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += IsBlack(image, x, y);
    return n;
}

// Whether the centre of pixel (x, y) is inside the ellipse filling the box
// l..r-1, t..b-1, worked out in floating point.
bool CentreInEllipse(int x, int y, int l, int t, int r, int b) {
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0 + 1e-12;
}

}  // namespace

TEST(QzFeedbackDrawTest, EveryFigureDrawnTwiceInvertedLeavesTheSurfaceAsItWas) {
    QImage image = NoiseSurface(90, 70, 42);
    const QImage before = image.copy();
    const QzFeedbackSurface s = On(&image);
    DrawFeedbackRect(s, QzRect(5, 5, 40, 30), QzFeedback::kInvert, 1);
    ASSERT_NE(image, before);  // the first drawing does change the surface
    DrawFeedbackRect(s, QzRect(5, 5, 40, 30), QzFeedback::kInvert, 1);
    const QzRect rects[] = {{5, 5, 40, 30},    {40, 30, 5, 5},   {-10, -5, 20, 15},
                            {60, 50, 120, 90}, {10, 10, 11, 11}, {10, 10, 10, 30},
                            {0, 0, 90, 70},    {33, 2, 34, 60}};
    for (const QzRect& r : rects)
        for (int flags : {QzFeedback::kInvert, QzFeedback::kInvert | QzFeedback::kFillBlack})
            for (int width : {0, 1, 2, 3}) {
                DrawFeedbackRect(s, r, flags, width);
                DrawFeedbackRect(s, r, flags, width);
                ASSERT_EQ(image, before)
                    << "rect " << r.left << "," << r.top << " " << flags << " " << width;
                DrawFeedbackEllipse(s, r, flags, width);
                DrawFeedbackEllipse(s, r, flags, width);
                ASSERT_EQ(image, before) << "ellipse " << r.left << "," << r.top << " " << width;
            }
    const QzPoint ends[][2] = {{{0, 0}, {89, 69}},
                               {{80, 3}, {2, 60}},
                               {{10, 10}, {10, 10}},
                               {{-20, 35}, {120, 35}},
                               {{45, 80}, {45, -9}}};
    for (const auto& e : ends)
        for (int width : {1, 2, 3}) {
            DrawFeedbackLine(s, e[0], e[1], QzFeedback::kInvert, width);
            DrawFeedbackLine(s, e[0], e[1], QzFeedback::kInvert, width);
            ASSERT_EQ(image, before) << "line " << e[0].x << " " << width;
        }
    FrameFeedbackRect(s, QzRect(3, 4, 50, 40), 3, QzFeedback::kStyleSolid, nullptr);
    FrameFeedbackRect(s, QzRect(3, 4, 50, 40), 3, QzFeedback::kStyleSolid, nullptr);
    FrameFeedbackRect(s, QzRect(3, 4, 50, 40), 9, 2, nullptr);
    FrameFeedbackRect(s, QzRect(3, 4, 50, 40), 9, 2, nullptr);
    EXPECT_EQ(image, before);
}

TEST(QzFeedbackDrawTest, RectanglesEllipsesAndLinesKeepTheirPixelRules) {
    // A plain rectangle: the one-pixel frame of columns 2..5 and rows 2..4;
    // column 6 and row 5 are outside.
    QImage image = White(10, 8);
    DrawFeedbackRect(On(&image), QzRect(2, 2, 6, 5), 0, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inBox = x >= 2 && x <= 5 && y >= 2 && y <= 4;
            const bool border = inBox && (x == 2 || x == 5 || y == 2 || y == 4);
            ASSERT_EQ(IsBlack(image, x, y), border) << x << "," << y;
        }
    // Filled without a pen: a pixel short on the right and at the bottom.
    image = White(10, 8);
    DrawFeedbackRect(On(&image), QzRect(2, 2, 6, 5), QzFeedback::kFillBlack, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(IsBlack(image, x, y), x >= 2 && x <= 4 && y >= 2 && y <= 3) << x << "," << y;

    // Ellipses: filled, exactly the pixels whose centres are inside; the
    // outline, those with a neighbour on the row or column outside.
    const QzRect boxes[] = {
        {0, 0, 5, 5}, {3, 1, 20, 9}, {1, 2, 2, 12}, {0, 0, 31, 17}, {4, 4, 8, 5}};
    for (const QzRect& b : boxes) {
        QImage filled = White(40, 30), outline = White(40, 30);
        DrawFeedbackEllipse(On(&filled),
                            QzRect(b.left, b.top, int16_t(b.right + 1), int16_t(b.bottom + 1)),
                            QzFeedback::kFillBlack, 0);
        DrawFeedbackEllipse(On(&outline), b, 0, 1);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool in = CentreInEllipse(x, y, b.left, b.top, b.right, b.bottom);
                ASSERT_EQ(IsBlack(filled, x, y), in) << "fill " << b.right << " " << x << "," << y;
                const bool edge =
                    in && (!CentreInEllipse(x - 1, y, b.left, b.top, b.right, b.bottom) ||
                           !CentreInEllipse(x + 1, y, b.left, b.top, b.right, b.bottom) ||
                           !CentreInEllipse(x, y - 1, b.left, b.top, b.right, b.bottom) ||
                           !CentreInEllipse(x, y + 1, b.left, b.top, b.right, b.bottom));
                ASSERT_EQ(IsBlack(outline, x, y), edge)
                    << "outline " << b.right << " " << x << "," << y;
            }
    }

    // A line covers its start and not its end, one pixel a step.
    image = White(20, 10);
    DrawFeedbackLine(On(&image), QzPoint{1, 1}, QzPoint{11, 6}, 0, 1);
    EXPECT_TRUE(IsBlack(image, 1, 1));
    EXPECT_FALSE(IsBlack(image, 11, 6));
    EXPECT_EQ(CountBlack(image), 10);
    image = White(20, 10);
    DrawFeedbackLine(On(&image), QzPoint{5, 5}, QzPoint{5, 5}, 0, 1);
    EXPECT_EQ(CountBlack(image), 0);
}

TEST(QzFeedbackDrawTest, APathInvertsEachPixelOnce) {
    // 200 points winding right, every segment steering more across than up
    // or down, so no two segments share a pixel but their vertex: the shared
    // vertices are drawn by one segment only, so every pixel on the path
    // turns black once and their number is the sum of the segments' steps.
    QImage image = White(1300, 120);
    std::vector<QzPoint> path;
    for (int i = 0; i < 200; ++i)
        path.push_back(QzPoint{int16_t(5 + i * 6), int16_t(60 + ((i * 37) % 11) - 5)});
    int steps = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        DrawFeedbackLine(On(&image), path[i - 1], path[i], QzFeedback::kInvert, 1);
        steps += std::max(std::abs(path[i].x - path[i - 1].x), std::abs(path[i].y - path[i - 1].y));
    }
    EXPECT_EQ(CountBlack(image), steps);
}

TEST(QzFeedbackDrawTest, BrushesFramesAndTheDashPattern) {
    // Hatched: black frame, inside black on the forward diagonal, white elsewhere.
    QImage image = NoiseSurface(30, 30, 7);
    DrawFeedbackRect(On(&image), QzRect(2, 3, 22, 21), QzFeedback::kHatched, 1);
    for (int y = 4; y < 20; ++y)
        for (int x = 3; x < 21; ++x)
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, (x & 7) == (y & 7) ? 0u : 0xFFFFFFu)
                << x << "," << y;
    EXPECT_TRUE(IsBlack(image, 2, 10));
    EXPECT_TRUE(IsBlack(image, 21, 10));

    // Style 0 and mode 0 draw nothing; a solid frame is one pixel wide.
    QImage plain = NoiseSurface(30, 30, 8);
    const QImage untouched = plain.copy();
    FrameFeedbackRect(On(&plain), QzRect(1, 1, 20, 20), 1, QzFeedback::kStyleNone, nullptr);
    FrameFeedbackRect(On(&plain), QzRect(1, 1, 20, 20), 0, QzFeedback::kStyleSolid, nullptr);
    EXPECT_EQ(plain, untouched);
    const uint8_t red[3] = {255, 0, 0};
    FrameFeedbackRect(On(&plain), QzRect(1, 1, 20, 20), 1, QzFeedback::kStyleSolid, red);
    EXPECT_EQ(plain.pixel(1, 5), qRgb(255, 0, 0));
    EXPECT_EQ(plain.pixel(19, 19), qRgb(255, 0, 0));
    EXPECT_EQ(plain.pixel(2, 5), untouched.pixel(2, 5));
    EXPECT_EQ(plain.pixel(20, 5), untouched.pixel(20, 5));

    // The dash pattern moves a pixel per advance and comes back after eight.
    uint16_t first[8], rows[8];
    MakeDashPattern(first, 0);
    MakeDashPattern(rows, 1);
    for (int i = 0; i < 8; ++i) {
        const uint8_t f = uint8_t(first[i]);
        EXPECT_EQ(rows[i], uint8_t((f >> 1) | (f << 7))) << i;
        EXPECT_EQ(rows[i] >> 8, 0);
    }
    for (int k = 0; k < 7; ++k) MakeDashPattern(rows, 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[i], first[i]);
}

TEST(QzFeedbackDrawTest, TheCellBlitterChangesWhatItsRasterOperationSays) {
    uint8_t cell[8 * 4] = {};
    for (int y = 0; y < 8; ++y) cell[y * 4] = uint8_t(0x81 >> (y % 2));  // a few set bits
    cell[3 * 4 + 3] = 0x01;
    QzXMonoBlitter::CellFormat format;
    for (int mode : {2, 3, 4, 0}) {
        QImage image = NoiseSurface(50, 20, 11);
        const QImage before = image.copy();
        QzXMonoBlitter blitter;
        ASSERT_EQ(blitter.Begin(On(&image), format, mode, mode == 2 ? 2 : 0), 0);
        blitter.Blit(cell, 10, 5);
        blitter.Blit(cell, 40, 15);  // partly outside: clipped
        blitter.End();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 50; ++x) {
                bool set = false, inCell = false;
                for (auto [ox, oy] : {std::pair{10, 5}, std::pair{40, 15}}) {
                    const int bx = x - ox, by = y - oy;
                    if (bx < 0 || by < 0 || bx >= 32 || by >= 8) continue;
                    inCell = true;
                    set = cell[by * 4 + bx / 8] & (0x80 >> (bx % 8));
                }
                const QRgb was = before.pixel(x, y), now = image.pixel(x, y);
                if (mode == 2) {
                    if (!set)
                        ASSERT_EQ(now, was) << x << "," << y;
                    else
                        ASSERT_TRUE(now == 0xFF000000 || now == 0xFFFFFFFF);
                } else if (mode == 3) {
                    ASSERT_EQ(now, set ? (~was | 0xFF000000) : was) << x << "," << y;
                } else if (mode == 4) {
                    ASSERT_EQ(now, inCell ? (~was | 0xFF000000) : was) << x << "," << y;
                } else if (inCell) {
                    ASSERT_EQ(now, set ? 0xFFFFFFFFu : 0xFF000000u);
                }
            }
    }
}
