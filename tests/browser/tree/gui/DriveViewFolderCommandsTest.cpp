// The drive tree's folder commands: new folder, rename by label edit, and
// delete to the trash. Every case checks that no file was lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardItem>
#include <QTest>
#include <string>
#include <vector>

#include "browser/tree/QzXDriveView.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/ui/QzCmdUI.h"
#include "platform/ui/QzContextMenu.h"
#include "tests/app/AppTestSupport.h"
#include "tests/browser/tree/DriveViewTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/support/TestWait.h"

namespace {

using drive_tree_test::EnsureTreeApplication;
using drive_tree_test::TreeFixture;

// Answers every message box with a fixed button and keeps the texts shown.
class RecordedBoxes
{
public:
    explicit RecordedBoxes(QMessageBox::StandardButton answer) {
        m_previous = QzSetMessageBoxHandler([this, answer](const QzMessageBoxRequest& request) {
            texts.push_back(request.text);
            return answer;
        });
    }
    ~RecordedBoxes() { QzSetMessageBoxHandler(m_previous); }
    std::vector<QString> texts;

private:
    QzMessageBoxHandler m_previous;
};

// Right-clicks item, which makes it the folder the commands act on; the
// menu itself is not run.
void MakeContextItem(TreeFixture& tree, QStandardItem* item) {
    QzSetContextMenuRunner([](QMenu&, QPoint) {});
    tree.view.scrollTo(item->index());
    QTest::mouseClick(tree.view.viewport(), Qt::RightButton, {},
                      tree.view.visualRect(item->index()).center());
    QzSetContextMenuRunner({});
    ASSERT_EQ(tree.view.GetContextItem(), item->index());
}

QStandardItem* ChildNamed(QStandardItem* parent, const QString& name) {
    for (int row = 0; row < parent->rowCount(); ++row)
        if (parent->child(row)->text() == name) return parent->child(row);
    return nullptr;
}

// The open label editor, null when no label is being edited.
QLineEdit* LabelEditor(TreeFixture& tree) {
    for (QLineEdit* line : tree.view.viewport()->findChildren<QLineEdit*>())
        if (line->isVisible()) return line;
    return nullptr;
}

std::string Std(const QString& path) { return QFile::encodeName(path).toStdString(); }

// With "New Folder" and "New Folder (1)" taken (a folder and a plain file),
// the command makes "New Folder (2)", shows it selected without opening it,
// and starts the label edit only after the pause. Typing a name and Enter
// renames the folder on disk and opens it under its new name.
TEST(DriveViewFolderCommandsTest, NewFolderTakesTheNextFreeNameAndEditsItsLabelAfterThePause) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"New Folder", "zeta"});
    WriteFileBytes(Std(tree.root + QStringLiteral("/New Folder (1)")), "taken");
    tree.view.expand(tree.Volume()->index());
    tree.Settle();
    tree.opened.clear();
    MakeContextItem(tree, tree.Volume());

    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdNewFolder));
    const QString made = tree.root + QStringLiteral("/New Folder (2)");
    EXPECT_TRUE(QFileInfo(made).isDir());
    QStandardItem* item = ChildNamed(tree.Volume(), QStringLiteral("New Folder (2)"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(QzXDriveView::PathOf(item->index()), made);
    EXPECT_EQ(tree.view.currentIndex(), item->index());
    EXPECT_EQ(tree.view.GetContextItem(), item->index());
    // Sorted among its siblings: after "New Folder", before "zeta".
    EXPECT_EQ(tree.ChildTexts(tree.Volume()),
              (QStringList{"New Folder", "New Folder (2)", "zeta"}));

    EXPECT_EQ(LabelEditor(tree), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&tree] { return LabelEditor(tree) != nullptr; },
                                test_wait::kAsLongAsItTakes));
    EXPECT_GE(since.elapsed(), QzXDriveView::kNewFolderEditDelayMs - 50);
    // Selecting a folder the program just made opens nothing.
    EXPECT_TRUE(tree.opened.empty());

    QLineEdit* editor = LabelEditor(tree);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Holiday"));
    QTest::keyClick(editor, Qt::Key_Return);
    const QString renamed = tree.root + QStringLiteral("/Holiday");
    // The editor hands its text over once the key's events are handled.
    EXPECT_TRUE(QTest::qWaitFor([&renamed] { return QFileInfo(renamed).isDir(); },
                                test_wait::kAsLongAsItTakes));
    EXPECT_FALSE(QFileInfo::exists(made));
    item = ChildNamed(tree.Volume(), QStringLiteral("Holiday"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(QzXDriveView::PathOf(item->index()), renamed);
    EXPECT_EQ(tree.view.currentIndex(), item->index());
    EXPECT_EQ(tree.ChildTexts(tree.Volume()), (QStringList{"Holiday", "New Folder", "zeta"}));
    ASSERT_TRUE(
        QTest::qWaitFor([&tree] { return !tree.opened.empty(); }, test_wait::kAsLongAsItTakes));
    EXPECT_EQ(tree.opened.back(), renamed);
    EXPECT_FALSE(item->isEditable());
}

// A rename never replaces what holds the new name, not even an empty folder
// (which a plain rename would silently remove), and refuses names that are
// not plain names; each refusal shows the new path and leaves every file
// and the label as they were.
TEST(DriveViewFolderCommandsTest, RenameOntoATakenOrInvalidNameIsRefused) {
    EnsureTreeApplication();
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"empty", "an empty sibling folder"}, {"full", "a sibling folder with a file"},
        {"plain.txt", "a sibling file"},      {"x/y", "a name with a folder part"},
        {"..", "the parent's name"},          {"", "no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TreeFixture tree;
        tree.MakeFolders({"src", "empty", "full", "x"});
        WriteFileBytes(Std(tree.root + QStringLiteral("/src/a.jpg")), "picture");
        WriteFileBytes(Std(tree.root + QStringLiteral("/full/b.jpg")), "other");
        WriteFileBytes(Std(tree.root + QStringLiteral("/plain.txt")), "text");
        ContentLedger ledger;
        ledger.Record(Std(tree.root), Std(tree.root + QStringLiteral("/no-trash")));
        tree.view.expand(tree.Volume()->index());
        QStandardItem* src = ChildNamed(tree.Volume(), QStringLiteral("src"));
        ASSERT_NE(src, nullptr);

        RecordedBoxes boxes(QMessageBox::Ok);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_FALSE(tree.view.RenameFolder(src->index(), name));
        ASSERT_EQ(boxes.texts.size(), 1u);
        const QString expected = QStringLiteral("The folder cannot be renamed to ") + tree.root +
                                 QLatin1Char('/') + name +
                                 QStringLiteral(": the name is taken or not allowed.");
        EXPECT_EQ(boxes.texts[0], expected);
        EXPECT_TRUE(QFileInfo(tree.root + QStringLiteral("/src")).isDir());
        EXPECT_TRUE(QFileInfo(tree.root + QStringLiteral("/empty")).isDir());
        EXPECT_EQ(src->text(), QStringLiteral("src"));
        EXPECT_EQ(QzXDriveView::PathOf(src->index()), tree.root + QStringLiteral("/src"));
        EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});
    }
}

