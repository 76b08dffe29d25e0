// The drive and folder tree: what it lists, when a selection opens a folder,
// and how it follows folders and mounts that change outside the program.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QStandardItem>
#include <QTest>
#include <chrono>
#include <thread>
#include <vector>

#include "browser/tree/QzXDiskTreeDoc.h"
#include "browser/tree/QzXDriveView.h"
#include "platform/shell/QzFolderWatcher.h"
#include "platform/shell/QzMountWatcher.h"
#include "platform/ui/QzContextMenu.h"
#include "tests/app/AppTestSupport.h"
#include "tests/browser/tree/DriveViewTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

using drive_tree_test::EnsureTreeApplication;
using drive_tree_test::TreeFixture;

TEST(DriveViewTest, TheTopItemListsTheVolumesWithTheirTextsAndPaths) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"b", "A/inner", ".hidden"});
    QStandardItem* top = tree.view.GetRootItem();
    EXPECT_EQ(top->text(), QStringLiteral("Computer"));
    EXPECT_TRUE(tree.view.isExpanded(top->index()));
    ASSERT_EQ(top->rowCount(), 1);
    EXPECT_EQ(tree.Volume()->text(), QStringLiteral("Disk (%1)").arg(tree.root));
    EXPECT_EQ(QzXDriveView::PathOf(tree.Volume()->index()), tree.root);

    tree.view.expand(tree.Volume()->index());
    EXPECT_EQ(tree.ChildTexts(tree.Volume()),
              QStringList({QStringLiteral("A"), QStringLiteral("b")}));
    QStandardItem* a = tree.Volume()->child(0);
    EXPECT_EQ(QzXDriveView::PathOf(a->index()), tree.root + QStringLiteral("/A"));
    // An expand button (one empty placeholder) only where there is more.
    EXPECT_EQ(a->rowCount(), 1);
    EXPECT_EQ(tree.Volume()->child(1)->rowCount(), 0);
}

TEST(DriveViewTest, AFolderWhoseSubFoldersWentAwayLosesItsExpandButton) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"trip/day1"});
    tree.view.expand(tree.Volume()->index());
    QStandardItem* trip = tree.Volume()->child(0);
    ASSERT_EQ(trip->rowCount(), 1);
    ASSERT_TRUE(QDir(tree.root + QStringLiteral("/trip/day1")).removeRecursively());
    tree.view.expand(trip->index());
    EXPECT_FALSE(tree.view.isExpanded(trip->index()));
    EXPECT_EQ(trip->rowCount(), 0);
}

TEST(DriveViewTest, KeysThroughFiveFoldersOpenOnlyTheLastAfterThePause) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"f1", "f2", "f3", "f4", "f5"});
    ASSERT_TRUE(tree.view.SelectPath(tree.root, true));
    tree.view.setFocus();
    tree.Settle();
    tree.opened.clear();
    tree.openedAt.clear();
    tree.clock.restart();
    qint64 lastKeyAt = 0;
    for (int i = 0; i < 5; ++i) {
        // Read before the key: the pause starts inside keyClick, and a test
        // thread put aside after it would read a later time than the pause's
        // start.
        lastKeyAt = tree.clock.elapsed();
        QTest::keyClick(&tree.view, Qt::Key_Down);
        EXPECT_TRUE(tree.view.IsOpenPending());
        EXPECT_TRUE(tree.opened.empty());
        // Time passes between the keys (the pause cannot end meanwhile: no
        // events are handled), so a pause not started again by each key would
        // end sooner after the last one.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    tree.Settle();
    ASSERT_EQ(tree.opened.size(), 1u);
    EXPECT_EQ(tree.opened[0], tree.root + QStringLiteral("/f5"));
    EXPECT_GE(tree.openedAt[0] - lastKeyAt, QzXDriveView::kOpenDelayMs);
}

TEST(DriveViewTest, AClickOpensWhenTheButtonComesUp) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"click", "other"});
    tree.view.expand(tree.Volume()->index());
    tree.Settle();
    tree.opened.clear();
    const QRect rect = tree.view.visualRect(tree.Volume()->child(0)->index());
    QTest::mouseClick(tree.view.viewport(), Qt::LeftButton, {}, rect.center());
    // Opened as the button came up: no pause is pending (to end in a second
    // opening), and the opening is handed on.
    EXPECT_FALSE(tree.view.IsOpenPending());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(tree.opened.size(), 1u);
    EXPECT_EQ(tree.opened[0], tree.root + QStringLiteral("/click"));
}

