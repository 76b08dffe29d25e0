// The dashes of the selection outline move with one application clock:
// drawing outlines in any number of windows leaves the pattern where it is,
// a tick moves it a pixel in all of them, and the clock is one timer at
// 100 ms however often it is started.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "editing/feedback/QzFeedbackDraw.h"
#include "editing/outline/QzDashClock.h"
#include "editing/outline/QzXSelectionOutline.h"
#include "framework/windows/QzXImageView.h"
#include "tests/framework/support/ImageDocTestSupport.h"
#include "tests/support/TestWait.h"

namespace dash_test {

std::vector<uint16_t> DashRows() {
    uint16_t rows[8];
    MakeDashPattern(rows, 0);
    return std::vector<uint16_t>(rows, rows + 8);
}

// One window on a picture with a ring selected (drawn in cells).
struct RingWindow {
    std::unique_ptr<QzXImageDocument> document;
    std::unique_ptr<QzXImageView> view;
    QzXImage* picture = nullptr;

    void Open() {
        QzXTmmImage* ring = image_doc_test::MakeTmmPicture(60, 50, 90, 140, 200);
        std::vector<uint8_t> mask(60 * 50, 0);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x) {
                const int d2 = (x - 30) * (x - 30) + (y - 25) * (y - 25);
                if (d2 <= 400 && d2 >= 64) mask[size_t(y) * 60 + x] = 255;
            }
        ring->PutPixels(mask.data(), 60, ring->GetBounds(), kQzChanMask, 1, 0);
        ring->SetHasMask(1);
        picture = ring;
        document = image_doc_test::DocumentOf(ring);
        view = std::make_unique<QzXImageView>();
        document->AddView(view.get());
        view->resize(100, 80);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->OnInitialUpdate();
        view->DocumentSizeChanged();
        view->UpdateWindow();
    }
    QImage Ants(QzXSelectionOutline& outline) {
        EXPECT_EQ(outline.Draw(view.get(), picture, 0, 0, 0), 0);
        return view->GetSurface().GetImage().copy();
    }
};

}  // namespace dash_test

using dash_test::DashRows;
using dash_test::RingWindow;

TEST(QzDashClockTest, WindowsDrawTheDashesWhereTheClockLeftThem) {
    image_doc_test::ImageDocWorld world;
    ASSERT_TRUE(world.Started());
    RingWindow first, second;
    first.Open();
    second.Open();
    QzXSelectionOutline firstOutline, secondOutline;

    // Several draws in two windows: the pattern stays, both show the same.
    const std::vector<uint16_t> start = DashRows();
    const QImage ants = first.Ants(firstOutline);
    EXPECT_EQ(second.Ants(secondOutline), ants);
    EXPECT_EQ(first.Ants(firstOutline), ants);
    EXPECT_EQ(DashRows(), start);

    // Two ticks: every row turned right by two pixels, in both windows.
    QzDashClock::Tick();
    QzDashClock::Tick();
    const std::vector<uint16_t> moved = DashRows();
    for (int i = 0; i < 8; ++i) {
        const uint8_t row = uint8_t(start[i]);
        EXPECT_EQ(moved[i], uint8_t((row >> 2) | (row << 6))) << i;
    }
    const QImage later = first.Ants(firstOutline);
    EXPECT_NE(later, ants);
    EXPECT_EQ(second.Ants(secondOutline), later);
}

TEST(QzDashClockTest, OneTimerThatRunsWhileOutlinesMarch) {
    image_doc_test::ImageDocWorld world;
    ASSERT_TRUE(world.Started());
    const auto timers = [] { return QCoreApplication::instance()->findChildren<QTimer*>().size(); };
    const auto before = timers();
    QzDashClock::Start();
    QzDashClock::Start();
    EXPECT_EQ(timers(), before + 1);
    // Nothing marches yet: the program may sleep.
    EXPECT_FALSE(QzDashClock::IsRunning());

    // An outline drawn in dashes starts it, and running it moves the
    // pattern by itself.
    RingWindow window;
    window.Open();
    QzXSelectionOutline outline;
    window.Ants(outline);
    EXPECT_TRUE(QzDashClock::IsRunning());
    const std::vector<uint16_t> start = DashRows();
    EXPECT_TRUE(QTest::qWaitFor([&] { return DashRows() != start; }, test_wait::kAsLongAsItTakes));

    // Ticks with outlines drawn in between keep it going; once nothing is
    // drawn it stops after a few.
    for (int i = 0; i < 2 * QzDashClock::kIdleTicks; ++i) {
        window.Ants(outline);
        QzDashClock::Tick();
        EXPECT_TRUE(QzDashClock::IsRunning()) << i;
    }
    for (int i = 1; i < QzDashClock::kIdleTicks; ++i) QzDashClock::Tick();
    EXPECT_TRUE(QzDashClock::IsRunning());
    QzDashClock::Tick();
    EXPECT_FALSE(QzDashClock::IsRunning());
    // An outline drawn inverted (being dragged) does not march.
    ASSERT_EQ(outline.Draw(window.view.get(), window.picture, 0, 0, 1), 0);
    EXPECT_FALSE(QzDashClock::IsRunning());
    window.Ants(outline);
    EXPECT_TRUE(QzDashClock::IsRunning());

    QzDashClock::Stop();
    EXPECT_FALSE(QzDashClock::Exists());
    EXPECT_EQ(timers(), before);
}
