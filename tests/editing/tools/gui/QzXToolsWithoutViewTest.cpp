// Every tool of the program's tool manager when the view it would work on is
// missing: no view at all, a view that shows no picture (an index sheet, a
// picture window not built on the image view), or a picture window closed
// while the text dialog was up. Each entry point of each tool is called;
// none may touch what is not there, and the text tool offers no dialog it
// could not place.
#include <gtest/gtest.h>

#include <QPoint>
#include <functional>
#include <memory>
#include <string>

#include "editing/tools/QzXImageToolBase.h"
#include "editing/tools/text/QzXToolSimpleText.h"
#include "framework/text/QzXAddTextDialog.h"
#include "framework/windows/QzXImageView.h"
#include "framework/windows/QzXView.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace tools_without_view_test {

// A view of the plain template that shows no picture, as an index sheet.
class PlainView : public QzXView
{
public:
    void OnInitialDocument() override {}
    void Draw(QzXDisplayContext*, const QzRect&) override {}
    void RecalcSizes() override {}
    uint32_t GetDocumentKind() override { return 0; }
};

class QzXToolsWithoutViewTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        manager_.RegisterTools();
        old_ = QzXToolSimpleText::SetDialogRunner([this](QzXAddTextDialog& dialog) {
            ++dialogs_;
            dialog.SetText(QzString("Hello"));
            if (onDialog_) onDialog_();  // may take the dialog with its window
            return 1;                    // OK
        });
    }
    void TearDown() override {
        manager_.DeselectTool();
        delete view_;
        QzXToolSimpleText::SetDialogRunner(old_);
    }
    // A picture window: the picture in an image view, the manager's view.
    void OpenPicture() {
        document_ = image_doc_test::DocumentOf(image_doc_test::MakeTmmPicture(80, 60, 10, 20, 30));
        view_ = new QzXImageView;
        document_->AddView(view_);
        view_->resize(80, 60);
        view_->show();
        view_->OnInitialUpdate();
        manager_.ViewActivated(view_);
    }

    image_doc_test::ImageDocWorld world_;
    VelmoraAppToolManager manager_;
    std::unique_ptr<QzXImageDocument> document_;
    QzXImageView* view_ = nullptr;  // owned until a test closes it
    QzXToolSimpleText::DialogRunner old_;
    int dialogs_ = 0;
    std::function<void()> onDialog_;

    // Every entry point a view or the manager calls on the active tool.
    static void Exercise(QzXImageTool* tool, QzView* view) {
        const QPoint at(5, 5);
        for (int modifiers : {0, 0x400, 0x1000}) {
            tool->OnSetCursor(view, at, modifiers);
            tool->OnButtonDown(view, at, modifiers);
            tool->OnMouseMove(view, QPoint(40, 30), modifiers);
            tool->DrawFeedback();
            tool->OnButtonUp(view, QPoint(40, 30), modifiers);
            tool->OnDoubleClick(view, at, modifiers);
            tool->OnMouseMove(view, QPoint(-30000, 30000), modifiers);
        }
        tool->DrawFeedback();
        tool->DrawFeedback();
        tool->Cancel(view);
    }
};

TEST_F(QzXToolsWithoutViewTest, EveryToolLeavesAMissingViewAlone) {
    PlainView sheet;
    struct Case {
        const char* what;
        QzView* view;
    };
    const Case cases[] = {
        {"no view", nullptr},
        {"a view that shows no picture", &sheet},
    };
    int count = 0;
    const QzToolRow* rows = VelmoraAppToolManager::ToolTable(&count);
    VelmoraAppToolManager& manager = manager_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.view) manager.ViewActivated(c.view);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(rows[i].className);
            QzXImageTool* tool = manager.FindToolByKind(rows[i].kind);
            ASSERT_NE(tool, nullptr);
            manager.SelectTool(tool);
            if (QzXImageTool* active = manager.GetActiveTool()) Exercise(active, c.view);
            manager.ViewDeactivated(c.view);
            manager.ViewActivated(c.view);
            if (QzXImageTool* active = manager.GetActiveTool()) Exercise(active, c.view);
            manager.DeselectTool();
        }
        if (c.view) manager.ViewDestroyed(c.view);
    }
    EXPECT_EQ(dialogs_, 0) << "the text dialog was offered with no picture to put the text on";
    EXPECT_EQ(manager.GetActiveTool(), nullptr);
}

// The text tool with nowhere to put its text deselects itself at once.
TEST_F(QzXToolsWithoutViewTest, TheTextToolWithNoPictureWindowEndsAtOnce) {
    VelmoraAppToolManager& manager = manager_;
    manager.SelectTool(manager.FindToolByKind(QzXToolSimpleText::kKind));
    EXPECT_EQ(manager.GetActiveTool(), nullptr);
    EXPECT_EQ(dialogs_, 0);
}

// The picture window goes while the text dialog is up: OK then places
// nothing, and the tool ends.
TEST_F(QzXToolsWithoutViewTest, APictureWindowClosedDuringTheTextDialog) {
    OpenPicture();
    onDialog_ = [this] {
        delete view_;
        view_ = nullptr;
    };
    VelmoraAppToolManager& manager = manager_;
    manager.SelectTool(manager.FindToolByKind(QzXToolSimpleText::kKind));
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(manager.GetActiveTool(), nullptr);
}

}  // namespace tools_without_view_test
