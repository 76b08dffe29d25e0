// The marching outline in the program's picture window: a ring selection
// shows its boundary pixels (inside the selected ones at 1/1, along the
// borders at 4/1), drawn inverted twice leaves the window as it was, a
// rectangle is a frame without cells, erasing redraws the picture, and
// scrolling keeps the outline on the selection.
#include <gtest/gtest.h>

#include <vector>

#include "editing/outline/QzXSelectionOutline.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace outline_test {

// A ring of selected pixels around (cx, cy).
std::vector<uint8_t> RingMask(int w, int h, int cx, int cy, int outer, int inner) {
    // The mask is row-major with one byte per pixel, 255 for selected. Widening to size_t first
    // keeps the product out of int arithmetic.
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squared distances avoid a root, and both radii are inclusive. With outer 20 and
            // inner 8, d2 must lie in 64..400, so the pixel 8 right of the centre is selected and
            // the one 7 right (49) belongs to the hole.
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 <= outer * outer && d2 >= inner * inner) mask[size_t(y) * w + x] = 255;
        }
    return mask;
}

}  // namespace outline_test

using outline_test::RingMask;

class QzXSelectionOutlineTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(w_.Started()); }
    // A picture of w x h with a ring selected, in a window of the client
    // size at zoom / 1; the picture the window shows.
    QzXImage* OpenRing(int w, int h, int clientW, int clientH, int zoom = 1) {
        w_.Open(picture_window_test::FilledPicture(w, h, 90, 140, 200), clientW, clientH, zoom, 1);
        // The same mask goes to the picture and stays in mask_, so Selected() judges the drawing
        // by exactly what was selected. For 60 x 50 the centre is (30, 25) and the ring spans x
        // 10..50, y 5..45, clear of the picture's edges.
        mask_ = RingMask(w, h, w / 2, h / 2, 20, 8);
        w_.SelectMask(mask_);
        width_ = w;
        height_ = h;
        return w_.Document()->GetTopImage();
    }
    bool Selected(int x, int y) const {
        // The range checks must come before the index. Anything outside the picture counts as
        // unselected, so callers may ask for neighbours at -1 or at the width.
        return x >= 0 && y >= 0 && x < width_ && y < height_ && mask_[size_t(y) * width_ + x];
    }
    QImage Surface() const { return w_.Surface(); }

    picture_window_test::PictureWindow w_;
    std::vector<uint8_t> mask_;
    int width_ = 0, height_ = 0;
};

TEST_F(QzXSelectionOutlineTest, TheRingsBoundaryIsInvertedAndTwiceLeavesTheWindowAlone) {
    for (int zoom : {1, 4}) {
        SCOPED_TRACE(zoom);
        QzXImage* picture = OpenRing(60, 50, 260, 220, zoom);
        const QImage before = Surface();
        QzXSelectionOutline outline;
        // The last argument 1 draws by inversion, which gives every outline pixel a predictable
        // colour; the dashes would depend on the clock.
        ASSERT_EQ(outline.Draw(w_.View(), picture, 0, 0, 1), 0);
        EXPECT_FALSE(outline.IsFullSelection());
        EXPECT_FALSE(outline.GetDrawnCells().empty());
        const QImage drawn = Surface();
        const QzRect visible = w_.View()->GetVisibleRect();
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                // Window coordinates become zoomed picture coordinates, then a picture pixel and a
                // place inside its block: at zoom 4, zx 43 is column 3 of pixel 10.
                const int zx = x + visible.left, zy = y + visible.top;
                const int px = zx / zoom, py = zy / zoom, sx = zx % zoom, sy = zy % zoom;
                bool edge = false;
                if (Selected(px, py)) {
                    const bool l = !Selected(px - 1, py), r = !Selected(px + 1, py),
                               t = !Selected(px, py - 1), b = !Selected(px, py + 1);
                    // At 4/1 only the block's sides facing unselected neighbours count. Pixel (10,
                    // 25) has such neighbours left, above and below, so three sides of its 4 x 4
                    // block change. A corner shared by two sides must be inverted once, as twice
                    // would cancel out.
                    edge = zoom == 1 ? (l || r || t || b)
                                     : ((l && sx == 0) || (r && sx == zoom - 1) || (t && sy == 0) ||
                                        (b && sy == zoom - 1));
                }
                // The complement also clears the alpha byte, so it is set again: 0xFF5A8CC8
                // becomes 0xFFA57337.
                const QRgb want = edge ? (~before.pixel(x, y) | 0xFF000000) : before.pixel(x, y);
                ASSERT_EQ(drawn.pixel(x, y), want) << x << "," << y;
            }
        ASSERT_EQ(outline.Draw(w_.View(), picture, 0, 0, 1), 0);
        EXPECT_EQ(Surface(), before);
    }
}

