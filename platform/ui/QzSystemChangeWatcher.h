// Tells the program when the system's clock or time zone changes and when
// the mounted volumes change, the two notices a desktop gives every window:
// the clock through a timer that the kernel cancels whenever the wall clock
// is set, the zone through the zone file, the volumes through the mount
// table, which the kernel flags when a file system comes or goes.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QFileSystemWatcher;
class QSocketNotifier;

class QzSystemChangeWatcher : public QObject
{
public:
    using Notice = std::function<void()>;

    // Watches zoneFile (the system's time-zone file) and mountTable (the
    // process's mount table); either may be empty to leave it out.
    QzSystemChangeWatcher(QObject* parent, Notice timeChanged, Notice devicesChanged,
                          const QString& zoneFile = QStringLiteral("/etc/localtime"),
                          const QString& mountTable = QStringLiteral("/proc/self/mounts"));
    ~QzSystemChangeWatcher() override;

private:
    void ArmClock();
    void ClockFired();
    void ZoneFileChanged();
    // What tells one zone file from another: its link target, time and size.
    QString ZoneStamp() const;

    Notice timeChanged_;
    Notice devicesChanged_;
    QString zoneFile_;
    QString zoneStamp_;
    int clockFd_ = -1;
    int64_t clockOffset_ = 0;  // wall minus steady clock at the last set
    int mountsFd_ = -1;
    QSocketNotifier* clockNotifier_ = nullptr;
    QSocketNotifier* mountsNotifier_ = nullptr;
    QFileSystemWatcher* zoneWatcher_ = nullptr;
};
