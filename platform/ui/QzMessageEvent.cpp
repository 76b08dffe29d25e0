/*
 * Carries numbered messages through Qt's event system, either at once or through the event queue.
 * QzSendMessage and QzPostMessage turn down a bad number before an event is made, and From finds
 * the message again on the receiving side.
 */
#include "platform/ui/QzMessageEvent.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

QzMessageEvent::QzMessageEvent(unsigned message, uintptr_t wParam, intptr_t lParam)
    : QEvent(TypeOf(message)), message_(message), wParam_(wParam), lParam_(lParam) {}

QEvent::Type QzMessageEvent::TypeOf(unsigned message) {
    return static_cast<QEvent::Type>(QEvent::User + static_cast<int>(message));
}

QzMessageEvent* QzMessageEvent::From(QEvent* e) {
    if (e == nullptr) return nullptr;
    const int type = e->type();
    if (type < TypeOf(kFirst) || type > TypeOf(kLast)) return nullptr;
    // Another event class may use a type number in this range, so the class is checked as well.
    return dynamic_cast<QzMessageEvent*>(e);
}

intptr_t QzSendMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (receiver == nullptr || !QzMessageEvent::IsMessageNumber(message)) return 0;
    QzMessageEvent e(message, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &e);
    return e.Result();
}

bool QzPostMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (receiver == nullptr || !QzMessageEvent::IsMessageNumber(message)) return false;
    // The event queue takes ownership of the event, so it must come from new.
    QCoreApplication::postEvent(receiver, new QzMessageEvent(message, wParam, lParam));
    return true;
}

namespace {

void SendMessageToChildren(QWidget* parent, unsigned message, uintptr_t wParam, intptr_t lParam) {
    // A handler may delete siblings, so the children are held by QPointer and looked at again
    // before each use.
    QList<QPointer<QWidget>> children;
    for (QObject* child : parent->children())
        if (child->isWidgetType()) children.append(static_cast<QWidget*>(child));
    for (const QPointer<QWidget>& child : children) {
        if (child.isNull()) continue;
        QzSendMessage(child, message, wParam, lParam);
        // Grandchildren are listed only after the child has handled the message, so those it has
        // just made are reached too.
        if (!child.isNull()) SendMessageToChildren(child, message, wParam, lParam);
    }
}

}  // namespace

void QzSendMessageToDescendants(QWidget* root, unsigned message, uintptr_t wParam,
                                intptr_t lParam) {
    if (root == nullptr || !QzMessageEvent::IsMessageNumber(message)) return;
    SendMessageToChildren(root, message, wParam, lParam);
}
