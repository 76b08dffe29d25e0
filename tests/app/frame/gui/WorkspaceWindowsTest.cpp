// The windows of the main window's workspace as a user handles them: the
// folder index with pictures opened from it, the Window menu's Cascade and
// Tile and its list of windows, a picture window's maximise button, and
// which window is in front after a click into the index.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyleOptionTitleBar>
#include <algorithm>

#include "app/image/QzXVelmoraDocument.h"
#include "app/panes/QzXVelmoraDocumentFrameWindow.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheet.h"
#include "browser/tree/QzXDriveView.h"
#include "framework/windows/QzXView.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzMdiArrange.h"
#include "tests/app/ProgramWindowsTestSupport.h"

namespace {

using namespace program_test;

class WorkspaceWindows : public ProgramTest
{
protected:
    // The program on a folder of three pictures, with all three opened from
    // the index at once (Select All, then a double click on one of them).
    void OpenThreePictures() {
        ASSERT_TRUE(WriteBytes(dir_.Path("harbour.jpg"),
                               CameraJpeg(480, 360, QColor(40, 90, 160), "harbour")));
        ASSERT_TRUE(WriteBytes(dir_.Path("meadow.jpg"),
                               CameraJpeg(400, 300, QColor(60, 150, 70), "meadow")));
        ASSERT_TRUE(
            WriteBytes(dir_.Path("tower.jpg"), CameraJpeg(300, 700, QColor(150, 90, 60), "tower")));
        index_ = StartIn(dir_.path(), 3);
        ASSERT_NE(index_, nullptr);
        Frame()->showMaximized();
        ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible(); }));
        ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kSortName));
        ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kSelectAll));
        auto* sheet = dynamic_cast<QzXContactSheet*>(index_->GetViews().front());
        ASSERT_NE(sheet, nullptr);
        QzRect cell;
        ASSERT_TRUE(sheet->GetKeyCellRect(index_->GetKeyAt(0), &cell));
        QTest::mouseDClick(sheet, Qt::LeftButton, {},
                           QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        ASSERT_TRUE(WaitFor([this] { return Pictures().size() == 3; }));
    }
    QMdiArea* Area() const { return Frame()->GetMDIClient(); }
    QzChildFrame* IndexFrame() const { return index_->GetViews().front()->GetParentFrame(); }
    // The picture windows, oldest first.
    std::vector<QzChildFrame*> Pictures() const {
        std::vector<QzChildFrame*> frames;
        for (QzChildFrame* frame : Frame()->GetChildFrames())
            if (frame->GetActiveDocument() &&
                dynamic_cast<QzXVelmoraDocument*>(frame->GetActiveDocument()))
                frames.push_back(frame);
        return frames;
    }
    // The position of frame in the stack of windows, 0 at the bottom.
    int StackPlace(QzChildFrame* frame) const {
        return static_cast<int>(Area()->subWindowList(QMdiArea::StackingOrder).indexOf(frame));
    }
    // Where the title bar shows its button of kind in frame; empty when it
    // shows none.
    static QRect TitleButton(QMdiSubWindow* frame, QStyle::SubControl kind) {
        // The title bar as the sub-window lays it out: inside its border,
        // one title bar high.
        QStyleOptionTitleBar title;
        title.initFrom(frame);
        title.titleBarFlags = frame->windowFlags();
        title.titleBarState = frame->windowState();
        title.subControls = QStyle::SC_All;
        QStyle* style = frame->style();
        const int border = style->styleHint(QStyle::SH_TitleBar_NoBorder, &title, frame) ? 0 : 4;
        title.rect = QRect(border, border, frame->width() - 2 * border,
                           style->pixelMetric(QStyle::PM_TitleBarHeight, &title, frame));
        return style->subControlRect(QStyle::CC_TitleBar, &title, kind, frame);
    }

    TestTempDir dir_;
    VelmoraDiskContactSheetDocument* index_ = nullptr;
};

