// The rotate, pan, text and red-eye tools in the program's tool manager:
// their rows of the table, their cursors over the program's picture window,
// and the way back to the selection tool after a rotation (a switch of tool
// fixes the turn without bringing the remembered selection tool back behind
// the user's choice).
#include <gtest/gtest.h>

#include <string>

#include "editing/tools/fill/QzXToolRedEye.h"
#include "editing/tools/text/QzXToolSimpleText.h"
#include "editing/tools/transform/QzXToolPan.h"
#include "editing/tools/transform/QzXToolRotate.h"
#include "framework/drawing/QzCursor.h"
#include "framework/text/QzXAddTextDialog.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace tools_in_manager_test {

std::vector<std::string> g_ellipseLog;

// The ellipse tool's row, standing in for the selection tool.
class StandInEllipse : public QzXImageToolBase
{
public:
    StandInEllipse() : QzXImageToolBase(33422, 0x20001) {}
    void Activate(QzView* view) override {
        QzXImageToolBase::Activate(view);
        g_ellipseLog.push_back("activate");
    }
};

class QzXToolsInManagerTest : public ::testing::Test
{
protected:
    void SetUp() override {
        g_ellipseLog.clear();
        VelmoraAppToolManager::SetToolMaker(0x20001,
                                            []() -> QzXImageTool* { return new StandInEllipse; });
        world_ = std::make_unique<picture_window_test::PictureWindow>();
        ASSERT_TRUE(world_->Started());
        old_ = QzXToolSimpleText::SetDialogRunner([](QzXAddTextDialog& dialog) {
            dialog.SetText(QzString("Cursor"));
            return 1;
        });
    }
    void TearDown() override {
        world_.reset();
        // The next program makes its own ellipse tool again.
        VelmoraAppToolManager::SetToolMaker(0x20001, nullptr);
        QzXToolSimpleText::SetDialogRunner(old_);
    }
    std::unique_ptr<picture_window_test::PictureWindow> world_;
    QzXToolSimpleText::DialogRunner old_;
};

