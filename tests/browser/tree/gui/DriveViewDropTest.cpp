// Files and folders dropped on the drive tree, with synthetic drag data on
// the real widget.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardItem>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/tree/QzXDriveView.h"
#include "framework/controls/QzMessageBox.h"
#include "tests/browser/tree/DriveViewTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/support/TestEnvVar.h"

namespace {

using drive_tree_test::EnsureTreeApplication;
using drive_tree_test::TreeFixture;

QStandardItem* TreeChildNamed(QStandardItem* parent, const QString& name) {
    for (int row = 0; row < parent->rowCount(); ++row)
        if (parent->child(row)->text() == name) return parent->child(row);
    return nullptr;
}

// Drags paths over item and drops them there as a file manager would;
// answers whether the drop was taken.
bool DropOnItem(QzXDriveView& view, QStandardItem* item, const QStringList& paths,
                Qt::DropActions offered, Qt::KeyboardModifiers keys = {}) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF at = view.visualRect(item->index()).center();
    QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent over(at.toPoint(), offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(view.viewport(), &over);
    if (!over.isAccepted()) return false;
    QDropEvent drop(at, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    return drop.isAccepted();
}

std::string S(const QString& path) { return path.toStdString(); }

// Within one file system a drop that offers a move renames the folder into
// the target and the tree shows it there; Control copies instead; a folder
// dropped on its own parent is refused and nothing changes.
TEST(DriveViewDropTest, DropsOnAFolderMoveOrCopyIntoIt) {
    EnsureTreeApplication();
    TestTrashHome home;
    TreeFixture tree;
    tree.MakeFolders({"pics/sub", "target"});
    WriteFileBytes(S(tree.root + QStringLiteral("/pics/a.jpg")), "picture");
    WriteFileBytes(S(tree.root + QStringLiteral("/pics/sub/a.wav")), "sound");
    WriteFileBytes(S(tree.root + QStringLiteral("/loose.jpg")), "loose");
    ContentLedger ledger;
    ledger.Record(S(tree.root), home.Trash());
    ScriptedPrompter prompter;
    tree.view.SetPrompter(&prompter);
    tree.view.expand(tree.Volume()->index());
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    const QString pics = tree.root + QStringLiteral("/pics");

    // On its own parent (the volume): refused, nothing moves.
    EXPECT_FALSE(DropOnItem(tree.view, tree.Volume(), {pics}, both));
    EXPECT_TRUE(QFileInfo(pics).isDir());

    // Control: a copy of the loose file.
    QStandardItem* target = TreeChildNamed(tree.Volume(), QStringLiteral("target"));
    ASSERT_NE(target, nullptr);
    const QString loose = tree.root + QStringLiteral("/loose.jpg");
    EXPECT_TRUE(DropOnItem(tree.view, target, {loose}, both, Qt::ControlModifier));
    EXPECT_TRUE(QFileInfo(loose).isFile());
    EXPECT_EQ(Sha256OfFile(S(tree.root + QStringLiteral("/target/loose.jpg"))),
              Sha256OfFile(S(loose)));

    // No keys: the folder moves, and the tree lists it under the target.
    target = TreeChildNamed(tree.Volume(), QStringLiteral("target"));
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(DropOnItem(tree.view, target, {pics}, both));
    EXPECT_FALSE(QFileInfo::exists(pics));
    const std::string moved = S(tree.root + QStringLiteral("/target/pics"));
    EXPECT_EQ(ledger.Lost({}, {{S(pics) + "/a.jpg", moved + "/a.jpg"},
                               {S(pics) + "/sub/a.wav", moved + "/sub/a.wav"}}),
              std::vector<std::string>{});
    EXPECT_EQ(TreeChildNamed(tree.Volume(), QStringLiteral("pics")), nullptr);
    target = TreeChildNamed(tree.Volume(), QStringLiteral("target"));
    ASSERT_NE(target, nullptr);
    tree.view.expand(target->index());
    EXPECT_NE(TreeChildNamed(target, QStringLiteral("pics")), nullptr);

    // Dropping the moved file back where it is changes nothing.
    EXPECT_FALSE(
        DropOnItem(tree.view, target, {tree.root + QStringLiteral("/target/loose.jpg")}, both));
    tree.view.SetPrompter(nullptr);
}

// A name that is taken at the target is left alone on both sides, and the
// user is told.
TEST(DriveViewDropTest, ATakenNameIsLeftAloneAndReported) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"from", "target"});
    WriteFileBytes(S(tree.root + QStringLiteral("/from/a.jpg")), "new");
    WriteFileBytes(S(tree.root + QStringLiteral("/target/a.jpg")), "old");
    ContentLedger ledger;
    ledger.Record(S(tree.root), S(tree.root + QStringLiteral("/no-trash")));
    std::vector<QString> shown;
    const auto previous = QzSetMessageBoxHandler([&shown](const QzMessageBoxRequest& request) {
        shown.push_back(request.text);
        return QMessageBox::Ok;
    });
    tree.view.expand(tree.Volume()->index());
    QStandardItem* target = TreeChildNamed(tree.Volume(), QStringLiteral("target"));
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(DropOnItem(tree.view, target, {tree.root + QStringLiteral("/from/a.jpg")},
                           Qt::CopyAction | Qt::MoveAction));
    QzSetMessageBoxHandler(previous);
    EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(tree.root + QStringLiteral("/from/a.jpg")));
}

