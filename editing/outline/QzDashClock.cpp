/*
 * Keeps a single Qt timer in a function-local state that the static methods share. Start creates
 * it idle, Wake runs it and sets a flag, and each Tick clears that flag and counts the ticks that
 * found it unset. Without an application object Start does nothing.
 */
#include "editing/outline/QzDashClock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <cstdint>

#include "editing/feedback/QzFeedbackDraw.h"

namespace {

struct DashClockState {
    // Owned by the application object, so it goes when the application goes.
    QPointer<QTimer> timer;
    bool woken = false;
    int idleTicks = 0;
};

DashClockState& Clock() {
    static DashClockState state;
    return state;
}

}  // namespace

void QzDashClock::Start() {
    if (Clock().timer || !QCoreApplication::instance()) return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kIntervalMs);
    QObject::connect(timer, &QTimer::timeout, [] { Tick(); });
    Clock().timer = timer;
}

void QzDashClock::Stop() {
    delete Clock().timer.data();
    Clock().timer = nullptr;
}

bool QzDashClock::Exists() { return !Clock().timer.isNull(); }

bool QzDashClock::IsRunning() { return Clock().timer && Clock().timer->isActive(); }

void QzDashClock::Wake() {
    DashClockState& clock = Clock();
    clock.woken = true;
    if (clock.timer && !clock.timer->isActive()) {
        clock.idleTicks = 0;
        clock.timer->start();
    }
}

void QzDashClock::Tick() {
    uint16_t rows[8];
    MakeDashPattern(rows, 1);
    DashClockState& clock = Clock();
    // After the last Wake, the first tick finds the flag set and the next three count 1, 2, 3, so
    // the timer stops on the fourth.
    if (clock.woken)
        clock.idleTicks = 0;
    else if (++clock.idleTicks >= kIdleTicks && clock.timer)
        clock.timer->stop();
    clock.woken = false;
}
