// The volumes the folder tree lists: every mounted file system a user keeps
// pictures on, plus the home folder, each with a kind and the text the tree
// shows for it.
//
// The kind comes from the mount table (/proc/self/mountinfo): CD and DVD file
// systems, network file systems, memory file systems, and block devices that
// the kernel marks removable (/sys/block/<disk>/removable). The kernel's and
// the system's own mounts (/proc, /sys, /dev, /run, /boot, snaps, bind
// mounts of single files or sub-folders) are not listed.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

enum class QzVolumeKind {
    Fixed,
    Removable,
    CdRom,
    Network,
    RamDisk,
    Home,
    Hidden,  // a system mount the tree does not show
};

// One line of the mount table.
struct QzMountEntry {
    QString root;        // the folder of the file system mounted ("/" for all of it)
    QString mountPoint;  // where it is mounted, escapes undone
    QString fsType;      // "ext4", "nfs4", "fuse.sshfs" ...
    QString source;      // "/dev/sdb1", "//server/share", "server:/export"
};

struct QzVolume {
    QString root;  // the mount point: the path of the tree's item
    QString text;  // what the tree shows
    QzVolumeKind kind = QzVolumeKind::Fixed;
};

// The lines of a mountinfo text; lines that do not parse are left out.
std::vector<QzMountEntry> QzParseMountInfo(const QByteArray& text);

// The kind of one mount. removable answers for a device path such as
// "/dev/sdb1" whether its disk is removable.
QzVolumeKind QzVolumeKindOf(const QzMountEntry& mount,
                            const std::function<bool(const QString&)>& removable);

// "server" and "share" of a network mount's source.
void QzNetworkShare(const QzMountEntry& mount, QString* server, QString* share);

// The tree's text for a volume. label is the volume's label (may be empty;
// for the home folder the name it is shown by);
// readable says whether its root can be read now (a CD drive without a disc
// cannot).
QString QzVolumeText(const QzMountEntry& mount, QzVolumeKind kind, const QString& label,
                     bool readable);

// Whether the disk of the block device devicePath ("/dev/sdb1") is
// removable, read from sysRoot ("/sys").
bool QzIsRemovableDevice(const QString& devicePath,
                         const QString& sysRoot = QStringLiteral("/sys"));

// The volumes to list, in mount-point order, the home folder first. What the
// system gives is asked through the three functions so that a test can
// stand a mount table of its own in front of them.
struct QzVolumeSources {
    QByteArray mountInfo;
    std::function<bool(const QString&)> removable;  // device path -> removable
    std::function<QString(const QString&)> label;   // mount point -> label
    std::function<bool(const QString&)> readable;   // mount point -> root readable
    QString home;                                   // the home folder, empty for none
    QString homeName;                               // the name the home folder is shown by
};
std::vector<QzVolume> QzListVolumes(const QzVolumeSources& sources);

// The same from the running system; the home folder is shown as homeName.
std::vector<QzVolume> QzListVolumes(const QString& homeName);
