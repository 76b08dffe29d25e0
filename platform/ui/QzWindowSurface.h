// A window's persistent drawing surface: an image the size of the window that
// the program draws on whenever it likes (inside paint events or not, for
// example rubber-band feedback while the mouse moves) and that the window's
// paintEvent copies to the screen. Drawing through GetDC() schedules the
// repaint of what was drawn.
//
// The surface keeps its own invalid region: the parts that nobody has drawn
// yet or that the window's owner wants drawn again. The window has its owner
// draw those before the copy; a part that is only repainted (because it was
// drawn, or uncovered) is copied as it stands, so what was drawn outside a
// paint event stays on the screen.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/ui/QzDC.h"

class QPainter;
class QWidget;

class QzWindowSurface
{
public:
    // A surface for window (not owned), the window's size, filled with fill.
    explicit QzWindowSurface(QWidget* window, QRgb fill = 0xFFFFFFFF);

    // The drawing surface over the image.
    QzDC* GetDC() { return &dc_; }
    const QImage& GetImage() const { return image_; }

    // Follows the window's size: the part both sizes share is kept, new parts
    // are filled and invalid. Call from resizeEvent.
    void Resize();

    // The invalid region (a new surface is invalid all over).
    const QRegion& GetInvalidRegion() const { return invalid_; }
    void Invalidate(const QRect& rect);
    void InvalidateAll();
    // Answers the invalid region and makes the surface valid: the caller
    // draws that region now.
    QRegion TakeInvalidRegion();
    // Moves the content inside clip by (dx, dy), as a window's content is
    // scrolled: pixels that leave clip are lost, the strips uncovered become
    // invalid, and invalid parts inside clip move with the content.
    void Scroll(int dx, int dy, const QRect& clip);
    // Copies the exposed rectangle of the surface with painter (the window's,
    // in paintEvent).
    void Paint(QPainter& painter, const QRect& exposed);

private:
    QWidget* window_;
    QRgb fill_;
    QImage image_;
    QzDC dc_;
    QRegion invalid_;
};