TEST_F(QzXSelectionOutlineTest, ARectangleIsAFrameAndErasingRedrawsThePicture) {
    w_.Open(picture_window_test::FilledPicture(80, 60, 10, 200, 30), 120, 100);
    w_.SelectRect(QzRect(10, 12, 50, 40));
    QzXImage* picture = w_.Document()->GetTopImage();
    const QImage before = Surface();
    QzXSelectionOutline outline;
    ASSERT_EQ(outline.Draw(w_.View(), picture, 0, 0, 0), 0);
    EXPECT_TRUE(outline.IsFullSelection());
    EXPECT_TRUE(outline.GetDrawnCells().empty());
    const QImage marching = Surface();
    int changed = 0;
    for (int y = 0; y < marching.height(); ++y)
        for (int x = 0; x < marching.width(); ++x) {
            // The rectangle excludes its right and bottom, so 50 and 40 put the last frame column
            // at 49 and the last row at 39.
            const bool frame = x >= 10 && x <= 49 && y >= 12 && y <= 39 &&
                               (x == 10 || x == 49 || y == 12 || y == 39);
            if (!frame) {
                ASSERT_EQ(marching.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
            // A dash may match the picture's colour, so frame pixels are only counted and one
            // change is enough.
            changed += marching.pixel(x, y) != before.pixel(x, y);
        }
    EXPECT_GT(changed, 0);
    outline.Erase(w_.View(), picture, 0, 0);
    w_.View()->UpdateWindow();
    EXPECT_EQ(Surface(), before);
    // Without a mask nothing is drawn in place.
    picture->SetHasMask(0);
    QzXSelectionOutline none;
    ASSERT_EQ(none.Draw(w_.View(), picture, 0, 0, 0), 0);
    EXPECT_EQ(Surface(), before);
}

TEST_F(QzXSelectionOutlineTest, ScrollingMovesTheOutlineWithTheSelection) {
    QzXImage* picture = OpenRing(200, 160, 120, 100);
    QzXSelectionOutline outline;
    ASSERT_EQ(outline.Draw(w_.View(), picture, 0, 0, 1), 0);
    ASSERT_EQ(outline.Draw(w_.View(), picture, 0, 0, 1), 0);  // erased again
    w_.View()->ScrollBy(30, 20);
    w_.View()->UpdateWindow();
    const QImage before = Surface();
    const QzRect visible = w_.View()->GetVisibleRect();
    // Without a real scroll the comparison below would pass even for an outline that ignores
    // scrolling.
    ASSERT_EQ(visible.left, 30);
    ASSERT_EQ(outline.Draw(w_.View(), picture, 0, 0, 1), 0);
    const QImage drawn = Surface();
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const int px = x + visible.left, py = y + visible.top;
            const bool edge = Selected(px, py) && (!Selected(px - 1, py) || !Selected(px + 1, py) ||
                                                   !Selected(px, py - 1) || !Selected(px, py + 1));
            // Inversion changes every pixel it touches, so "differs" must coincide with "edge".
            // The ring's leftmost pixel (80, 80) is now expected at (50, 60) in the window.
            ASSERT_EQ(drawn.pixel(x, y) != before.pixel(x, y), edge) << x << "," << y;
        }
}
