// The volume list: kinds and texts from mount tables as the kernel writes
// them, removable disks from a sysfs tree, system mounts left out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/shell/QzVolumes.h"
#include "tests/support/TestTempDir.h"

namespace {

// Mount table lines are built as text, parsed into entries, and the entries turned into a kind and
// a display text. MountLine fills in the fields that vary and fixes the rest, with the lone "-"
// separating the mount's own fields from type and source. The tests take the steps one by one:
// kind and text, parsing, the removable lookup in a sysfs tree made of temporary files, and last
// the whole list. Disks, labels and readability come from lambdas or made-up folders, so the
// results do not depend on the machine's own volumes.
QByteArray MountLine(const char* mountPoint, const char* type, const char* source,
                     const char* root = "/") {
    return QByteArray("36 25 8:17 ") + root + " " + mountPoint + " rw,nosuid,relatime shared:1 - " +
           type + " " + source + " rw\n";
}

struct KindCase {
    const char* mountPoint;
    const char* type;
    const char* source;
    // The part of the file system that is mounted. "/" means the whole of it; the "/srv/data" row
    // is Hidden although its type and source look like an ordinary disk.
    const char* root;
    QzVolumeKind kind;
    // Compared only when the kind is not Hidden, so the hidden rows leave it empty.
    const char* text;  // with label "Photos" for every volume
};

TEST(QzVolumesTest, MountTableGivesKindsAndTexts) {
    // Type alone does not settle the kind: tmpfs is a RamDisk at /scratch but Hidden at /dev/shm,
    // and vfat is Removable from /dev/sdb1 but Hidden at /boot/efi. Network texts ignore the label
    // and take share and host from the source: "anna@build:/srv/shots" loses its user and all but
    // the last folder, giving "shots on 'build'". Removable and RamDisk rows show the mount point
    // alone.
    const KindCase cases[] = {
        {"/", "ext4", "/dev/nvme0n1p2", "/", QzVolumeKind::Fixed, "Photos (/)"},
        {"/media/anna/CARD", "vfat", "/dev/sdb1", "/", QzVolumeKind::Removable, "/media/anna/CARD"},
        {"/media/cdrom", "iso9660", "/dev/sr0", "/", QzVolumeKind::CdRom, "Photos (/media/cdrom)"},
        {"/media/dvd", "udf", "/dev/sr1", "/", QzVolumeKind::CdRom, "Photos (/media/dvd)"},
        {"/mnt/nas", "nfs4", "nas.local:/export/pictures", "/", QzVolumeKind::Network,
         "pictures on 'nas.local' (/mnt/nas)"},
        {"/mnt/office", "cifs", "//fileserver/Team", "/", QzVolumeKind::Network,
         "Team on 'fileserver' (/mnt/office)"},
        {"/home/anna/remote", "fuse.sshfs", "anna@build:/srv/shots", "/", QzVolumeKind::Network,
         "shots on 'build' (/home/anna/remote)"},
        {"/scratch", "tmpfs", "tmpfs", "/", QzVolumeKind::RamDisk, "/scratch"},
        {"/proc", "proc", "proc", "/", QzVolumeKind::Hidden, ""},
        {"/sys/fs/cgroup", "cgroup2", "cgroup2", "/", QzVolumeKind::Hidden, ""},
        {"/dev/shm", "tmpfs", "tmpfs", "/", QzVolumeKind::Hidden, ""},
        {"/run/user/1000", "tmpfs", "tmpfs", "/", QzVolumeKind::Hidden, ""},
        {"/boot/efi", "vfat", "/dev/nvme0n1p1", "/", QzVolumeKind::Hidden, ""},
        {"/snap/core/1", "squashfs", "/dev/loop0", "/", QzVolumeKind::Hidden, ""},
        // A container's file bound over another, and a folder bound elsewhere.
        {"/data", "ext4", "/dev/sdc1", "/srv/data", QzVolumeKind::Hidden, ""},
        // Removable media mounted by the desktop under /run/media stay.
        {"/run/media/anna/STICK", "exfat", "/dev/sdb2", "/", QzVolumeKind::Removable,
         "/run/media/anna/STICK"},
    };
    // A prefix match, so the partitions /dev/sdb1 and /dev/sdb2 both count as removable while
    // /dev/sdc1 does not.
    const auto removable = [](const QString& device) {
        return device.startsWith(QLatin1String("/dev/sdb"));
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.mountPoint);
        const std::vector<QzMountEntry> mounts =
            QzParseMountInfo(MountLine(c.mountPoint, c.type, c.source, c.root));
        // Must stop the test on failure, since mounts[0] is read next.
        ASSERT_EQ(mounts.size(), 1u);
        const QzVolumeKind kind = QzVolumeKindOf(mounts[0], removable);
        EXPECT_EQ(kind, c.kind);
        if (kind != QzVolumeKind::Hidden) {
            EXPECT_EQ(QzVolumeText(mounts[0], kind, QStringLiteral("Photos"), true).toStdString(),
                      c.text);
        }
    }
}

TEST(QzVolumesTest, ACdDriveWithoutADiscIsNamedByWhereItIs) {
    const std::vector<QzMountEntry> mounts =
        QzParseMountInfo(MountLine("/media/cdrom", "iso9660", "/dev/sr0"));
    ASSERT_EQ(mounts.size(), 1u);
    // The last argument false means the volume cannot be read. With true, the same kind of entry
    // in the table above puts the label in front of the place.
    EXPECT_EQ(QzVolumeText(mounts[0], QzVolumeKind::CdRom, QString(), false),
              QStringLiteral("/media/cdrom"));
    // A fixed volume without a label has nothing to put before its place.
    EXPECT_EQ(QzVolumeText(mounts[0], QzVolumeKind::Fixed, QString(), true),
              QStringLiteral("cdrom (/media/cdrom)"));
}

