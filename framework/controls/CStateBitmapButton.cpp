#include "framework/controls/CStateBitmapButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr char kGroupStartProperty[] = "qzGroupStart";

// The widgets among the parent's children, in their order.
QList<QWidget*> SiblingWidgets(QWidget* widget) {
    QList<QWidget*> siblings;
    QWidget* parent = widget->parentWidget();
    if (!parent) return {widget};
    for (QObject* child : parent->children())
        if (QWidget* w = qobject_cast<QWidget*>(child)) siblings << w;
    return siblings;
}

}  // namespace

CStateBitmapButton::CStateBitmapButton(QWidget* parent) : QzCBitmapButton(parent) {}

void CStateBitmapButton::SetGroupStart(QWidget* widget, bool start) {
    if (widget) widget->setProperty(kGroupStartProperty, start);
}

bool CStateBitmapButton::IsGroupStart(const QWidget* widget) {
    return widget && widget->property(kGroupStartProperty).toBool();
}

bool CStateBitmapButton::IsDrawnDown() const { return isDown() || (m_checked && isEnabled()); }

void CStateBitmapButton::UncheckGroup() {
    // Unchecks the widget when it is a checked state button.
    auto uncheckIfChecked = [](QWidget* widget) {
        auto* button = qobject_cast<CStateBitmapButton*>(widget);
        if (!button || !button->m_checked) return false;
        button->m_checked = 0;
        button->update();
        return true;
    };
    const QList<QWidget*> siblings = SiblingWidgets(this);
    const qsizetype self = siblings.indexOf(this);
    // The rest of the group after this button...
    for (qsizetype i = self + 1; i < siblings.size(); ++i) {
        if (IsGroupStart(siblings[i])) break;
        if (uncheckIfChecked(siblings[i])) return;
    }
    // ...then the part before it, back to the group's first widget. A
    // button that starts its group has nothing before it in the group.
    if (IsGroupStart(this)) return;
    for (qsizetype i = self - 1; i >= 0; --i) {
        if (uncheckIfChecked(siblings[i])) return;
        if (IsGroupStart(siblings[i])) break;
    }
}

void CStateBitmapButton::SetCheck(int flag) {
    if (m_checked && flag) return;
    UncheckGroup();
    m_checked = flag;
    update();
}

void CStateBitmapButton::mousePressEvent(QMouseEvent* event) {
    m_pressed = 1;
    QzCBitmapButton::mousePressEvent(event);
}

void CStateBitmapButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed) {
        QzCBitmapButton::mouseReleaseEvent(event);
        return;
    }
    if (m_checked) {
        // Stays down, and no click: the button is already the chosen one.
        setDown(false);
        event->accept();
        return;
    }
    if (rect().contains(event->position().toPoint())) SetCheck(1);
    m_pressed = 0;
    QzCBitmapButton::mouseReleaseEvent(event);
}

void CStateBitmapButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && !m_checked) SetCheck(1);
    QzCBitmapButton::keyReleaseEvent(event);
}
