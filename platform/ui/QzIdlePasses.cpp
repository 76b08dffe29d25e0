#include "platform/ui/QzIdlePasses.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include "platform/ui/QzQtApplication.h"

QzIdlePasses::QzIdlePasses(QzQtApplication* app)
    : app_(app), passEvent_(static_cast<QEvent::Type>(QEvent::registerEventType())) {}

QzIdlePasses::~QzIdlePasses() { Stop(); }

void QzIdlePasses::Start(Handler handler, int loopLevel) {
    Stop();
    handler_ = std::move(handler);
    loopLevel_ = loopLevel;
    baseDepth_ = app_->DeliveryDepth();
    pending_ = true;
    count_ = 0;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &QzIdlePasses::AboutToBlock, Qt::DirectConnection);
}

void QzIdlePasses::Stop() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        disconnect(dispatcher, nullptr, this, nullptr);
    handler_ = nullptr;
    loopLevel_ = -1;
    pending_ = false;
}

void QzIdlePasses::NoteDelivery(const QObject* receiver, const QEvent* e) {
    if (inPass_ || !IsActivity(receiver, e)) return;
    ++activity_;
    pending_ = true;
}

bool QzIdlePasses::IsActivity(const QObject* receiver, const QEvent* e) const {
    const QEvent::Type type = e->type();
    switch (type) {
    case QEvent::Timer:
        // A window's own timer is its update timer: a paint.
        return receiver == nullptr || !receiver->isWindowType();
    case QEvent::MetaCall:  // queued slot calls
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        return e->spontaneous();  // the user asked the window system
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        // Entering and leaving follow the pointer's moves, which count
        // themselves, or a window that came or went under a pointer that
        // did not move.
        return false;
    default:
        break;
    }
    if (e->isInputEvent()) return true;
    // Messages and the other events of the program's own types.
    return type >= QEvent::User && type <= QEvent::MaxUser && type != passEvent_;
}

bool QzIdlePasses::AtTopLevel(int depth) const {
    return QThread::currentThread()->loopLevel() == loopLevel_ &&
           app_->DeliveryDepth() == baseDepth_ + depth;
}

void QzIdlePasses::AboutToBlock() {
    if (!handler_ || !pending_ || passPosted_ || inPass_) return;
    if (!AtTopLevel(0)) return;  // a modal loop or a pump waits here
    pending_ = false;
    count_ = 0;
    PostPass();
}

void QzIdlePasses::PostPass() {
    postedAt_ = activity_;
    passPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(passEvent_), Qt::LowEventPriority);
}

bool QzIdlePasses::event(QEvent* e) {
    if (e->type() != passEvent_) return QObject::event(e);
    passPosted_ = false;
    if (!handler_) return true;
    // Activity came in before the pass: the next quiet period begins again
    // with pass 0 (pending_ is set).
    if (activity_ != postedAt_) return true;
    if (!AtTopLevel(1)) {
        // Delivered by a modal loop or a pump: wait for the top level.
        pending_ = true;
        return true;
    }
    inPass_ = true;
    const Handler handler = handler_;  // a pass may stop the passes
    const bool more = handler(count_);
    inPass_ = false;
    if (more && handler_) {
        ++count_;
        PostPass();
    }
    return true;
}