TEST(QzVolumesTest, ParsingUndoesEscapesAndSkipsBrokenLines) {
    // Only the first line survives. Its \040 is octal for 32, the space, and its two optional
    // fields, shared:2 and master:3, show that the "-" has to be searched for, not expected at a
    // fixed position. The third line's mount point does not start with "/", and the fourth ends
    // before type and source.
    const QByteArray table =
        "40 25 8:1 / /media/anna/My\\040Card rw shared:2 master:3 - vfat /dev/sdb1 rw\n"
        "not a mount line\n"
        "41 25 8:2 / relative rw - ext4 /dev/sdb2 rw\n"
        "42 25 8:3 / /mnt/no-type rw -\n";
    const std::vector<QzMountEntry> mounts = QzParseMountInfo(table);
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].mountPoint, QStringLiteral("/media/anna/My Card"));
    EXPECT_EQ(mounts[0].fsType, QStringLiteral("vfat"));
    EXPECT_EQ(mounts[0].source, QStringLiteral("/dev/sdb1"));
}

TEST(QzVolumesTest, RemovableIsReadFromTheDiskOfAPartition) {
    TestTempDir sys;
    const QString root = QString::fromStdString(sys.path());
    QDir dir(root);
    // sysfs: class/block/<name> links to the device folder; a partition's
    // folder lies in its disk's folder and only the disk has "removable".
    ASSERT_TRUE(dir.mkpath(QStringLiteral("devices/usb/block/sdb/sdb1")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("devices/sata/block/sda/sda1")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("class/block")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("block")));
    // Opening a file does not create its folders, so the mkpath calls above have to come first.
    // The lambda returns nothing because ASSERT_TRUE needs a void function.
    const auto write = [&](const QString& path, const QByteArray& text) {
        QFile file(root + QLatin1Char('/') + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("devices/usb/block/sdb/removable"), "1\n");
    write(QStringLiteral("devices/usb/block/sdb/sdb1/partition"), "1\n");
    write(QStringLiteral("devices/sata/block/sda/removable"), "0\n");
    write(QStringLiteral("devices/sata/block/sda/sda1/partition"), "1\n");
    const std::pair<const char*, const char*> links[] = {
        {"class/block/sdb", "devices/usb/block/sdb"},
        {"class/block/sdb1", "devices/usb/block/sdb/sdb1"},
        {"class/block/sda", "devices/sata/block/sda"},
        {"class/block/sda1", "devices/sata/block/sda/sda1"},
        {"block/sdb", "devices/usb/block/sdb"},
        {"block/sda", "devices/sata/block/sda"},
    };
    // QFile::link takes the existing target first and the new link's name second, the reverse of
    // the pairs' order.
    for (const auto& [link, target] : links)
        ASSERT_TRUE(QFile::link(root + QLatin1Char('/') + QLatin1String(target),
                                root + QLatin1Char('/') + QLatin1String(link)));

    // The link class/block/sdb1 leads to the folder sdb/sdb1, which has no "removable" file; the
    // "1" comes from sdb, one level up. For sda1 the same path ends at "0".
    EXPECT_TRUE(QzIsRemovableDevice(QStringLiteral("/dev/sdb1"), root));
    EXPECT_TRUE(QzIsRemovableDevice(QStringLiteral("/dev/sdb"), root));
    EXPECT_FALSE(QzIsRemovableDevice(QStringLiteral("/dev/sda1"), root));
    // No entry in this tree matches the mapper name, and an unknown device counts as not
    // removable.
    EXPECT_FALSE(QzIsRemovableDevice(QStringLiteral("/dev/mapper/crypt"), root));
}

TEST(QzVolumesTest, ListHasTheHomeFirstThenVisibleMountsInOrder) {
    QzVolumeSources sources;
    sources.mountInfo = MountLine("/", "ext4", "/dev/sda1") + MountLine("/proc", "proc", "proc") +
                        MountLine("/media/cd", "iso9660", "/dev/sr0") +
                        MountLine("/mnt/a", "ext4", "/dev/sda2") +
                        // Mounted over: the later mount is what is there now.
                        MountLine("/mnt/a", "tmpfs", "tmpfs");
    sources.label = [](const QString& where) {
        return where == QLatin1String("/") ? QStringLiteral("System") : QString();
    };
    // An unreadable CD drive stays in the list; it only loses the name in front, so its text is
    // "/media/cd".
    sources.readable = [](const QString& where) { return where != QLatin1String("/media/cd"); };
    sources.home = QStringLiteral("/home/anna");
    sources.homeName = QStringLiteral("Home");
    const std::vector<QzVolume> volumes = QzListVolumes(sources);
    std::vector<std::pair<std::string, QzVolumeKind>> got;
    for (const QzVolume& v : volumes) got.emplace_back(v.text.toStdString(), v.kind);
    // Home plus five mount lines give four volumes: /proc is hidden, and the first /mnt/a gives
    // way to the tmpfs mounted over it, hence RamDisk and not Fixed. Comparing the pairs as one
    // vector checks order, count, text and kind together.
    const std::vector<std::pair<std::string, QzVolumeKind>> want = {
        {"Home (/home/anna)", QzVolumeKind::Home},
        {"System (/)", QzVolumeKind::Fixed},
        {"/media/cd", QzVolumeKind::CdRom},
        {"/mnt/a", QzVolumeKind::RamDisk},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(volumes[2].root, QStringLiteral("/media/cd"));
}

}  // namespace
