// A window surface scrolls its content as a window does: what stays in the
// clipped area moves, the uncovered strips become invalid, and parts that
// were invalid before move with the content.
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/QzWindowSurface.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace {

QRgb SurfacePattern(int x, int y) { return qRgb(10 * x, 10 * y, 7); }

struct SurfaceScrollCase {
    int dx;
    int dy;
    QRect clip;
};

TEST(QzWindowSurfaceTest, ScrollMovesTheContentAndInvalidatesWhatItUncovers) {
    ui_test::EnsureUiApplication();
    const SurfaceScrollCase cases[] = {
        {2, -1, QRect(1, 0, 5, 5)},  // right and up inside a clip
        {0, 3, QRect(0, 0, 7, 6)},   // down, rows overlapping
        {0, -2, QRect(0, 0, 7, 6)},  // up
        {-3, 0, QRect(2, 1, 4, 4)},  // left, clip away from the corner
        {9, 0, QRect(0, 0, 7, 6)},   // farther than the clip: all of it uncovered
    };
    for (const SurfaceScrollCase& c : cases) {
        QWidget window;
        window.resize(7, 6);
        QzWindowSurface surface(&window);
        QImage& image = const_cast<QImage&>(surface.GetImage());
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x) image.setPixel(x, y, SurfacePattern(x, y));
        surface.TakeInvalidRegion();
        const QRect pending(3, 2, 2, 2);  // invalid before the scroll
        surface.Invalidate(pending);

        surface.Scroll(c.dx, c.dy, c.clip);

        QRegion wantInvalid;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 7; ++x) {
                const QPoint at(x, y);
                const QPoint from(x - c.dx, y - c.dy);
                QRgb want = SurfacePattern(x, y);
                bool invalid = pending.contains(at);
                if (c.clip.contains(at)) {
                    invalid = !c.clip.contains(from) || pending.contains(from);
                    if (c.clip.contains(from)) want = SurfacePattern(from.x(), from.y());
                }
                if (invalid) wantInvalid += QRect(at, QSize(1, 1));
                if (c.clip.contains(at) && !c.clip.contains(from)) continue;  // left to redraw
                EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF)
                    << "(" << x << ", " << y << ") moving " << c.dx << ", " << c.dy;
            }
        }
        EXPECT_EQ(surface.GetInvalidRegion(), wantInvalid) << "moving " << c.dx << ", " << c.dy;
    }
}

}  // namespace
