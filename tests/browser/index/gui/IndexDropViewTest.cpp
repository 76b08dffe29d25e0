// Drops on the real views of the folder index, with synthetic drag data:
// the files land in the folder shown and the index lists them at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/index/QzIndexDrop.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "browser/index/VelmoraDiskContactSheetDocument.h"
#include "core/tiled/QzTmm.h"
#include "tests/browser/index/IndexDropTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/platform/shell/ShellTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

using index_drop_test::DropIndex;

// Drags paths over view and drops them; answers whether the drop was taken
// and the action the drag was shown.
bool DropOnView(QWidget* view, const std::vector<std::string>& paths, Qt::DropActions offered,
                Qt::DropAction* shown) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    const QPoint at(50, 50);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &enter);
    QDragMoveEvent over(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &over);
    *shown = over.isAccepted() ? over.dropAction() : Qt::IgnoreAction;
    if (!over.isAccepted()) return false;
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &drop);
    return drop.isAccepted();
}

class IndexDropView : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
        QzIndexDrop::SetPrompter(&prompter);
    }
    void TearDown() override {
        QzIndexDrop::SetPrompter(nullptr);
        QzXContactSheetDocument::SetSettings({});
        TmmTerminate();
    }
    TestConfigHome config;
    ScriptedPrompter prompter;
};

// On one file system with a move offered the sheet moves the picture in;
// offered only a copy, the table copies; either way the index lists the new
// picture, and nothing is lost.
TEST_F(IndexDropView, BothViewsTakeDropsIntoTheFolderShown) {
    TestTempDir dir;
    const std::string shown = dir.path() + "/shown";
    const std::string outside = dir.path() + "/outside";
    std::filesystem::create_directories(shown);
    std::filesystem::create_directories(outside);
    ImageFileTest::WriteFile(shown + "/here.jpg", DiskServerTest::RedJpeg(32, 24));
    ImageFileTest::WriteFile(outside + "/moved.jpg", DiskServerTest::RedJpeg(32, 24));
    ImageFileTest::WriteFile(outside + "/copied.jpg", DiskServerTest::RedJpeg(16, 16));
    ContentLedger ledger;
    ledger.Record(dir.path(), dir.path() + "/no-trash");
    DropIndex index;
    ASSERT_TRUE(index.Open(shown));
    ASSERT_EQ(index.Names(), std::vector<std::string>{"here.jpg"});

    Qt::DropAction shownAction = Qt::IgnoreAction;
    EXPECT_TRUE(DropOnView(&index.sheet, {outside + "/moved.jpg"}, Qt::CopyAction | Qt::MoveAction,
                           &shownAction));
    EXPECT_EQ(shownAction, Qt::MoveAction);
    EXPECT_FALSE(std::filesystem::exists(outside + "/moved.jpg"));
    EXPECT_EQ(index.Names(), (std::vector<std::string>{"here.jpg", "moved.jpg"}));

    EXPECT_TRUE(DropOnView(&index.table, {outside + "/copied.jpg"}, Qt::CopyAction, &shownAction));
    EXPECT_EQ(shownAction, Qt::CopyAction);
    EXPECT_TRUE(std::filesystem::exists(outside + "/copied.jpg"));
    EXPECT_EQ(index.Names(), (std::vector<std::string>{"copied.jpg", "here.jpg", "moved.jpg"}));

    // The sheet's own pictures dropped back on it: nothing is copied onto
    // itself.
    EXPECT_TRUE(DropOnView(&index.sheet, {shown + "/here.jpg"}, Qt::CopyAction | Qt::MoveAction,
                           &shownAction));
    EXPECT_EQ(index.Names(), (std::vector<std::string>{"copied.jpg", "here.jpg", "moved.jpg"}));
    EXPECT_EQ(ledger.Lost({}, {{outside + "/moved.jpg", shown + "/moved.jpg"}}),
              std::vector<std::string>{});
}

// While a drag that a view would take is over it, the view is framed in the
// highlight colour; a drag it refuses, leaving and dropping end the frame.
TEST_F(IndexDropView, AViewIsFramedWhileItWouldTakeTheDrag) {
    TestTempDir dir;
    const std::string shown = dir.path() + "/shown";
    std::filesystem::create_directories(shown);
    DropIndex index;
    ASSERT_TRUE(index.Open(shown));
    QMimeData nothing;
    nothing.setText(QStringLiteral("no files"));
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    const QPoint at(50, 50);
    int views = 0;
    for (QWidget* view :
         {static_cast<QWidget*>(&index.sheet), static_cast<QWidget*>(&index.table)}) {
        // Each view gets a file of its own to drop.
        const std::string in = dir.path() + "/in" + std::to_string(++views) + ".jpg";
        ImageFileTest::WriteFile(in, DiskServerTest::RedJpeg(16, 16));
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString(in))});
        view->show();
        const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
        // A point of the frame at the middle of the left edge.
        const QPoint edge(1, view->height() / 2);
        const auto framed = [view, edge, &highlight] {
            return view->grab().toImage().pixelColor(edge) == highlight;
        };
        EXPECT_FALSE(framed());
        QDragEnterEvent enter(at, both, &files, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &enter);
        EXPECT_TRUE(framed());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view, &leave);
        EXPECT_FALSE(framed());

        QDragEnterEvent refused(at, both, &nothing, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &refused);
        EXPECT_FALSE(framed());

        QDragEnterEvent again(at, both, &files, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(view, &again);
        QDragMoveEvent over(at, both, &files, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(view, &over);
        EXPECT_TRUE(framed());
        QDropEvent drop(QPointF(at), both, &files, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(view, &drop);
        EXPECT_FALSE(framed());
        view->hide();
    }
}

}  // namespace
