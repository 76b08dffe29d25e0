// The workspace window with synthetic drag and wheel events: files dropped on
// the bare workspace open, a drag over a child window is not the
// workspace's, and a wheel turn never scrolls the workspace but moves the
// window under the cursor by one line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <fstream>
#include <memory>

#include "app/windows/VelmoraMDIClientWnd.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace mdi_client_test {

struct Workspace {
    Workspace() {
        ui_test::EnsureUiApplication();
        area = std::make_unique<QMdiArea>();
        area->resize(600, 400);
        QzWorkspaceDropTarget::Hooks hooks;
        hooks.openPath = [this](const QString& path) { opened << path; };
        client = new VelmoraMDIClientWnd(area.get(), hooks);
        // A child window whose contents take no drops and scroll.
        list = new QListWidget;
        for (int i = 0; i < 200; ++i) list->addItem(QStringLiteral("row %1").arg(i));
        child = area->addSubWindow(list);
        child->setGeometry(0, 0, 250, 200);
        area->show();
        QApplication::processEvents();
    }
    // Sends a drag enter, a move and a drop at point of the workspace;
    // answers whether the drop was taken.
    bool DragAndDrop(QPoint point, const QMimeData& data, bool* entered) {
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(area->viewport(), &enter);
        *entered = enter.isAccepted();
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(area->viewport(), &drop);
        return drop.isAccepted();
    }

    std::unique_ptr<QMdiArea> area;
    VelmoraMDIClientWnd* client = nullptr;  // owned by the area
    QListWidget* list = nullptr;
    QMdiSubWindow* child = nullptr;
    QStringList opened;
};

}  // namespace mdi_client_test

TEST(VelmoraMDIClientWndTest, FilesOpenOnlyWhenDroppedOnTheBareWorkspace) {
    mdi_client_test::Workspace w;
    TestTempDir dir;
    const std::string path = dir.path() + "/dropped.jpg";
    std::ofstream(path) << "picture";
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QMimeData text;
    text.setText(QStringLiteral("not a file"));

    struct Case {
        const char* what;
        QPoint point;
        const QMimeData* data;
        bool taken;
    };
    const Case cases[] = {
        {"files on the bare workspace", {450, 300}, &files, true},
        {"files over a child window", {100, 100}, &files, false},
        {"text on the bare workspace", {450, 300}, &text, false},
    };
    for (const Case& c : cases) {
        w.opened.clear();
        bool entered = false;
        const bool dropped = w.DragAndDrop(c.point, *c.data, &entered);
        EXPECT_EQ(entered, c.taken) << c.what;
        EXPECT_EQ(dropped, c.taken) << c.what;
        EXPECT_EQ(w.opened.size(), c.taken ? 1 : 0) << c.what;
    }
}

TEST(VelmoraMDIClientWndTest, WheelMovesTheWindowUnderTheCursorByALineNeverTheWorkspace) {
    mdi_client_test::Workspace w;
    // A second window far down gives the workspace a scroll bar of its own.
    w.area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QMdiSubWindow* far = w.area->addSubWindow(new QWidget);
    far->setGeometry(0, 900, 200, 100);
    far->show();
    QApplication::processEvents();
    QScrollBar* workspaceBar = w.area->verticalScrollBar();
    ASSERT_GT(workspaceBar->maximum(), 0);
    const int workspaceAt = workspaceBar->value();
    QScrollBar* listBar = w.list->verticalScrollBar();
    ASSERT_GT(listBar->maximum(), 0);
    listBar->setValue(0);
    const int line = listBar->singleStep();

    auto turn = [&](QPoint at, int delta) {
        QWheelEvent wheel(at, w.area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.area->viewport(), &wheel);
        return wheel.isAccepted();
    };
    struct Case {
        const char* what;
        QPoint at;
        int delta;
        int listValue;
    };
    // One notch or a sliver of one, each moves a single line.
    const Case cases[] = {
        {"down over the list", {100, 100}, -120, line},
        {"a small turn down", {100, 100}, -15, 2 * line},
        {"up over the list", {100, 100}, 120, line},
        {"down over the bare workspace", {450, 300}, -120, line},
        {"up over the bare workspace", {450, 300}, 120, line},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(turn(c.at, c.delta)) << c.what;
        EXPECT_EQ(listBar->value(), c.listValue) << c.what;
        EXPECT_EQ(workspaceBar->value(), workspaceAt) << c.what;
    }
}
