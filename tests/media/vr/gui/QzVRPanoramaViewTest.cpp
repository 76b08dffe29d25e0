#include "media/vr/QzVRPanoramaView.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "tests/framework/support/DrawingTestSupport.h"
#include "tests/media/vr/VRTestSupport.h"

namespace {

constexpr double kViewDegree = M_PI / 180;

// A move with the left button held, straight to the view.
void DragTo(QWidget* w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

class VRPanoramaViewTest : public ::testing::Test
{
protected:
    void SetUp() override {
        drawing_test::EnsureApplication();
        view_.resize(320, 240);
        view_.SetClock([this] { return now_; });
        QzVRPanorama panorama;
        ASSERT_TRUE(panorama.SetPanorama(1024, 200, vr_test::PanoramaPixels(1024, 200, {}),
                                         vr_test::WriterLimits(1024, 200)));
        view_.SetPanorama(std::move(panorama));
    }

    QzVRPanoramaView view_;
    int64_t now_ = 5000;
};

TEST_F(VRPanoramaViewTest, OpensWithTheMoviesDefaultView) {
    // T = atan(3.14159 x 200 / 1024); the default field is 0.8 x 2T.
    const double t = std::atan(3.14159 * 200 / 1024) / kViewDegree;
    EXPECT_NEAR(view_.GetView().pan, 0, 1e-4);
    EXPECT_NEAR(view_.GetView().tilt, 0, 1e-4);
    EXPECT_NEAR(view_.GetView().fieldOfView, 1.6 * t, 1e-3);
}

TEST_F(VRPanoramaViewTest, ADragTurnsByTheCursorsOffsetFromThePressPoint) {
    view_.SetView({100, 0, 30});
    const QPoint press(160, 120);
    QTest::mousePress(&view_, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_TRUE(view_.IsDragging());
    EXPECT_TRUE(view_.IsTimerSet(QzVRPanoramaView::kTurnTimerId));
    view_.RenderNow();
    EXPECT_FALSE(view_.RenderedBilinear());  // nearest while dragging

    // Half a view height to the right and a quarter up, held for a second:
    // 90 degrees a second a height turns it 45 right (smaller pans) and
    // 22.5 up -- as far up as the limits let it.
    DragTo(&view_, press + QPoint(120, -60));
    now_ += 1000;
    view_.OnTimer(QzVRPanoramaView::kTurnTimerId);
    EXPECT_NEAR(view_.GetView().pan, 55, 1e-3);
    const double t = std::atan(3.14159 * 200 / 1024) / kViewDegree;
    EXPECT_NEAR(view_.GetView().tilt, std::min(22.5, t - 15), 1e-3);

    // Back to the press point: no more turning.
    DragTo(&view_, press);
    now_ += 1000;
    view_.OnTimer(QzVRPanoramaView::kTurnTimerId);
    EXPECT_NEAR(view_.GetView().pan, 55, 1e-3);

    // A drag to the left past pan 360 wraps.
    DragTo(&view_, press + QPoint(-240, 0));
    now_ += 4000;  // 360 degrees: back to 55
    QTest::mouseRelease(&view_, Qt::LeftButton, Qt::NoModifier, press + QPoint(-240, 0));
    EXPECT_NEAR(view_.GetView().pan, 55, 1e-3);
    EXPECT_FALSE(view_.IsDragging());
    EXPECT_FALSE(view_.IsTimerSet(QzVRPanoramaView::kTurnTimerId));
    view_.RenderNow();
    EXPECT_TRUE(view_.RenderedBilinear());
}

TEST_F(VRPanoramaViewTest, KeysAndWheelPanAndZoomWithinTheLimits) {
    view_.SetView({10, 0, 30});
    const struct {
        int key;
        float pan, tilt, fov;
    } keys[] = {
        {Qt::Key_Left, 15, 0, 30},          {Qt::Key_Right, 10, 0, 30},
        {Qt::Key_Right, 5, 0, 30},          {Qt::Key_Right, 0, 0, 30},
        {Qt::Key_Right, 355, 0, 30},  // wraps
        {Qt::Key_Up, 355, 5, 30},           {Qt::Key_Down, 355, 0, 30},
        {Qt::Key_Shift, 355, 0, 30 / 1.1f}, {Qt::Key_Control, 355, 0, 30},
    };
    for (const auto& k : keys) {
        QTest::keyPress(&view_, Qt::Key(k.key));
        EXPECT_NEAR(view_.GetView().pan, k.pan, 1e-3) << k.key;
        EXPECT_NEAR(view_.GetView().tilt, k.tilt, 1e-3) << k.key;
        EXPECT_NEAR(view_.GetView().fieldOfView, k.fov, 1e-3) << k.key;
    }
    // Two wheel steps towards the user zoom out by 1.1 squared; far out
    // stops at the largest field, 2T.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view_, &wheel);
    EXPECT_NEAR(view_.GetView().fieldOfView, 30 * 1.21, 1e-3);
    for (int i = 0; i < 10; ++i) view_.Zoom(1.5f);
    const double t = std::atan(3.14159 * 200 / 1024) / kViewDegree;
    EXPECT_NEAR(view_.GetView().fieldOfView, 2 * t, 1e-3);
    EXPECT_NEAR(view_.GetView().tilt, 0, 1e-3);
}

TEST_F(VRPanoramaViewTest, AFileThatIsNotAPanoramaLeavesTheViewEmpty) {
    QzVRPanoramaView empty;
    empty.resize(64, 48);
    EXPECT_EQ(empty.Open("/nonexistent/pano.mov"), QzVRPanorama::kNotAMovie);
    EXPECT_FALSE(empty.HasPanorama());
    empty.RenderNow();
    EXPECT_EQ(empty.Rendered().pixel(10, 10), qRgb(0, 0, 0));
}

}  // namespace