TEST(DriveViewTest, TheTopItemOpensTheComputerLocation) {
    EnsureTreeApplication();
    TreeFixture tree;
    // A click on the top item does not select it: it is no folder.
    const QRect rect = tree.view.visualRect(tree.view.GetRootItem()->index());
    QTest::mouseClick(tree.view.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_NE(tree.view.currentIndex(), tree.view.GetRootItem()->index());
    tree.view.setCurrentIndex(tree.view.GetRootItem()->index());
    tree.Settle();
    ASSERT_FALSE(tree.opened.empty());
    EXPECT_EQ(tree.opened.back(), QStringLiteral("Computer"));
}

TEST(DriveViewTest, SelectingAFolderTheTreeDoesNotShowSelectsItsParent) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"pics/2001", "pics/.thumbnails"});
    const struct {
        const char* asked;
        const char* selected;
    } cases[] = {
        {"/pics/2001", "/pics/2001"},
        {"/pics/.thumbnails", "/pics"},
        {"/pics/missing/deeper", "/pics"},
        {"/pics/2001/", "/pics/2001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        tree.view.SelectFolder(tree.root + QLatin1String(c.asked));
        EXPECT_EQ(tree.view.GetSelectedFolder(), tree.root + QLatin1String(c.selected));
    }
}

TEST(DriveViewTest, NewFoldersOutsideTheProgramAppearAfterOneRescan) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"m"});
    tree.view.expand(tree.Volume()->index());
    int rescans = 0;
    tree.view.GetFolderWatcher()->SetRescanHandler([&](const QString& volume) {
        ++rescans;
        tree.view.DriveChanged(volume);
    });
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(QDir(tree.root).mkdir(QStringLiteral("new%1").arg(i)));
    ASSERT_TRUE(QDir(tree.root).rmdir(QStringLiteral("m")));
    QzFolderWatcher* watcher = tree.view.GetFolderWatcher();
    while (watcher->SettlingsBegun() == 0 || watcher->IsSettling())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(watcher->SettlingsBegun(), 1);
    EXPECT_EQ(rescans, 1);
    QStringList want;
    for (int i = 0; i < 10; ++i) want << QStringLiteral("new%1").arg(i);
    EXPECT_EQ(tree.ChildTexts(tree.Volume()), want);
}