// A renamed folder that was expanded keeps showing its sub-folders, now
// under the new path.
TEST(DriveViewFolderCommandsTest, RenameGivesTheSubFoldersTheirNewPaths) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"old/inner/deep"});
    WriteFileBytes(Std(tree.root + QStringLiteral("/old/inner/p.jpg")), "picture");
    ContentLedger ledger;
    ledger.Record(Std(tree.root), Std(tree.root + QStringLiteral("/no-trash")));
    ASSERT_TRUE(tree.view.SelectPath(tree.root + QStringLiteral("/old/inner"), false));
    QStandardItem* old = ChildNamed(tree.Volume(), QStringLiteral("old"));
    ASSERT_NE(old, nullptr);
    RecordedBoxes boxes(QMessageBox::Ok);
    ASSERT_TRUE(tree.view.RenameFolder(old->index(), QStringLiteral("new")));
    EXPECT_TRUE(boxes.texts.empty());
    QStandardItem* renamed = ChildNamed(tree.Volume(), QStringLiteral("new"));
    ASSERT_NE(renamed, nullptr);
    EXPECT_TRUE(tree.view.isExpanded(renamed->index()));
    QStandardItem* inner = ChildNamed(renamed, QStringLiteral("inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(QzXDriveView::PathOf(inner->index()), tree.root + QStringLiteral("/new/inner"));
    const std::string from = Std(tree.root + QStringLiteral("/old/inner/p.jpg"));
    EXPECT_EQ(ledger.Lost({}, {{from, Std(tree.root + QStringLiteral("/new/inner/p.jpg"))}}),
              std::vector<std::string>{});
}

// Delete asks first; yes moves the folder with its files to the trash, with
// an info file naming where it was, and selects and opens the parent; no
// leaves everything in place.
TEST(DriveViewFolderCommandsTest, DeleteMovesTheFolderToTheTrashOnlyAfterYes) {
    EnsureTreeApplication();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        TestTrashHome home;
        TreeFixture tree;
        tree.MakeFolders({"keep", "gone/sub"});
        WriteFileBytes(Std(tree.root + QStringLiteral("/gone/a.jpg")), "picture");
        WriteFileBytes(Std(tree.root + QStringLiteral("/gone/sub/a.wav")), "sound");
        ContentLedger ledger;
        ledger.Record(Std(tree.root), home.Trash());
        tree.view.expand(tree.Volume()->index());
        QStandardItem* gone = ChildNamed(tree.Volume(), QStringLiteral("gone"));
        ASSERT_NE(gone, nullptr);
        tree.view.SelectPath(tree.root + QStringLiteral("/gone"), true);
        MakeContextItem(tree, gone);
        tree.opened.clear();

        RecordedBoxes boxes(yes ? QMessageBox::Yes : QMessageBox::No);
        ScriptedPrompter prompter;  // never asked while the trash works
        tree.view.SetPrompter(&prompter);
        EXPECT_EQ(tree.view.OnCommand(QzXDriveView::kCmdDeleteFolder), true);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_TRUE(boxes.texts[0].contains(tree.root + QStringLiteral("/gone")));
        EXPECT_TRUE(prompter.asked.empty());
        EXPECT_EQ(ledger.Lost(), std::vector<std::string>{});
        EXPECT_EQ(QFileInfo::exists(tree.root + QStringLiteral("/gone")), !yes);
        if (yes) {
            const auto trashed = ledger.TrashedFiles();
            EXPECT_EQ(trashed.count(Std(tree.root + QStringLiteral("/gone/sub/a.wav"))), 1u);
            EXPECT_EQ(ChildNamed(tree.Volume(), QStringLiteral("gone")), nullptr);
            EXPECT_EQ(tree.view.currentIndex(), tree.Volume()->index());
            ASSERT_TRUE(QTest::qWaitFor([&tree] { return !tree.opened.empty(); },
                                        test_wait::kAsLongAsItTakes));
            EXPECT_EQ(tree.opened.back(), tree.root);
        } else {
            EXPECT_NE(ChildNamed(tree.Volume(), QStringLiteral("gone")), nullptr);
        }
        tree.view.SetPrompter(nullptr);
        tree.Settle();
    }
}

