/*
 * Turns the kernel's mount table into the list of volumes the folder tree shows. QzParseMountInfo
 * cuts the text into entries, QzVolumeKindOf gives each a kind, and QzVolumeText words those that
 * are not hidden. The QzListVolumes that takes sources joins these steps and asks about devices,
 * labels and readability only through the functions it is handed; the one that takes a name fills
 * them from /sys and Qt, reads the table from /proc and then drops what is no folder. No state is
 * kept between calls.
 */
#include "platform/shell/QzVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in paths as
// three-digit octal escapes.
QString UnescapeMountField(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // The last digit sits at i + 3; a backslash without three octal digits after it, or with a
        // value above 255, is copied as it stands. In "My\040Disk" the digits 040 give 32, a
        // blank; i moves on by 3 and the loop by one more, past the whole escape.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code >= 0 && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Decoded only once all bytes are back, since the bytes of one UTF-8 character must be read
    // together.
    return QString::fromUtf8(out);
}

bool IsOneOf(const QString& value, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return value == QLatin1String(name); });
}

bool IsUnder(const QString& path, const char* folder) {
    const QLatin1String base(folder);
    return path == base || path.startsWith(base + QLatin1Char('/'));
}

}  // namespace

std::vector<QzMountEntry> QzParseMountInfo(const QByteArray& text) {
    std::vector<QzMountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super
        const int dash = int(fields.indexOf(QByteArray("-")));
        // The optional fields vary in number, so type and source are found from the dash. In "36
        // 25 8:17 / /media/usb rw shared:1 - ext4 /dev/sdb1 rw" it has index 7, the type 8 and the
        // source 9. An empty line has no dash, gives -1 and is dropped here too.
        if (dash < 6 || dash + 2 >= fields.size()) continue;
        QzMountEntry mount;
        mount.root = UnescapeMountField(fields[3]);
        mount.mountPoint = UnescapeMountField(fields[4]);
        mount.fsType = QString::fromUtf8(fields[dash + 1]);
        mount.source = UnescapeMountField(fields[dash + 2]);
        if (!mount.mountPoint.startsWith(QLatin1Char('/'))) continue;
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

// The first matching rule decides, so the order counts: the system's places are tested before the
// memory file systems, which makes a tmpfs on /run/lock Hidden while one on /tmp is a RamDisk.
// What no rule catches is Fixed.
QzVolumeKind QzVolumeKindOf(const QzMountEntry& mount,
                            const std::function<bool(const QString&)>& removable) {
    const QString& type = mount.fsType;
    const QString& where = mount.mountPoint;
    // The kernel's own file systems and the system's working mounts hold no
    // pictures of the user's.
    if (IsOneOf(type, {"proc",     "sysfs",       "devtmpfs",        "devpts",     "cgroup",
                       "cgroup2",  "securityfs",  "pstore",          "bpf",        "debugfs",
                       "tracefs",  "mqueue",      "hugetlbfs",       "configfs",   "fusectl",
                       "autofs",   "binfmt_misc", "efivarfs",        "rpc_pipefs", "nsfs",
                       "squashfs", "fuse.portal", "fuse.gvfsd-fuse", "selinuxfs"}))
        return QzVolumeKind::Hidden;
    if (IsUnder(where, "/proc") || IsUnder(where, "/sys") || IsUnder(where, "/dev") ||
        IsUnder(where, "/boot") || IsUnder(where, "/snap") || IsUnder(where, "/var/lib") ||
        (IsUnder(where, "/run") && !IsUnder(where, "/run/media")))
        return QzVolumeKind::Hidden;
    // A bind mount of a part of a file system shows what its own mount
    // shows already.
    if (mount.root != QLatin1String("/")) return QzVolumeKind::Hidden;
    if (IsOneOf(type, {"iso9660", "udf"})) return QzVolumeKind::CdRom;
    if (IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p", "afs",
                       "ncpfs", "fuse.rclone", "davfs"}))
        return QzVolumeKind::Network;
    if (IsOneOf(type, {"tmpfs", "ramfs"})) return QzVolumeKind::RamDisk;
    // An empty removable function, or a source that is no /dev/ path, leaves the mount Fixed.
    if (mount.source.startsWith(QLatin1String("/dev/")) && removable && removable(mount.source))
        return QzVolumeKind::Removable;
    return QzVolumeKind::Fixed;
}

void QzNetworkShare(const QzMountEntry& mount, QString* server, QString* share) {
    QString source = mount.source;
    QString remotePath;
    if (source.startsWith(QLatin1String("//"))) {
        // cifs: //server/share[/folder]
        source = source.mid(2);
        // For "//nas/photos/2020" the server is "nas", and the remote path "/photos/2020" ends in
        // the share "2020".
        const int slash = int(source.indexOf(QLatin1Char('/')));
        *server = slash < 0 ? source : source.left(slash);
        remotePath = slash < 0 ? QString() : source.mid(slash);
    } else {
        // nfs and sshfs: [user@]server:/path
        const int colon = int(source.indexOf(QLatin1Char(':')));
        *server = colon < 0 ? source : source.left(colon);
        remotePath = colon < 0 ? QString() : source.mid(colon + 1);
        const int at = int(server->lastIndexOf(QLatin1Char('@')));
        if (at >= 0) *server = server->mid(at + 1);
    }
    // The share is the last folder named: "user@host:/srv/pics" gives "pics" on "host". With no
    // folder, "host:/" keeps "/" as its share, and "host:" or a source with no colon falls back to
    // the server's name.
    const QStringList parts = remotePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    *share = parts.isEmpty() ? (remotePath.isEmpty() ? *server : remotePath) : parts.last();
}

