// The marching outline on a real image view: a ring selection shows its
// boundary pixels (inside the selected ones at 1/1, along the borders at
// 4/1), drawn inverted twice leaves the window as it was, a rectangle is a
// frame without cells, erasing redraws the picture, and scrolling keeps the
// outline on the selection.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <vector>

#include "editing/outline/QzXSelectionOutline.h"
#include "framework/services/QzXMaskOutline.h"
#include "framework/windows/QzXImageView.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace outline_test {

class OutlineView : public QzXImageView
{
public:
    using QzXImageView::SetVisibleRect;
};

// A ring of selected pixels around (cx, cy).
std::vector<uint8_t> RingMask(int w, int h, int cx, int cy, int outer, int inner) {
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 <= outer * outer && d2 >= inner * inner) mask[size_t(y) * w + x] = 255;
        }
    return mask;
}

}  // namespace outline_test

using outline_test::OutlineView;
using outline_test::RingMask;

class QzXSelectionOutlineTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        ASSERT_TRUE(world_.App().InitZoomSteps());
        QzRegisterSelectionOutline();
    }
    void TearDown() override {
        view_.reset();
        document_.reset();
        QzXMaskOutline::SetFactory({});
    }
    void Open(QzXImage* picture, int w, int h, int numerator = 1, int denominator = 1) {
        document_ = image_doc_test::DocumentOf(picture);
        view_ = std::make_unique<OutlineView>();
        document_->AddView(view_.get());
        view_->resize(w, h);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        view_->OnInitialUpdate();
        view_->SetZoom(numerator, denominator);
        view_->DocumentSizeChanged();
        view_->UpdateWindow();
    }
    QzXTmmImage* RingPicture(int w, int h) {
        QzXTmmImage* picture = image_doc_test::MakeTmmPicture(w, h, 90, 140, 200);
        mask_ = RingMask(w, h, w / 2, h / 2, 20, 8);
        picture->PutPixels(mask_.data(), size_t(w), picture->GetBounds(), kQzChanMask, 1, 0);
        picture->SetHasMask(1);
        width_ = w;
        height_ = h;
        return picture;
    }
    bool Selected(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ && mask_[size_t(y) * width_ + x];
    }
    QImage Surface() const { return view_->GetSurface().GetImage().copy(); }

    image_doc_test::ImageDocWorld world_;
    std::unique_ptr<QzXImageDocument> document_;
    std::unique_ptr<OutlineView> view_;
    std::vector<uint8_t> mask_;
    int width_ = 0, height_ = 0;
};

TEST_F(QzXSelectionOutlineTest, TheRingsBoundaryIsInvertedAndTwiceLeavesTheWindowAlone) {
    for (int zoom : {1, 4}) {
        SCOPED_TRACE(zoom);
        QzXTmmImage* picture = RingPicture(60, 50);
        Open(picture, 260, 220, zoom, 1);
        const QImage before = Surface();
        QzXSelectionOutline outline;
        ASSERT_EQ(outline.Draw(view_.get(), picture, 0, 0, 1), 0);
        EXPECT_FALSE(outline.IsFullSelection());
        EXPECT_FALSE(outline.GetDrawnCells().empty());
        const QImage drawn = Surface();
        const QzRect visible = view_->GetVisibleRect();
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const int zx = x + visible.left, zy = y + visible.top;
                const int px = zx / zoom, py = zy / zoom, sx = zx % zoom, sy = zy % zoom;
                bool edge = false;
                if (Selected(px, py)) {
                    const bool l = !Selected(px - 1, py), r = !Selected(px + 1, py),
                               t = !Selected(px, py - 1), b = !Selected(px, py + 1);
                    edge = zoom == 1 ? (l || r || t || b)
                                     : ((l && sx == 0) || (r && sx == zoom - 1) || (t && sy == 0) ||
                                        (b && sy == zoom - 1));
                }
                const QRgb want = edge ? (~before.pixel(x, y) | 0xFF000000) : before.pixel(x, y);
                ASSERT_EQ(drawn.pixel(x, y), want) << x << "," << y;
            }
        ASSERT_EQ(outline.Draw(view_.get(), picture, 0, 0, 1), 0);
        EXPECT_EQ(Surface(), before);
        view_.reset();
        document_.reset();
    }
}

TEST_F(QzXSelectionOutlineTest, ARectangleIsAFrameAndErasingRedrawsThePicture) {
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(80, 60, 10, 200, 30);
    image_doc_test::SelectRect(picture, QzRect(10, 12, 50, 40));
    Open(picture, 120, 100);
    const QImage before = Surface();
    QzXSelectionOutline outline;
    ASSERT_EQ(outline.Draw(view_.get(), picture, 0, 0, 0), 0);
    EXPECT_TRUE(outline.IsFullSelection());
    EXPECT_TRUE(outline.GetDrawnCells().empty());
    const QImage marching = Surface();
    int changed = 0;
    for (int y = 0; y < marching.height(); ++y)
        for (int x = 0; x < marching.width(); ++x) {
            const bool frame = x >= 10 && x <= 49 && y >= 12 && y <= 39 &&
                               (x == 10 || x == 49 || y == 12 || y == 39);
            if (!frame) {
                ASSERT_EQ(marching.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
            changed += marching.pixel(x, y) != before.pixel(x, y);
        }
    EXPECT_GT(changed, 0);
    outline.Erase(view_.get(), picture, 0, 0);
    view_->UpdateWindow();
    EXPECT_EQ(Surface(), before);
    // Without a mask nothing is drawn in place.
    picture->SetHasMask(0);
    QzXSelectionOutline none;
    ASSERT_EQ(none.Draw(view_.get(), picture, 0, 0, 0), 0);
    EXPECT_EQ(Surface(), before);
}

TEST_F(QzXSelectionOutlineTest, ScrollingMovesTheOutlineWithTheSelection) {
    QzXTmmImage* picture = RingPicture(200, 160);
    Open(picture, 120, 100);
    QzXSelectionOutline outline;
    ASSERT_EQ(outline.Draw(view_.get(), picture, 0, 0, 1), 0);
    ASSERT_EQ(outline.Draw(view_.get(), picture, 0, 0, 1), 0);  // erased again
    view_->ScrollBy(30, 20);
    view_->UpdateWindow();
    const QImage before = Surface();
    const QzRect visible = view_->GetVisibleRect();
    ASSERT_EQ(visible.left, 30);
    ASSERT_EQ(outline.Draw(view_.get(), picture, 0, 0, 1), 0);
    const QImage drawn = Surface();
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const int px = x + visible.left, py = y + visible.top;
            const bool edge = Selected(px, py) && (!Selected(px - 1, py) || !Selected(px + 1, py) ||
                                                   !Selected(px, py - 1) || !Selected(px, py + 1));
            ASSERT_EQ(drawn.pixel(x, y) != before.pixel(x, y), edge) << x << "," << y;
        }
}
