#include "framework/controls/QzCDialogSeparator.h"

#include <QPainter>

QzCDialogSeparator::QzCDialogSeparator(QWidget* parent) : QWidget(parent) {}

void QzCDialogSeparator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // Top and left edges in the light colour, short of the far corners;
    // right and bottom edges whole in the dark one.
    painter.fillRect(0, 0, w - 1, 1, light);
    painter.fillRect(0, 0, 1, h - 1, light);
    painter.fillRect(w - 1, 0, 1, h, dark);
    painter.fillRect(0, h - 1, w, 1, dark);
}
