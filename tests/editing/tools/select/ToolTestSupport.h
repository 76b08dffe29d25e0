// A real image view on a document, the program's tool manager with its
// registered tools, and the mouse driven through the view's window as a
// person would (presses, drags and double clicks at window level, with
// Shift and Control).
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image/QzXImage.h"
#include "editing/outline/QzXSelectionOutline.h"
#include "editing/tools/QzXImageToolBase.h"
#include "framework/services/QzXMaskOutline.h"
#include "framework/windows/QzXImageView.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace tool_test {

// A byte pattern no flood of a tolerance joins up: every pixel differs
// from its neighbours by far more than the default tolerance.
inline uint8_t NoiseByte(int x, int y, int c) {
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(c + 7) * 97u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return uint8_t(h);
}

class ToolWorld
{
public:
    ToolWorld() {
        EXPECT_TRUE(world_.Started());
        EXPECT_TRUE(world_.App().InitZoomSteps());
        // Dragged selections show their outline.
        QzRegisterSelectionOutline();
        tools_ = std::make_unique<VelmoraAppToolManager>();
        tools_->RegisterTools();
    }
    ~ToolWorld() {
        view_.reset();
        document_.reset();
        tools_.reset();
        QzXMaskOutline::SetFactory({});
    }

    // A picture of noise (or of the colours fill gives), w x h.
    QzXTmmImage* NoisePicture(int w, int h) {
        QzXTmmImage* picture = image_doc_test::MakeTmmPicture(w, h, 0, 0, 0);
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w + x) * 3 + c] = NoiseByte(x, y, c);
        EXPECT_EQ(
            picture->PutPixels(rgb.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0),
            kQzOk);
        return picture;
    }

    // Opens picture (owned from here on) in a view of the client size at the
    // zoom, the tool of kind active on it.
    void Open(QzXImage* picture, uint32_t kind, int clientW = 200, int clientH = 150,
              int numerator = 1, int denominator = 1) {
        document_ = image_doc_test::DocumentOf(picture);
        view_ = std::make_unique<QzXImageView>();
        document_->AddView(view_.get());
        view_->resize(clientW, clientH);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        view_->OnInitialUpdate();
        view_->SetZoom(numerator, denominator);
        view_->DocumentSizeChanged();
        view_->UpdateWindow();
        tools_->ViewActivated(view_.get());
        tools_->SelectTool(tools_->FindToolByKind(kind));
        ASSERT_NE(tools_->GetActiveTool(), nullptr);
    }

    QWindow* Window() const { return view_->windowHandle(); }
    void Press(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(Window(), Qt::LeftButton, m, p);
    }
    void Move(QPoint p) { QTest::mouseMove(Window(), p); }
    void Release(QPoint p, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(Window(), Qt::LeftButton, m, p);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {}) {
        Press(from, m);
        Move((from + to) / 2);
        Move(to);
        Release(to, m);
    }
    // Press, release, press (which the window turns into a double click)
    // and release, all at p.
    void DoubleClick(QPoint p) {
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, p);
    }

    QzXImageDocument* Document() const { return document_.get(); }
    QzXImageView* View() const { return view_.get(); }
    VelmoraAppToolManager* Tools() const { return tools_.get(); }
    image_doc_test::ImageDocWorld& World() { return world_; }
    QImage Surface() const { return view_->GetSurface().GetImage().copy(); }
    // The window drawn afresh from the document.
    QImage Repainted() {
        view_->Invalidate();
        view_->UpdateWindow();
        return Surface();
    }

    static std::vector<uint8_t> Bytes(QzXImage* picture, int channels, int bytesPerPixel) {
        const int w = picture->GetWidth(), h = picture->GetHeight();
        std::vector<uint8_t> out(size_t(w) * h * bytesPerPixel);
        EXPECT_EQ(picture->GetPixels(out.data(), size_t(w) * bytesPerPixel, picture->GetBounds(),
                                     channels, 1),
                  kQzOk);
        return out;
    }
    std::vector<uint8_t> Mask() const { return Bytes(document_->GetTopImage(), kQzChanMask, 1); }

private:
    image_doc_test::ImageDocWorld world_;
    std::unique_ptr<VelmoraAppToolManager> tools_;
    std::unique_ptr<QzXImageDocument> document_;
    std::unique_ptr<QzXImageView> view_;
};

}  // namespace tool_test
