/*
 * Keeps a window's picture in a 32-bit image together with the region still to be drawn. Drawing
 * goes through dc_, which points at image_; the owner takes the invalid region, draws it, then has
 * Paint copy pixels out. Resize and Scroll change image and region together, so the region never
 * reaches outside the image.
 */
#include "platform/ui/QzWindowSurface.h"

#include <QPainter>
#include <QWidget>
#include <cstring>

namespace {

QImage MakeSurface(QSize size, QRgb fill) {
    // At least 1 by 1, because an empty QImage is null and cannot be painted on.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

}  // namespace

QzWindowSurface::QzWindowSurface(QWidget* window, QRgb fill)
    : window_(window),
      fill_(fill),
      image_(MakeSurface(window->size(), fill)),
      dc_(&image_, window),
      invalid_(image_.rect()) {}

void QzWindowSurface::Resize() {
    const QSize size = window_->size().expandedTo(QSize(1, 1));
    if (size == image_.size()) return;
    dc_.EndPainting();
    QImage grown = MakeSurface(size, fill_);
    {
        QPainter painter(&grown);
        painter.drawImage(QPoint(0, 0), image_);
    }
    // Going from 100x80 to 120x60 makes columns 100 to 119 invalid; the clipping below drops rows
    // 60 to 79.
    invalid_ += QRegion(grown.rect()).subtracted(QRegion(image_.rect()));
    invalid_ &= grown.rect();
    image_ = grown;
}

void QzWindowSurface::Invalidate(const QRect& rect) { invalid_ += rect.intersected(image_.rect()); }

void QzWindowSurface::InvalidateAll() { invalid_ = QRegion(image_.rect()); }

QRegion QzWindowSurface::TakeInvalidRegion() {
    QRegion taken = invalid_;
    invalid_ = QRegion();
    return taken;
}

void QzWindowSurface::Paint(QPainter& painter, const QRect& exposed) {
    const QRect part = exposed.intersected(image_.rect());
    if (!part.isEmpty()) painter.drawImage(part.topLeft(), image_, part);
}

void QzWindowSurface::Scroll(int dx, int dy, const QRect& clip) {
    const QRect area = clip.intersected(image_.rect());
    if (area.isEmpty() || (dx == 0 && dy == 0)) return;
    const QRect kept = area.translated(dx, dy).intersected(area);
    if (!kept.isEmpty()) {
        dc_.EndPainting();
        // Rows overlap when moving vertically: walk away from the move.
        const int bytes = kept.width() * 4;
        // With dy 3 over rows 0 to 9, row 9 takes row 6 first and row 3 takes row 0 last, so no
        // row is overwritten before it is read.
        const int first = dy > 0 ? kept.bottom() : kept.top();
        const int step = dy > 0 ? -1 : 1;
        for (int i = 0; i < kept.height(); ++i) {
            const int y = first + i * step;
            uchar* to = image_.scanLine(y) + kept.left() * 4;
            const uchar* from = image_.constScanLine(y - dy) + (kept.left() - dx) * 4;
            std::memmove(to, from, static_cast<size_t>(bytes));
        }
    }
    const QRegion inside = invalid_.intersected(area);
    invalid_ -= area;
    invalid_ += inside.translated(dx, dy).intersected(area);
    // A shift as large as area leaves kept empty, so all of area becomes invalid.
    invalid_ += QRegion(area).subtracted(QRegion(kept));
}
