/*
 * Paints a grey picture behind a group box: it is made at 64 x 64 on the first paint, kept, and
 * stretched, before the base class draws frame and title over it.
 */
#include "media/dialogs/QzGrayGroup.h"

#include <QPainter>

#include "media/dialogs/QzMediaBitmaps.h"

QzGrayGroup::QzGrayGroup(QWidget* parent) : QGroupBox(parent) {}

QRect QzGrayGroup::BackgroundRect() const {
    const QRect r = rect();
    return QRect(r.left(), r.top() + 6, r.width(), qMax(0, r.height() - 6));
}

void QzGrayGroup::paintEvent(QPaintEvent* event) {
    if (m_background.isNull()) m_background = QzMediaBitmap(kQzBmpBackground, 64, 64);
    {
        QPainter p(this);
        p.drawPixmap(BackgroundRect(), m_background);
    }
    QGroupBox::paintEvent(event);
}