TEST_F(WorkspaceWindows, PicturesOpenedTogetherLandApartInFrontOfTheIndex) {
    OpenThreePictures();
    const std::vector<QzChildFrame*> pictures = Pictures();
    const int step = QzMdiArrange::CascadeStep(Area());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(pictures[i]->windowTitle().toStdString());
        EXPECT_EQ(pictures[i]->pos(), QPoint(int(i + 1) * step, int(i + 1) * step));
        EXPECT_GT(StackPlace(pictures[i]), StackPlace(IndexFrame()));
        EXPECT_TRUE(pictures[i]->isVisible());
    }

    // A click into the index makes it the active window; the pictures stay
    // in front of it.
    QWidget* sheet = index_->GetViews().front();
    const QPoint free = sheet->rect().bottomRight() - QPoint(10, 10);
    ASSERT_EQ(Area()->viewport()->childAt(sheet->mapTo(Area()->viewport(), free)) != nullptr, true);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, free);
    ASSERT_TRUE(WaitFor([this] { return Frame()->MDIGetActive() == IndexFrame(); }));
    EXPECT_EQ(StackPlace(IndexFrame()), 0);
    for (QzChildFrame* picture : pictures) EXPECT_GT(StackPlace(picture), StackPlace(IndexFrame()));

    // A picture chosen again comes to the front of the others.
    QTest::mouseClick(pictures[0]->GetActiveView(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(WaitFor([&] { return Frame()->MDIGetActive() == pictures[0]; }));
    EXPECT_EQ(StackPlace(pictures[0]), int(Area()->subWindowList().size()) - 1);
}

TEST_F(WorkspaceWindows, CascadeAndTileUseTheWholeWorkspace) {
    OpenThreePictures();
    const QRect area = Area()->viewport()->rect();
    const int step = QzMdiArrange::CascadeStep(Area());

    // Cascade: the index at the top left, each picture a title bar further,
    // all four as large as the room left by the steps.
    ASSERT_TRUE(ChooseMenuCommand(Frame(), qzvelmora::kCmdWindowCascade));
    std::vector<QzChildFrame*> order = {IndexFrame()};
    for (QzChildFrame* picture : Pictures()) order.push_back(picture);
    // The cascade follows the stack: the window in front comes last.
    std::sort(order.begin(), order.end(),
              [this](QzChildFrame* a, QzChildFrame* b) { return StackPlace(a) < StackPlace(b); });
    EXPECT_EQ(order.front(), IndexFrame());
    const QSize size = area.size() - QSize(3 * step, 3 * step);
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]->windowTitle().toStdString());
        EXPECT_EQ(order[i]->geometry(), QRect(QPoint(int(i) * step, int(i) * step), size));
        EXPECT_FALSE(order[i]->isMaximized());
    }
    EXPECT_GE(size.width() * 3, area.width() * 2);
    EXPECT_GE(size.height() * 3, area.height() * 2);

    // Tile: four windows side by side in two columns fill the workspace
    // without overlapping.
    ASSERT_TRUE(ChooseMenuCommand(Frame(), qzvelmora::kCmdWindowTileVert));
    QRegion covered;
    int surface = 0;
    for (QzChildFrame* frame : order) {
        SCOPED_TRACE(frame->windowTitle().toStdString());
        const QRect g = frame->geometry();
        EXPECT_TRUE(area.contains(g));
        EXPECT_FALSE(covered.intersects(g));
        covered += g;
        surface += g.width() * g.height();
        EXPECT_GE(g.width() * 2 + 1, area.width());
        EXPECT_GE(g.height() * 2 + 1, area.height());
    }
    EXPECT_EQ(surface, area.width() * area.height());

    // In a tiled window too small for its picture the view's scroll bars run
    // along the window's own edges.
    for (QzChildFrame* frame : Pictures()) {
        SCOPED_TRACE(frame->windowTitle().toStdString());
        auto* view = dynamic_cast<QzXView*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        const QRect client = frame->GetClientArea()->rect();
        const QRect placed = view->geometry();
        QScrollBar* down = view->GetScrollBar(Qt::Vertical);
        QScrollBar* across = view->GetScrollBar(Qt::Horizontal);
        if (down && down->isVisible()) {
            EXPECT_GE(placed.right(), client.right() - QzXDocFrameWindow::kEdge);
            EXPECT_GE(placed.height(), client.height() - 2 * QzXDocFrameWindow::kEdge);
        }
        if (across && across->isVisible()) {
            EXPECT_GE(placed.bottom(), client.bottom() - QzXDocFrameWindow::kEdge);
            EXPECT_GE(placed.width(), client.width() - 2 * QzXDocFrameWindow::kEdge);
        }
    }
}

