// Shared by the tool tests that work on a real image view offscreen: the
// program's tool manager with the rotate, pan, text and red-eye tools, a
// document shown in a view at a zoom, the mouse sent as Qt events, and
// pixel helpers.
#pragma once

#include <QTest>
#include <memory>
#include <vector>

#include "editing/tools/QzXImageToolBase.h"
#include "framework/windows/QzXImageView.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace tool_view_test {

class ToolView : public QzXImageView
{
public:
    using QzXImageView::SetVisibleRect;
};

// A world with the image application, a tool manager holding the four
// tools, and one document in one view.
class ToolViewWorld
{
public:
    ToolViewWorld() {
        manager_ = std::make_unique<VelmoraAppToolManager>();
        manager_->RegisterTools();
    }
    ~ToolViewWorld() {
        Close();
        manager_.reset();
        int count = 0;
        const QzToolRow* rows = VelmoraAppToolManager::ToolTable(&count);
        for (int i = 0; i < count; ++i) VelmoraAppToolManager::SetToolMaker(rows[i].kind, nullptr);
    }
    bool Started() { return world_.Started() && world_.App().InitZoomSteps(); }
    image_doc_test::ImageDocWorld& World() { return world_; }
    VelmoraAppToolManager& Manager() { return *manager_; }

    // Shows picture (owned by the document) in a window of w x h at the zoom.
    void Open(QzXImage* picture, int w, int h, int numerator = 1, int denominator = 1) {
        Close();
        document_ = image_doc_test::DocumentOf(picture);
        view_ = std::make_unique<ToolView>();
        document_->AddView(view_.get());
        view_->resize(w, h);
        view_->show();
        (void)QTest::qWaitForWindowExposed(view_.get());
        view_->OnInitialUpdate();
        view_->SetZoom(numerator, denominator);
        view_->DocumentSizeChanged();
        view_->UpdateWindow();
        manager_->ViewActivated(view_.get());
    }
    void Close() {
        if (manager_) manager_->DeselectTool();
        view_.reset();
        document_.reset();
    }
    QzXImageTool* Select(uint32_t kind) {
        QzXImageTool* tool = manager_->FindToolByKind(kind);
        manager_->SelectTool(tool);
        return tool;
    }
    QzXImageDocument* Document() { return document_.get(); }
    ToolView* View() { return view_.get(); }
    QImage Surface() const { return view_->GetSurface().GetImage().copy(); }

    void Press(QPoint at, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(view_.get(), Qt::LeftButton, mods, at);
    }
    void Move(QPoint at, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseMove(view_.get(), at);
        (void)mods;
    }
    void Release(QPoint at, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseRelease(view_.get(), Qt::LeftButton, mods, at);
    }
    void Click(QPoint at) {
        Press(at);
        Release(at);
    }

private:
    image_doc_test::ImageDocWorld world_;
    std::unique_ptr<VelmoraAppToolManager> manager_;
    std::unique_ptr<QzXImageDocument> document_;
    std::unique_ptr<ToolView> view_;
};

// Every pixel of the picture's colour channels, row by row.
inline std::vector<uint8_t> AllPixels(QzXImage* picture, int channels = kQzChanThree,
                                      int bytes = 3) {
    std::vector<uint8_t> out(size_t(picture->GetWidth()) * picture->GetHeight() * bytes);
    picture->GetPixels(out.data(), size_t(picture->GetWidth()) * bytes, picture->GetBounds(),
                       channels, 1);
    return out;
}

}  // namespace tool_view_test