TEST(DriveViewTest, TheTreesOwnNewFolderCausesNoRescan) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"m"});
    tree.view.expand(tree.Volume()->index());
    ASSERT_TRUE(tree.view.SelectPath(tree.root + QStringLiteral("/m"), true));
    tree.Settle();
    int rescans = 0;
    QzFolderWatcher* watcher = tree.view.GetFolderWatcher();
    watcher->SetRescanHandler([&rescans](const QString&) { ++rescans; });
    const int before = watcher->SettlingsBegun();
    tree.view.ExpectOwnNewFolder();
    ASSERT_TRUE(QDir(tree.root).mkdir(QStringLiteral("New Folder")));
    // A file in the selected folder marks that the watcher has seen the new
    // folder: it settles without naming a volume, where the new folder, taken
    // for news, would have named the volume to rescan.
    QFile marker(tree.root + QStringLiteral("/m/marker.jpg"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    while (watcher->SettlingsBegun() == before || watcher->IsSettling())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(rescans, 0);
}

TEST(DriveViewTest, AChangedMountTableRebuildsTheTreeOnce) {
    EnsureTreeApplication();
    TreeFixture tree;
    const QString table = tree.root + QStringLiteral("/mountinfo");
    const auto write = [&table](const QByteArray& text) {
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("27 1 254:0 / / rw - ext4 /dev/vda rw\n");
    tree.view.SetMountTable(table);
    const int before = tree.builds;
    // A card goes in and a share comes up within the same second.
    write("27 1 254:0 / / rw - ext4 /dev/vda rw\n40 27 8:17 / /media/c rw - vfat /dev/sdb1 rw\n");
    tree.view.GetMountWatcher()->Poll();
    write(
        "27 1 254:0 / / rw - ext4 /dev/vda rw\n40 27 8:17 / /media/c rw - vfat /dev/sdb1 rw\n"
        "41 27 0:50 / /mnt/s rw - cifs //srv/s rw\n");
    tree.view.GetMountWatcher()->Poll();
    EXPECT_TRUE(tree.view.IsRefreshPending());
    tree.Settle();
    EXPECT_EQ(tree.builds, before + 1);
}

TEST(DriveViewTest, ACdDriveWithoutADiscKeepsItsExpandButtonAndAsksOnOpening) {
    EnsureTreeApplication();
    TreeFixture tree(QzVolumeKind::CdRom);
    // The drive's folder is not there: no disc.
    ASSERT_TRUE(QDir(tree.root).removeRecursively());
    tree.view.SetVolumeSource([&tree] {
        return std::vector<QzVolume>{{tree.root, tree.root, QzVolumeKind::CdRom}};
    });
    EXPECT_EQ(tree.Volume()->rowCount(), 1);
    tree.view.expand(tree.Volume()->index());
    EXPECT_FALSE(tree.view.isExpanded(tree.Volume()->index()));
    EXPECT_EQ(tree.Volume()->rowCount(), 1);
}

}  // namespace

// A right click on a folder names it for the folder commands and shows the
// tree's menu, leaving the selection where it was; a right click beside
// the items shows nothing. "Open" selects and opens the folder at once,
// "Up One Level" the parent of the selected one; both are disabled where
// they have nothing to act on.
TEST(DriveViewTest, TheContextMenuActsOnTheFolderRightClicked) {
    EnsureTreeApplication();
    app_test::ProgramStrings menus;  // the menu comes from the program's resources
    ASSERT_TRUE(menus.IsOpen());
    TreeFixture tree;
    tree.MakeFolders({"a/inner", "b"});
    tree.view.expand(tree.Volume()->index());
    QStandardItem* a = tree.Volume()->child(0);
    QStandardItem* b = tree.Volume()->child(1);
    ASSERT_EQ(a->text(), QStringLiteral("a"));
    tree.view.SelectPath(tree.root + QStringLiteral("/b"), true);
    ASSERT_EQ(tree.view.currentIndex(), b->index());

    struct Shown {
        QString menu;
        QStringList enabled;
    };
    std::vector<Shown> shown;
    QzSetContextMenuRunner([&shown](QMenu& menu, QPoint) {
        Shown seen{menu.objectName(), {}};
        for (QAction* action : menu.actions())
            if (!action->isSeparator() && action->isEnabled()) seen.enabled << action->text();
        shown.push_back(seen);
    });
    const QRect onA = tree.view.visualRect(a->index());
    QTest::mouseClick(tree.view.viewport(), Qt::RightButton, {}, onA.center());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].menu, QStringLiteral("TreeMenu611"));
    EXPECT_EQ(shown[0].enabled,
              (QStringList{"&Open", "&Up One Level", "&New Folder", "Rena&me", "&Delete"}));
    EXPECT_EQ(tree.view.GetContextItem(), a->index());
    EXPECT_EQ(tree.view.currentIndex(), b->index());
    // Beside the items: no item, no menu.
    QTest::mouseClick(tree.view.viewport(), Qt::RightButton, {},
                      QPoint(5, tree.view.viewport()->height() - 5));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(tree.view.GetContextItem().isValid());
    // The top item: nothing to open from the menu.
    const QRect onTop = tree.view.visualRect(tree.view.GetRootItem()->index());
    QTest::mouseClick(tree.view.viewport(), Qt::RightButton, {}, onTop.center());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].enabled, (QStringList{"&Up One Level"}));

    // Open: the right-clicked folder, selected, without the pause.
    tree.Settle();
    tree.opened.clear();
    QTest::mouseClick(tree.view.viewport(), Qt::RightButton, {}, onA.center());
    ASSERT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdOpenContextFolder));
    EXPECT_FALSE(tree.view.IsOpenPending());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(tree.opened.size(), 1u);
    EXPECT_EQ(tree.opened[0], tree.root + QStringLiteral("/a"));
    EXPECT_EQ(tree.view.currentIndex(), a->index());

    // Up One Level from a/inner: a; from the volume: the computer.
    tree.view.SelectPath(tree.root + QStringLiteral("/a/inner"), true);
    tree.opened.clear();
    ASSERT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdParentFolder));
    tree.Settle();
    ASSERT_FALSE(tree.opened.empty());
    EXPECT_EQ(tree.opened[0], tree.root + QStringLiteral("/a"));
    tree.view.setCurrentIndex(tree.Volume()->index());
    tree.opened.clear();
    ASSERT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdParentFolder));
    tree.Settle();
    ASSERT_FALSE(tree.opened.empty());
    EXPECT_EQ(tree.opened.back(), QStringLiteral("Computer"));
    // At the top there is no level up.
    EXPECT_FALSE(tree.view.OnCommand(QzXDriveView::kCmdParentFolder));
    QzSetContextMenuRunner({});
    tree.Settle();
}
