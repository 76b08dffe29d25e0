// The mount watcher tells each real change of the mount table once, and
// nothing for a table read again unchanged.
#include <sys/mount.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "platform/shell/QzMountWatcher.h"
#include "tests/platform/shell/WatchTestSupport.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestWait.h"

namespace {

// A file in a temporary folder serves as the mount table, so the first test can rewrite it and
// call Poll() itself. The second test uses a real tmpfs mount and makes no Poll() call, so the
// change has to arrive through the event loop. Both count handler calls in a local declared before
// the watcher, which therefore outlives it.
void WriteTable(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(QzMountWatcherTest, OnlyADifferentTableIsAChange) {
    shell_test::EnsureEventLoop();
    TestTempDir folder;
    const QString table = QString::fromStdString(folder.Path("mountinfo"));
    const QByteArray first = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    WriteTable(table, first);
    int changes = 0;
    QzMountWatcher watcher([&changes] { ++changes; }, nullptr, table);
    EXPECT_EQ(watcher.Table(), first);

    watcher.Poll();
    EXPECT_EQ(changes, 0);
    const QByteArray second = first + "40 27 8:17 / /media/card rw - vfat /dev/sdb1 rw\n";
    WriteTable(table, second);
    // The second poll reads the same bytes again, so the count stays at 1 instead of reaching 2.
    watcher.Poll();
    watcher.Poll();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(watcher.Table(), second);
    // The card taken out again: the table as at first is a change too.
    WriteTable(table, first);
    // The comparison is with the table last read, not with the first one, so going back makes the
    // count 2.
    watcher.Poll();
    EXPECT_EQ(changes, 2);
}

TEST(QzMountWatcherTest, ARealMountIsToldByTheKernel) {
    shell_test::EnsureEventLoop();
    TestTempDir folder;
    const std::string where = folder.Path("mnt");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(where)));
    int changes = 0;
    QzMountWatcher watcher([&changes] { ++changes; });
    if (::mount("vp-test", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "mounting needs privileges this run does not have";
    // The result is kept rather than asserted here, so that the unmount below runs even when the
    // wait fails.
    const bool told =
        QTest::qWaitFor([&changes] { return changes > 0; }, test_wait::kAsLongAsItTakes);
    ::umount2(where.c_str(), MNT_DETACH);
    EXPECT_TRUE(told);
    EXPECT_TRUE(QTest::qWaitFor([&changes] { return changes > 1; }, test_wait::kAsLongAsItTakes));
    EXPECT_EQ(changes, 2);
}

}  // namespace