QString QzVolumeText(const QzMountEntry& mount, QzVolumeKind kind, const QString& label,
                     bool readable) {
    if (kind == QzVolumeKind::Home)
        return label + QLatin1String(" (") + mount.mountPoint + QLatin1Char(')');
    const QString& where = mount.mountPoint;
    // The root "/" has no file name, so without a label named stays empty there and the checks
    // below fall back to the mount point alone. An unlabelled fixed disk on "/mnt/data" gives
    // "data (/mnt/data)".
    const QString named = label.isEmpty() ? QFileInfo(where).fileName() : label;
    switch (kind) {
    case QzVolumeKind::Network: {
        QString server, share;
        QzNetworkShare(mount, &server, &share);
        return share + QLatin1String(" on '") + server + QLatin1String("' (") + where +
               QLatin1Char(')');
    }
    case QzVolumeKind::CdRom:
        // Without a disc there is no label to read: the drive is named by
        // where it is.
        if (!readable || named.isEmpty()) return where;
        return named + QLatin1String(" (") + where + QLatin1Char(')');
    case QzVolumeKind::Removable:
    case QzVolumeKind::RamDisk:
        return where;
    case QzVolumeKind::Home:
    case QzVolumeKind::Fixed:
    case QzVolumeKind::Hidden:
        break;
    }
    if (named.isEmpty()) return where;
    return named + QLatin1String(" (") + where + QLatin1Char(')');
}

bool QzIsRemovableDevice(const QString& devicePath, const QString& sysRoot) {
    const QString name = QFileInfo(devicePath).fileName();
    if (name.isEmpty()) return false;
    // A partition's folder lies inside its disk's folder.
    QString disk = name;
    const QString classEntry = sysRoot + QLatin1String("/class/block/") + name;
    // For "/dev/sdb1" the entry sdb1 has a partition file; its link resolves to a folder ending in
    // "sdb/sdb1", whose parent names the disk, so /sys/block/sdb/removable is read. Without
    // resolving the link the parent would be "block". A whole disk such as "/dev/sdb" keeps its
    // own name.
    if (QFileInfo::exists(classEntry + QLatin1String("/partition"))) {
        const QString real = QFileInfo(classEntry).canonicalFilePath();
        disk = QFileInfo(QFileInfo(real).absolutePath()).fileName();
    }
    QFile flag(sysRoot + QLatin1String("/block/") + disk + QLatin1String("/removable"));
    if (!flag.open(QIODevice::ReadOnly)) return false;
    return flag.readAll().trimmed() == "1";
}

std::vector<QzVolume> QzListVolumes(const QzVolumeSources& sources) {
    std::vector<QzVolume> volumes;
    if (!sources.home.isEmpty()) {
        QzMountEntry home;
        home.root = QStringLiteral("/");
        home.mountPoint = sources.home;
        volumes.push_back({sources.home,
                           QzVolumeText(home, QzVolumeKind::Home, sources.homeName, true),
                           QzVolumeKind::Home});
    }
    std::vector<QzMountEntry> mounts = QzParseMountInfo(sources.mountInfo);
    // A later mount on the same place hides the earlier one.
    std::vector<QzVolume> listed;
    for (const QzMountEntry& mount : mounts) {
        const QzVolumeKind kind = QzVolumeKindOf(mount, sources.removable);
        // Done before the hidden test, so that a hidden mount also takes away the volume it
        // covers. After this no two entries of listed share a mount point.
        listed.erase(std::remove_if(listed.begin(), listed.end(),
                                    [&](const QzVolume& v) { return v.root == mount.mountPoint; }),
                     listed.end());
        if (kind == QzVolumeKind::Hidden) continue;
        // A missing readable function counts as yes; the label is asked for only where the root
        // can be read.
        const bool readable = !sources.readable || sources.readable(mount.mountPoint);
        const QString label =
            sources.label && readable ? sources.label(mount.mountPoint) : QString();
        listed.push_back({mount.mountPoint, QzVolumeText(mount, kind, label, readable), kind});
    }
    std::sort(listed.begin(), listed.end(),
              [](const QzVolume& a, const QzVolume& b) { return a.root < b.root; });
    volumes.insert(volumes.end(), listed.begin(), listed.end());
    return volumes;
}

std::vector<QzVolume> QzListVolumes(const QString& homeName) {
    QzVolumeSources sources;
    sources.homeName = homeName;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    // If the table cannot be opened, mountInfo stays empty and at most the home folder is listed.
    if (table.open(QIODevice::ReadOnly)) sources.mountInfo = table.readAll();
    sources.removable = [](const QString& device) { return QzIsRemovableDevice(device); };
    sources.label = [](const QString& where) { return QStorageInfo(where).name(); };
    sources.readable = [](const QString& where) {
        const QFileInfo info(where);
        return info.isDir() && info.isReadable() && QStorageInfo(where).isReady();
    };
    sources.home = QDir::homePath();
    std::vector<QzVolume> volumes = QzListVolumes(sources);
    // Files bound over other files (a container's /etc/hosts) are no folders.
    volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                 [](const QzVolume& v) { return !QFileInfo(v.root).isDir(); }),
                  volumes.end());
    return volumes;
}
