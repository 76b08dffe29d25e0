// The folder watcher gathers bursts of changes into one rescan of the volume
// concerned, tells folder changes from file changes, and leaves out what the
// program does itself.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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

// Waits (for as long as it takes) until the watcher has settled what it was
// told and no settling is running.
void WaitUntilSettled(QzFolderWatcher& watcher, int begun) {
    while (watcher.SettlingsBegun() < begun || watcher.IsSettling())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(QzFolderWatcherTest, TenNewFoldersGiveOneRescanOfTheirVolume) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    QzFolderWatcher watcher;
    watcher.SetVolumeRoots({QStringLiteral("/"), root});
    watcher.WatchFolder(root);
    RescanLog log;
    log.Attach(watcher);

    const qint64 firstAt = log.clock.elapsed();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("new%1").arg(i)));
    WaitUntilSettled(watcher, 1);
    EXPECT_EQ(watcher.SettlingsBegun(), 1);
    ASSERT_EQ(log.volumes.size(), 1u);
    EXPECT_EQ(log.volumes[0], root);
    EXPECT_GE(log.atMs[0] - firstAt, QzFolderWatcher::kSettleMs - 50);
}

// Reports spread over the settling time join it: the settling runs from the
// first report, and the last one names the volume.
TEST(QzFolderWatcherTest, LaterReportsJoinTheRunningSettling) {
    shell_test::EnsureEventLoop();
    QzFolderWatcher watcher;
    watcher.SetVolumeRoots({QStringLiteral("/"), QStringLiteral("/media/card")});
    RescanLog log;
    log.Attach(watcher);
    watcher.FolderReported(QStringLiteral("/home/anna"));
    for (int i = 0; i < 9; ++i) {
        QTest::qWait(90);
        if (!watcher.IsSettling()) break;  // a busy machine: the rest is another burst
        watcher.FolderReported(QStringLiteral("/media/card/DCIM"));
        EXPECT_EQ(watcher.SettlingsBegun(), 1) << "report " << i + 2;
    }
    WaitUntilSettled(watcher, 1);
    ASSERT_GE(log.volumes.size(), 1u);
    EXPECT_GE(log.atMs[0], QzFolderWatcher::kSettleMs - 50);
}

// A file in a folder watched for sub-folders is no folder change. The file
// in the selected folder that follows it is the marker that the watcher has
// seen both: a selected-folder change alone settles without a rescan, while
// a folder change before it would have named a volume to rescan.
TEST(QzFolderWatcherTest, FilesInAWatchedFolderAreNoFolderChange) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("tree")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("selected")));
    QzFolderWatcher watcher;
    watcher.WatchFolder(root + QStringLiteral("/tree"));
    watcher.WatchSelected(root + QStringLiteral("/selected"));
    RescanLog log;
    log.Attach(watcher);
    for (const char* path : {"/tree/picture.jpg", "/selected/marker.jpg"}) {
        QFile file(root + QLatin1String(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
    }
    WaitUntilSettled(watcher, 1);
    EXPECT_TRUE(log.volumes.empty());
}

TEST(QzFolderWatcherTest, TheTreesOwnNewFolderIsNotNews) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    QzFolderWatcher watcher;
    watcher.WatchFolder(root);
    watcher.IgnoreNextFolderReport();
    watcher.FolderReported(root + QStringLiteral("/New Folder"));
    EXPECT_FALSE(watcher.IsSettling());
    EXPECT_EQ(watcher.SettlingsBegun(), 0);
    // Only the first report is passed over: the next change is news again,
    // and so is one from the disk.
    watcher.FolderReported(root + QStringLiteral("/Other"));
    EXPECT_TRUE(watcher.IsSettling());
    watcher.Settle();
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("Third")));
    WaitUntilSettled(watcher, 2);
    EXPECT_EQ(watcher.SettlingsBegun(), 2);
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
    watcher.SelectedReported();
    EXPECT_EQ(watcher.SettlingsBegun(), 1) << "the selected folder's report restarted it";
    WaitUntilSettled(watcher, 1);
    EXPECT_EQ(log.volumes, std::vector<QString>{QStringLiteral("/x")});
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
    }
    // Watching again after the pause: the new file begins the one settling
    // (the renamed one, reported, would have begun one of its own first).
    QFile file(root + QStringLiteral("/new.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    WaitUntilSettled(watcher, 1);
    EXPECT_EQ(watcher.SettlingsBegun(), 1);
}

TEST(QzFolderWatcherTest, ACollapsedFolderAndItsChildrenAreNoLongerWatched) {
    shell_test::EnsureEventLoop();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("ab")));
    QzFolderWatcher watcher;
    watcher.SetVolumeRoots({root, root + QStringLiteral("/a")});
    RescanLog log;
    log.Attach(watcher);
    for (const char* sub : {"", "/a", "/a/b", "/ab"})
        watcher.WatchFolder(root + QLatin1String(sub));
    watcher.UnwatchFolder(root + QStringLiteral("/a"));
    QStringList left = watcher.WatchedFolders();
    left.sort();
    EXPECT_EQ(left, QStringList({root, root + QStringLiteral("/ab")}));
    // The new folder in the root is seen first; one below the collapsed
    // folder, still watched, would have named its own volume after it.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("marker")));
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("a/b/c")));
    WaitUntilSettled(watcher, 1);
    EXPECT_EQ(log.volumes, std::vector<QString>{root});
}

}  // namespace
