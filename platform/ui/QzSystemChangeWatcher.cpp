#include "platform/ui/QzSystemChangeWatcher.h"

#include "platform/os/QzWallClock.h"

#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>

QzSystemChangeWatcher::QzSystemChangeWatcher(QObject* parent, Notice timeChanged,
                                             Notice devicesChanged, const QString& zoneFile,
                                             const QString& mountTable)
    : QObject(parent),
      timeChanged_(std::move(timeChanged)),
      devicesChanged_(std::move(devicesChanged)),
      zoneFile_(zoneFile) {
    clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    clockOffset_ = QzWallClockOffsetNs();
    if (clockFd_ >= 0) {
        ArmClock();
        clockNotifier_ = new QSocketNotifier(clockFd_, QSocketNotifier::Read, this);
        connect(clockNotifier_, &QSocketNotifier::activated, this, [this] { ClockFired(); });
    }
    if (!zoneFile_.isEmpty()) {
        zoneStamp_ = ZoneStamp();
        zoneWatcher_ = new QFileSystemWatcher(this);
        // The zone file is usually replaced, not written: its folder is
        // watched too, so a new file is noticed.
        zoneWatcher_->addPath(QFileInfo(zoneFile_).absolutePath());
        if (QFileInfo::exists(zoneFile_)) zoneWatcher_->addPath(zoneFile_);
        connect(zoneWatcher_, &QFileSystemWatcher::fileChanged, this,
                [this] { ZoneFileChanged(); });
        connect(zoneWatcher_, &QFileSystemWatcher::directoryChanged, this,
                [this] { ZoneFileChanged(); });
    }
    if (!mountTable.isEmpty()) {
        mountsFd_ = ::open(mountTable.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (mountsFd_ >= 0) {
            // The kernel marks the table with an exceptional condition when
            // a mount comes or goes.
            mountsNotifier_ = new QSocketNotifier(mountsFd_, QSocketNotifier::Exception, this);
            connect(mountsNotifier_, &QSocketNotifier::activated, this, [this] {
                // Reading from the start again clears the condition.
                char buffer[4096];
                ::lseek(mountsFd_, 0, SEEK_SET);
                while (::read(mountsFd_, buffer, sizeof buffer) > 0) {
                }
                ::lseek(mountsFd_, 0, SEEK_SET);
                if (devicesChanged_) devicesChanged_();
            });
        }
    }
}

QzSystemChangeWatcher::~QzSystemChangeWatcher() {
    delete clockNotifier_;
    delete mountsNotifier_;
    if (clockFd_ >= 0) ::close(clockFd_);
    if (mountsFd_ >= 0) ::close(mountsFd_);
}

void QzSystemChangeWatcher::ArmClock() {
    // An expiry that never comes: the timer only ever ends by being
    // cancelled, which happens when someone sets the wall clock.
    itimerspec never{};
    never.it_value.tv_sec = INT32_MAX;
    ::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr);
}

void QzSystemChangeWatcher::ClockFired() {
    uint64_t expirations = 0;
    const ssize_t got = ::read(clockFd_, &expirations, sizeof expirations);
    const bool set = got < 0 && errno == ECANCELED;
    ArmClock();
    if (!set) return;
    const int64_t offset = QzWallClockOffsetNs();
    const bool step = QzIsWallClockStep(clockOffset_, offset);
    clockOffset_ = offset;
    if (step && timeChanged_) timeChanged_();
}

QString QzSystemChangeWatcher::ZoneStamp() const {
    const QFileInfo info(zoneFile_);
    if (!info.exists()) return QString();
    return info.symLinkTarget() + QLatin1Char('|') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
           QString::number(info.size());
}

void QzSystemChangeWatcher::ZoneFileChanged() {
    // A replaced file drops out of the watch: it is watched again when back.
    if (QFileInfo::exists(zoneFile_) && !zoneWatcher_->files().contains(zoneFile_))
        zoneWatcher_->addPath(zoneFile_);
    // The folder changes for other files too: only the zone file counts.
    const QString stamp = ZoneStamp();
    if (stamp == zoneStamp_) return;
    zoneStamp_ = stamp;
    if (timeChanged_) timeChanged_();
}
