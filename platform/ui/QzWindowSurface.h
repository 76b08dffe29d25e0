// A window's persistent drawing surface: an image the size of the window that
// the program draws on whenever it likes (inside paint events or not, for
// example rubber-band feedback while the mouse moves) and that the window's
// paintEvent copies to the screen. Drawing through GetDC() schedules the
// repaint of what was drawn.
#pragma once

#include <QImage>
#include <QRect>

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
    // are filled. Call from resizeEvent.
    void Resize();
    // Copies the exposed rectangle of the surface with painter (the window's,
    // in paintEvent).
    void Paint(QPainter& painter, const QRect& exposed);

private:
    QWidget* window_;
    QRgb fill_;
    QImage image_;
    QzDC dc_;
};
