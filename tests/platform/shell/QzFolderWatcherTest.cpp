// The folder watcher gathers bursts of changes into one rescan of the volume
// concerned, tells folder changes from file changes, and leaves out what the
// program does itself.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <vector>

#include "platform/shell/QzFolderWatcher.h"
#include "tests/platform/shell/WatchTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

struct RescanLog {
    std::vector<QString> volumes;
    std::vector<qint64> atMs;
    QElapsedTimer clock;
    RescanLog() { clock.start(); }
    void Attach(QzFolderWatcher& watcher) {
        watcher.SetRescanHandler([this](const QString& volume) {
            volumes.push_back(volume);
            atMs.push_back(clock.elapsed());
        });
    }
};

TEST(QzFolderWatcherTest, TenNewFoldersInASecondGiveOneRescanAfterTheFirst) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    QzFolderWatcher watcher;
    watcher.SetVolumeRoots({QStringLiteral("/"), root});
    watcher.WatchFolder(root);
    RescanLog log;
    log.Attach(watcher);

    qint64 firstAt = -1;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("new%1").arg(i)));
        if (firstAt < 0) firstAt = log.clock.elapsed();
        QTest::qWait(90);  // ten folders over about a second, as a user's program makes them
    }
    ASSERT_TRUE(QTest::qWaitFor([&log] { return !log.volumes.empty(); }, 5000));
    QTest::qWait(QzFolderWatcher::kSettleMs / 3);
    ASSERT_EQ(log.volumes.size(), 1u);
    EXPECT_EQ(log.volumes[0], root);
    // The settling runs from the first report, not from the last.
    EXPECT_GE(log.atMs[0] - firstAt, QzFolderWatcher::kSettleMs - 50);
    EXPECT_LT(log.atMs[0] - firstAt, QzFolderWatcher::kSettleMs + 800);
}

TEST(QzFolderWatcherTest, FilesInAWatchedFolderAreNoFolderChange) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    QzFolderWatcher watcher;
    watcher.WatchFolder(root);
    RescanLog log;
    log.Attach(watcher);
    QFile file(root + QStringLiteral("/picture.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QTest::qWait(200);
    EXPECT_FALSE(watcher.IsSettling());
    EXPECT_TRUE(log.volumes.empty());
}

TEST(QzFolderWatcherTest, TheTreesOwnNewFolderIsNotNews) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    QzFolderWatcher watcher;
    watcher.WatchFolder(root);
    watcher.IgnoreNextFolderReport();
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("New Folder")));
    QTest::qWait(200);
    EXPECT_FALSE(watcher.IsSettling());
    // Only the first report is passed over: the next change is news again.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("Other")));
    EXPECT_TRUE(QTest::qWaitFor([&watcher] { return watcher.IsSettling(); }, 2000));
}

// The rules that order the reports, driven directly: which volume a rescan
// is for, and which report may restart the settling.
TEST(QzFolderWatcherTest, ReportsDecideWhichVolumeIsRescanned) {
    shell_test::EnsureEventLoop();
    QzFolderWatcher watcher;
    watcher.SetVolumeRoots({QStringLiteral("/"), QStringLiteral("/media/card")});
    RescanLog log;
    log.Attach(watcher);

    // A change of the selected folder alone names no volume: nothing to do.
    watcher.SelectedReported();
    EXPECT_TRUE(watcher.IsSettling());
    watcher.Settle();
    EXPECT_TRUE(log.volumes.empty());

    // The burst's last folder decides the volume; the longest root wins.
    watcher.FolderReported(QStringLiteral("/home/anna"));
    watcher.FolderReported(QStringLiteral("/media/card/DCIM"));
    watcher.Settle();
    ASSERT_EQ(log.volumes.size(), 1u);
    EXPECT_EQ(log.volumes[0], QStringLiteral("/media/card"));

    // Later selected-folder changes rescan the volume last reported.
    watcher.SelectedReported();
    watcher.Settle();
    ASSERT_EQ(log.volumes.size(), 2u);
    EXPECT_EQ(log.volumes[1], QStringLiteral("/media/card"));
}

TEST(QzFolderWatcherTest, ASelectedFolderReportCannotPostponeAFolderReport) {
    shell_test::EnsureEventLoop();
    QzFolderWatcher watcher;
    RescanLog log;
    log.Attach(watcher);
    watcher.FolderReported(QStringLiteral("/x"));
    QTest::qWait(300);
    watcher.SelectedReported();
    ASSERT_TRUE(QTest::qWaitFor([&log] { return !log.volumes.empty(); }, 5000));
    // Restarted by the second report it would have come 300 ms later.
    EXPECT_LT(log.atMs[0], QzFolderWatcher::kSettleMs + 250);
}

TEST(QzFolderWatcherTest, APausedSelectedFolderReportsNothing) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    QzFolderWatcher watcher;
    watcher.WatchSelected(root);
    {
        QzFolderWatchPause pause(&watcher);
        QFile file(root + QStringLiteral("/renamed.jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        QTest::qWait(200);
        EXPECT_FALSE(watcher.IsSettling());
    }
    // Watching again after the pause.
    QFile file(root + QStringLiteral("/new.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(QTest::qWaitFor([&watcher] { return watcher.IsSettling(); }, 2000));
}

TEST(QzFolderWatcherTest, ACollapsedFolderAndItsChildrenAreNoLongerWatched) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("ab")));
    QzFolderWatcher watcher;
    for (const char* sub : {"", "/a", "/a/b", "/ab"})
        watcher.WatchFolder(root + QLatin1String(sub));
    watcher.UnwatchFolder(root + QStringLiteral("/a"));
    QStringList left = watcher.WatchedFolders();
    left.sort();
    EXPECT_EQ(left, QStringList({root, root + QStringLiteral("/ab")}));
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("a/b/c")));
    QTest::qWait(200);
    EXPECT_FALSE(watcher.IsSettling());
}

}  // namespace