// Which folder commands the context item allows: a volume takes new
// folders but is neither renamed nor deleted; a folder allows all three; a
// folder without write bits may not be deleted; a CD allows nothing.
TEST(DriveViewFolderCommandsTest, TheContextItemDecidesWhichFolderCommandsAreEnabled) {
    EnsureTreeApplication();
    struct Case {
        const char* why;
        QzVolumeKind kind;
        const char* folder;  // null: the volume itself
        bool readOnly;
        bool makes, deletes, renames;
    };
    const Case cases[] = {
        {"a fixed volume", QzVolumeKind::Fixed, nullptr, false, true, false, false},
        {"a folder", QzVolumeKind::Fixed, "f", false, true, true, true},
        {"a folder without write bits", QzVolumeKind::Fixed, "f", true, true, false, true},
        {"a folder on a CD", QzVolumeKind::CdRom, "f", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TreeFixture tree(c.kind);
        tree.MakeFolders({"f"});
        const QString f = tree.root + QStringLiteral("/f");
        if (c.readOnly) {
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0555), 0);
        }
        tree.view.expand(tree.Volume()->index());
        QStandardItem* item =
            c.folder ? ChildNamed(tree.Volume(), QStringLiteral("f")) : tree.Volume();
        ASSERT_NE(item, nullptr);
        MakeContextItem(tree, item);
        const auto enabled = [&tree](unsigned id) {
            QzCmdUI ui(id);
            tree.view.OnCmdMsg(id, QzCmdCode::kUpdateCommandUI, &ui);
            return ui.IsEnabled();
        };
        EXPECT_EQ(enabled(QzXDriveView::kCmdNewFolder), c.makes);
        EXPECT_EQ(enabled(QzXDriveView::kCmdDeleteFolder), c.deletes);
        EXPECT_EQ(enabled(QzXDriveView::kCmdRenameFolder), c.renames);
        ::chmod(QFile::encodeName(f).constData(), 0755);
    }
}

