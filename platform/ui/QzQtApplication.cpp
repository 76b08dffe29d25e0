/*
 * Sets up the number locale and the idle passes as the application starts, then counts nested
 * event deliveries in notify. Only the application's own thread changes depth_, so the count needs
 * no lock.
 */
#include "platform/ui/QzQtApplication.h"

#include <QThread>
#include <clocale>

#include "platform/ui/QzIdlePasses.h"

QzQtApplication::QzQtApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // QCoreApplication's constructor has just run setlocale(LC_ALL, "").
    UseCNumericLocale();
    idle_ = new QzIdlePasses(this);
}

QzQtApplication::~QzQtApplication() {
    delete idle_;
    idle_ = nullptr;
}

QzQtApplication* QzQtApplication::Instance() {
    return dynamic_cast<QzQtApplication*>(QCoreApplication::instance());
}

void QzQtApplication::UseCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

bool QzQtApplication::notify(QObject* receiver, QEvent* e) {
    // Other threads' event loops are none of the idle passes' business.
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, e);
    // Noted before the depth goes up: for a delivery straight from the event loop DeliveryDepth()
    // is still 0 here.
    if (idle_ != nullptr) idle_->NoteDelivery(receiver, e);
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(depth_);
    return QApplication::notify(receiver, e);
}
