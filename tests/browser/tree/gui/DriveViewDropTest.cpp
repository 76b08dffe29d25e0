// Files and folders dropped on the drive tree, with synthetic drag data on
// the real widget.
#include <gtest/gtest.h>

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

}  // namespace
