/*
 * Reports steps of the system clock through a timerfd that the kernel cancels when the clock is
 * set. The socket notifier brings the cancellation to OnReadable, which arms the timer again,
 * compares the wall clock's offset with the stored one and emits clockChanged only for a step.
 */
#include "camera/windows/QzSystemClockWatch.h"

#include "platform/os/QzWallClock.h"

#include <sys/timerfd.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>

QzSystemClockWatch::QzSystemClockWatch(QObject* parent) : QzClockChangeSource(parent) {
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    offset_ = QzWallClockOffsetNs();
    if (fd_ < 0) return;
    if (!Arm()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QzSystemClockWatch::OnReadable);
}

QzSystemClockWatch::~QzSystemClockWatch() {
    // The notifier goes first, so that it does not watch a closed descriptor.
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

bool QzSystemClockWatch::Arm() {
    // An absolute expiry that never comes: only a clock change wakes us.
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(INT32_MAX);
    return timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void QzSystemClockWatch::OnReadable() {
    uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof(expirations));
    const bool changed = n < 0 && errno == ECANCELED;
    // A cancelled timer stays cancelled (and readable) until armed again.
    Arm();
    if (!changed) return;
    const int64_t offset = QzWallClockOffsetNs();
    const bool step = QzIsWallClockStep(offset_, offset);
    // Stored even without a step, so the next comparison starts from the latest offset.
    offset_ = offset;
    if (step) emit clockChanged();
}