// The tree with its drag start open to the test.
class DragStartTree : public QzXDriveView
{
public:
    using QzXDriveView::startDrag;
};

// The home folder is not dragged without Control: the user is told, and no
// drag begins (a drag would block here without a pointer to end it).
TEST(DriveViewDropTest, TheHomeFolderIsNotDraggedWithoutControl) {
    EnsureTreeApplication();
    TestTempDir home;
    ScopedEnvVar homeVariable("HOME", home.path());
    const QString root = QString::fromStdString(home.path());
    DragStartTree view;
    view.SetVolumeSource([&root] {
        return std::vector<QzVolume>{{root, root, QzVolumeKind::Home}};
    });
    view.setCurrentIndex(view.GetRootItem()->child(0)->index());
    std::vector<QString> shown;
    const auto previous = QzSetMessageBoxHandler([&shown](const QzMessageBoxRequest& request) {
        shown.push_back(request.text);
        return QMessageBox::Ok;
    });
    view.startDrag(Qt::CopyAction | Qt::MoveAction);
    QzSetMessageBoxHandler(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(root));
}

// While a drag is over a folder it would go into, that folder's row is drawn
// in the highlight colour and its path noted, whatever keys are held; over
// the top item the computer is noted; leaving or dropping takes the
// highlight away.
TEST(DriveViewDropTest, TheFolderUnderADragIsHighlightedAndNoted) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"a", "b"});
    WriteFileBytes(S(tree.root + QStringLiteral("/loose.jpg")), "loose");
    tree.view.expand(tree.Volume()->index());
    tree.view.setCurrentIndex(tree.view.GetRootItem()->index());
    QStandardItem* a = TreeChildNamed(tree.Volume(), QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tree.root + QStringLiteral("/loose.jpg"))});
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    const QRect row = tree.view.visualRect(a->index());
    // A point of the row right of its text, where only the row's background
    // is drawn.
    const QPoint background(tree.view.viewport()->width() - 3, row.center().y());
    const QColor highlight = tree.view.palette().color(QPalette::Active, QPalette::Highlight);
    const auto colourAt = [&tree](QPoint point) {
        return tree.view.viewport()->grab().toImage().pixelColor(point);
    };
    EXPECT_NE(colourAt(background), highlight);

    QDragEnterEvent enter(row.center(), both, &data, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(tree.view.viewport(), &enter);
    QDragMoveEvent over(row.center(), both, &data, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(tree.view.viewport(), &over);
    EXPECT_EQ(tree.view.GetDropHighlight(), a->index());
    EXPECT_EQ(tree.view.GetNotedDropFolder(), tree.root + QStringLiteral("/a"));
    EXPECT_EQ(colourAt(background), highlight);

    const QPoint top = tree.view.visualRect(tree.view.GetRootItem()->index()).center();
    QDragMoveEvent overTop(top, both, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.view.viewport(), &overTop);
    EXPECT_FALSE(overTop.isAccepted());
    EXPECT_FALSE(tree.view.GetDropHighlight().isValid());
    EXPECT_EQ(tree.view.GetNotedDropFolder(), QStringLiteral("Computer"));

    QDragMoveEvent back(row.center(), both, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.view.viewport(), &back);
    EXPECT_EQ(tree.view.GetDropHighlight(), a->index());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(tree.view.viewport(), &leave);
    EXPECT_FALSE(tree.view.GetDropHighlight().isValid());
    EXPECT_NE(colourAt(background), highlight);

    // A drop ends the highlight too.
    EXPECT_TRUE(DropOnItem(tree.view, a, {tree.root + QStringLiteral("/loose.jpg")}, both,
                           Qt::ControlModifier));
    EXPECT_FALSE(tree.view.GetDropHighlight().isValid());
}

// A drop on a drive whose medium went away after the drag reached it is told
// so, and nothing moves.
TEST(DriveViewDropTest, ADropOnADriveWithoutItsMediumIsTold) {
    EnsureTreeApplication();
    TestTempDir disk;
    const QString root = QString::fromStdString(disk.path());
    const QString medium = root + QStringLiteral("/medium");
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("medium")));
    WriteFileBytes(S(root + QStringLiteral("/loose.jpg")), "loose");
    ContentLedger ledger;
    ledger.Record(S(root), S(root + QStringLiteral("/no-trash")));
    QzXDriveView view;
    view.resize(300, 400);
    view.SetVolumeSource([&medium] {
        return std::vector<QzVolume>{{medium, medium, QzVolumeKind::Removable}};
    });
    view.show();
    QStandardItem* drive = view.GetRootItem()->child(0);
    ASSERT_NE(drive, nullptr);
    const QPoint at = view.visualRect(drive->index()).center();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(root + QStringLiteral("/loose.jpg"))});
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, both, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent over(at, both, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    // The medium is taken out.
    ASSERT_TRUE(QDir(medium).removeRecursively());
    std::vector<QString> shown;
    const auto previous = QzSetMessageBoxHandler([&shown](const QzMessageBoxRequest& request) {
        shown.push_back(request.text);
        return QMessageBox::Ok;
    });
    QDropEvent drop(QPointF(at), both, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.viewport(), &drop);
    QzSetMessageBoxHandler(previous);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(shown,
              std::vector<QString>{QStringLiteral("The pictures cannot be saved in this folder.")});
    EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});
}

}  // namespace