// While a folder's label is edited, the edit commands act on its text:
// select all, cut to the clipboard, undo, paste and copy; without an edit
// they leave the clipboard alone.
TEST(DriveViewFolderCommandsTest, TheEditCommandsWorkOnTheLabelBeingEdited) {
    EnsureTreeApplication();
    TreeFixture tree;
    tree.MakeFolders({"src"});
    tree.view.expand(tree.Volume()->index());
    QStandardItem* src = ChildNamed(tree.Volume(), QStringLiteral("src"));
    ASSERT_NE(src, nullptr);
    MakeContextItem(tree, src);
    ASSERT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdRenameFolder));
    ASSERT_TRUE(QTest::qWaitFor([&tree] { return LabelEditor(tree) != nullptr; },
                                test_wait::kAsLongAsItTakes));
    QLineEdit* editor = LabelEditor(tree);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    editor->deselect();

    EXPECT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdEditSelectAll));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("src"));
    EXPECT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdEditCut));
    EXPECT_EQ(editor->text(), QString());
    EXPECT_EQ(clipboard->text(), QStringLiteral("src"));
    EXPECT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdEditUndo));
    EXPECT_EQ(editor->text(), QStringLiteral("src"));
    editor->end(false);
    EXPECT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdEditPaste));
    EXPECT_EQ(editor->text(), QStringLiteral("srcsrc"));
    editor->setSelection(0, 4);
    clipboard->setText(QStringLiteral("other"));
    EXPECT_TRUE(tree.view.OnCommand(QzXDriveView::kCmdEditCopy));
    EXPECT_EQ(clipboard->text(), QStringLiteral("srcs"));

    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&tree] { return LabelEditor(tree) == nullptr; },
                                test_wait::kAsLongAsItTakes));
    EXPECT_TRUE(QFileInfo(tree.root + QStringLiteral("/src")).isDir());
    clipboard->setText(QStringLiteral("kept"));
    tree.view.OnCommand(QzXDriveView::kCmdEditCut);
    tree.view.OnCommand(QzXDriveView::kCmdEditCopy);
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
}

}  // namespace