TEST_F(QzXToolsInManagerTest, TheFourToolsTakeTheirRowsOfTheTable) {
    struct Row {
        unsigned command;
        uint32_t kind, family;
        int parameterSize;
    };
    const Row rows[] = {
        {33526, 0x10000000, 0x10000000, 0},
        {33552, 0x10000003, 0x10000000, 0},
        {33551, 0x40000, 0x40000, 196},
        {33563, 0x80001, 0x80000, 18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        auto* tool =
            dynamic_cast<QzXImageToolBase*>(world_->Tools()->FindToolByCommand(row.command));
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(world_->Tools()->FindToolByKind(row.kind), tool);
        EXPECT_EQ(tool->GetKindFamily(), row.family);
        EXPECT_EQ(tool->GetParameterSize(), row.parameterSize);
    }
    // The red-eye record: tolerances 64/128, 48/32, 48/32, feather 2.
    auto* redEye = static_cast<QzXToolRedEye*>(world_->Tools()->FindToolByKind(0x80001));
    int16_t record[9];
    ASSERT_EQ(redEye->GetParameters(record), 18);
    const int16_t want[9] = {64, 128, 48, 32, 48, 32, 2, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(record[i], want[i]) << i;
}

TEST_F(QzXToolsInManagerTest, EachToolShowsItsCursors) {
    // Room on the picture beside the selection, where the mouse can go.
    QzXTmmImage* picture = picture_window_test::FilledPicture(320, 260, 200, 40, 40);
    world_->Open(picture, 320, 260);
    world_->SelectRect(QzRect(100, 80, 200, 160));
    QzXVelmoraView* view = world_->View();
    auto cursorAt = [&](QzXImageTool* tool, QPoint at) {
        QzSetCursor(99);
        tool->OnSetCursor(view, at, 0);
        return QzGetCursorCode();
    };
    QzXImageTool* redEye = world_->Select(0x80001);
    EXPECT_EQ(cursorAt(redEye, QPoint(150, 120)), 82);  // on the selection
    EXPECT_EQ(cursorAt(redEye, QPoint(20, 20)), 0);     // off it

    QzXImageTool* pan = world_->Select(QzXToolPan::kKind);
    EXPECT_EQ(cursorAt(pan, QPoint(20, 20)), 0);  // the picture fits

    auto* rotate = static_cast<QzXToolRotate*>(world_->Select(QzXToolRotate::kKind));
    world_->Move(QPoint(102, 82));  // near the top-left handle
    EXPECT_EQ(cursorAt(rotate, QPoint(102, 82)), 46);
    world_->Move(QPoint(150, 130));
    EXPECT_EQ(cursorAt(rotate, QPoint(150, 130)), 0);  // inside, nothing turned yet
    world_->Press(QPoint(175, 120));
    world_->Move(QPoint(175, 150));
    world_->Release(QPoint(175, 150));
    ASSERT_NE(rotate->GetTotalAngle(), 0);
    world_->Move(QPoint(150, 121));
    EXPECT_EQ(cursorAt(rotate, QPoint(150, 121)), 17);
    world_->Move(QPoint(10, 250));
    EXPECT_EQ(cursorAt(rotate, QPoint(10, 250)), 0);

    auto* text = static_cast<QzXToolSimpleText*>(world_->Select(QzXToolSimpleText::kKind));
    ASSERT_NE(text->GetTextItem(), nullptr);
    const QzRect r = text->GetTextRect();
    EXPECT_EQ(cursorAt(text, QPoint(r.left + 1, r.top + 1)), 7);
    EXPECT_EQ(cursorAt(text, QPoint(r.right + 10, r.bottom + 10)), 17);
}

TEST_F(QzXToolsInManagerTest, FinishingARotationGoesBackToTheSelectionToolButASwitchDoesNot) {
    QzXTmmImage* picture = picture_window_test::FilledPicture(300, 240, 90, 140, 200);
    world_->Open(picture, 320, 260);
    world_->SelectRect(QzRect(100, 80, 200, 160));
    QzXToolManager& manager = *world_->Tools();
    QzXImageTool* ellipse = manager.FindToolByKind(0x20001);
    auto* ellipseBase = static_cast<QzXImageToolBase*>(ellipse);
    auto* rotate = static_cast<QzXToolRotate*>(manager.FindToolByKind(QzXToolRotate::kKind));
    QzXImageTool* pan = manager.FindToolByKind(QzXToolPan::kKind);

    // Finished by a click inside: the ellipse tool comes back.
    manager.SelectTool(ellipse);
    manager.SelectTool(rotate);
    world_->Press(QPoint(175, 120));
    world_->Move(QPoint(175, 150));
    world_->Release(QPoint(175, 150));
    world_->Click(QPoint(150, 121));
    EXPECT_EQ(manager.GetActiveTool(), ellipse);
    EXPECT_EQ(ellipseBase->IsActive(), 1);
    EXPECT_EQ(rotate->IsActive(), 0);

    // Switched to pan with a turn pending: the turn is fixed, pan is the
    // tool, and the ellipse tool is not woken on the way.
    manager.SelectTool(rotate);
    const QzPoint spoke = rotate->GetHandle(4);  // where the turned selection has it now
    world_->Press(QPoint(spoke.x, spoke.y));
    world_->Move(QPoint(spoke.x, spoke.y + 30));
    world_->Release(QPoint(spoke.x, spoke.y + 30));
    ASSERT_TRUE(rotate->HasPreview());
    g_ellipseLog.clear();
    manager.SelectTool(pan);
    EXPECT_EQ(manager.GetActiveTool(), pan);
    EXPECT_FALSE(rotate->HasPreview());
    EXPECT_EQ(ellipseBase->IsActive(), 0);
    EXPECT_TRUE(g_ellipseLog.empty());
}

}  // namespace tools_in_manager_test
