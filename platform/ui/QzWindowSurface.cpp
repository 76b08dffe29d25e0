#include "platform/ui/QzWindowSurface.h"

#include <QPainter>
#include <QWidget>

namespace {

QImage MakeSurface(QSize size, QRgb fill) {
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
