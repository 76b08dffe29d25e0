// Device-context rows drawn with QPainter.
#include "framework/drawing/QzPainterDrawTarget.h"

#include <QImage>
#include <QPainter>

void QzPainterDrawTarget::DrawRowBgr(int x, int y, const uint8_t* bgr, int count) {
    if (count <= 0) return;
    // The row is wrapped, not copied; the painter is done with it on return.
    const QImage row(bgr, count, 1, count * 3, QImage::Format_BGR888);
    painter_.drawImage(QPoint(x, y), row);
}