TEST_F(WorkspaceWindows, APicturesMaximiseButtonFillsTheWorkspace) {
    OpenThreePictures();
    QzChildFrame* picture = Pictures().back();
    ASSERT_EQ(Frame()->MDIGetActive(), picture);
    const QRect button = TitleButton(picture, QStyle::SC_TitleBarMaxButton);
    ASSERT_FALSE(button.isEmpty());
    // The pointer comes over the button first, as a hand moves it there.
    QTest::mouseMove(picture, button.center());
    QTest::mouseClick(picture, Qt::LeftButton, {}, button.center());
    ASSERT_TRUE(WaitFor([&] { return picture->isMaximized(); }));
    EXPECT_EQ(picture->geometry(), Area()->viewport()->rect());
    EXPECT_EQ(StackPlace(picture), int(Area()->subWindowList().size()) - 1);
    // The picture, smaller than the window now, sits in its middle.
    const QRect client = picture->GetClientArea()->rect();
    const QRect view = picture->GetActiveView()->geometry();
    EXPECT_NEAR(view.center().x(), client.center().x(), 2);
    EXPECT_NEAR(view.center().y(), client.center().y(), 2);

    // Restored, it goes back where it stood.
    picture->showNormal();
    EXPECT_FALSE(picture->isMaximized());
    EXPECT_LT(picture->width(), Area()->viewport()->width());
}

TEST_F(WorkspaceWindows, CloseBoxesCloseAndAClosedIndexComesBack) {
    OpenThreePictures();
    // A picture window's close box closes the picture.
    QzChildFrame* picture = Pictures().front();
    const QRect close = TitleButton(picture, QStyle::SC_TitleBarCloseButton);
    ASSERT_FALSE(close.isEmpty());
    QTest::mouseMove(picture, close.center());
    QTest::mouseClick(picture, Qt::LeftButton, {}, close.center());
    ASSERT_TRUE(WaitFor([this] { return Pictures().size() == 2; }));

    // The index's puts it out of sight; the pictures go on, the last one
    // used active. Choosing the folder again brings the same window back.
    QzChildFrame* index = IndexFrame();
    QzChildFrame* usedBefore = Frame()->MDIGetActive();
    ASSERT_NE(usedBefore, index);
    Frame()->MDIActivate(index);
    const QRect place = index->geometry();
    const QRect indexClose = TitleButton(index, QStyle::SC_TitleBarCloseButton);
    ASSERT_FALSE(indexClose.isEmpty());
    QTest::mouseMove(index, indexClose.center());
    QTest::mouseClick(index, Qt::LeftButton, {}, indexClose.center());
    ASSERT_TRUE(WaitFor([index] { return index->isHidden(); }));
    EXPECT_EQ(Frame()->MDIGetActive(), usedBefore);
    EXPECT_EQ(app_->GetFolderIndexDocument(), index_);
    app_->GetAppFrame()->GetDriveView()->SelectFolder(index_->GetLocation());
    ASSERT_TRUE(WaitFor([index] { return index->isVisible(); }));
    EXPECT_EQ(IndexFrame(), index);
    EXPECT_EQ(index->geometry(), place);
    EXPECT_EQ(index_->GetCount(), 3);
}

TEST_F(WorkspaceWindows, WindowMenuListsTheShownWindows) {
    OpenThreePictures();
    QMenu* menu = MenuTitled(Frame(), QStringLiteral("Window"));
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList listed;
    QAction* checked = nullptr;
    QList<QAction*> items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || dynamic_cast<QzCommandAction*>(action)) continue;
        listed << action->text();
        items << action;
        if (action->isChecked()) checked = action;
    }
    // The windows in the order they were opened, each under its own title
    // (a picture's with its zoom), the active one marked.
    QStringList expected{QStringLiteral("&1 ") + IndexFrame()->windowTitle()};
    for (QzChildFrame* picture : Pictures())
        expected << QStringLiteral("&%1 ").arg(expected.size() + 1) + picture->windowTitle();
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(expected[1].startsWith(QStringLiteral("&2 harbour.jpg (")));
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text(), expected.back());

    // Choosing an entry makes its window the active one; the list follows.
    items[1]->trigger();
    EXPECT_EQ(Frame()->MDIGetActive(), Pictures().front());
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("&2 "))) {
            EXPECT_TRUE(action->isChecked());
        }
        if (action->text().startsWith(QStringLiteral("&4 "))) {
            EXPECT_FALSE(action->isChecked());
        }
    }
}

}  // namespace
