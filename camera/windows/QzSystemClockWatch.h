#pragma once
// Tells when someone sets the system clock (an administrator, the time
// service, a suspended machine waking up), so a window that shows a clock
// against the PC's can read its other clock again.

#include <QObject>
#include <cstdint>

class QSocketNotifier;

// Where the news comes from; tests give their own and call NotifyChanged.
class QzClockChangeSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void NotifyChanged() { emit clockChanged(); }

signals:
    void clockChanged();
};

// The real one: a timerfd on the real-time clock armed far in the future
// with TFD_TIMER_CANCEL_ON_SET. Setting the clock cancels the timer, which
// makes the descriptor readable (read answers ECANCELED); the watch then
// arms it again.
class QzSystemClockWatch : public QzClockChangeSource
{
    Q_OBJECT
public:
    explicit QzSystemClockWatch(QObject* parent = nullptr);
    ~QzSystemClockWatch() override;

    // False when the system gave no descriptor (then no news ever comes).
    bool IsWatching() const { return fd_ >= 0; }

private:
    bool Arm();
    void OnReadable();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    int64_t offset_ = 0;  // wall minus steady clock at the last set
};
