/*
 * Paints one of four stored pictures, picked again at each paint from the button's state, unscaled
 * at the top left corner.
 */
#include "framework/controls/QzCBitmapButton.h"

#include <QPainter>

QzCBitmapButton::QzCBitmapButton(QWidget* parent) : QAbstractButton(parent) {}

bool QzCBitmapButton::LoadBitmaps(const QPixmap& up, const QPixmap& down, const QPixmap& focus,
                                  const QPixmap& disabled) {
    if (up.isNull()) return false;
    m_up = up;
    m_down = down;
    m_focus = focus;
    m_disabled = disabled;
    updateGeometry();
    update();
    return true;
}

void QzCBitmapButton::SizeToContent() {
    if (!m_up.isNull()) resize(m_up.deviceIndependentSize().toSize());
}

QSize QzCBitmapButton::sizeHint() const {
    return m_up.isNull() ? QSize(16, 16) : m_up.deviceIndependentSize().toSize();
}

const QPixmap& QzCBitmapButton::CurrentPicture() const {
    // The order settles overlapping states: a held button that also has the focus shows the down
    // picture. A state whose picture is null falls through to the next test.
    if (IsDrawnDown() && !m_down.isNull()) return m_down;
    if (hasFocus() && !m_focus.isNull()) return m_focus;
    if (!isEnabled() && !m_disabled.isNull()) return m_disabled;
    return m_up;
}

void QzCBitmapButton::paintEvent(QPaintEvent*) {
    const QPixmap& picture = CurrentPicture();
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}
