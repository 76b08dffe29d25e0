// The system-change watcher notices a new time-zone file, also one that
// replaces the old file, and ignores other files beside it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "platform/ui/QzSystemChangeWatcher.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"
#include "tests/support/TestWait.h"

namespace {

void WriteZoneFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(QzSystemChangeWatcherTest, ANewZoneFileIsATimeChangeAndOtherFilesAreNot) {
    ui_test::EnsureUiApplication();
    TestTempDir folder;
    const QString zone = QString::fromStdString(folder.path()) + QStringLiteral("/localtime");
    WriteZoneFile(zone, "UTC");
    int changes = 0;
    int devices = 0;
    QzSystemChangeWatcher watcher(
        nullptr, [&changes] { ++changes; }, [&devices] { ++devices; }, zone, QString());

    // Another file in the folder first; the notices come in order, so a
    // notice for it would be counted before the zone file's.
    WriteZoneFile(QString::fromStdString(folder.path()) + QStringLiteral("/hosts"), "x");
    // The zone file replaced, as the system's tools do.
    const QString next = zone + QStringLiteral(".new");
    WriteZoneFile(next, "Asia/Tokyo");
    ASSERT_TRUE(QFile::remove(zone));
    ASSERT_TRUE(QFile::rename(next, zone));
    EXPECT_TRUE(QTest::qWaitFor([&changes] { return changes > 0; }, test_wait::kAsLongAsItTakes));
    // Both files changed before the loop ran: the notices for both were
    // handled in the pass that told of the first.
    EXPECT_EQ(changes, 1);

    // The replacement is watched in its turn.
    WriteZoneFile(zone, "Europe/Berlin zone");
    EXPECT_TRUE(QTest::qWaitFor([&changes] { return changes > 1; }, test_wait::kAsLongAsItTakes));
    EXPECT_EQ(devices, 0);
}

}  // namespace
