// The dashes of the selection outline move with one application clock:
// drawing outlines in any number of the program's picture windows leaves
// the pattern where it is, a tick moves it a pixel in all of them, and the
// clock is one timer at 100 ms however often it is started.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <vector>

#include "editing/feedback/QzFeedbackDraw.h"
#include "editing/outline/QzDashClock.h"
#include "editing/outline/QzXSelectionOutline.h"
#include "resources/QzCommandIds.h"
#include "tests/app/image/PictureWindowTestSupport.h"
#include "tests/support/TestWait.h"

namespace dash_test {

std::vector<uint16_t> DashRows() {
    uint16_t rows[8];
    MakeDashPattern(rows, 0);
    return std::vector<uint16_t>(rows, rows + 8);
}

// A picture with a ring selected (drawn in cells) in the program's window.
void OpenRing(picture_window_test::PictureWindow& window) {
    window.Open(picture_window_test::FilledPicture(60, 50, 90, 140, 200), 100, 80);
    std::vector<uint8_t> mask(60 * 50, 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const int d2 = (x - 30) * (x - 30) + (y - 25) * (y - 25);
            if (d2 <= 400 && d2 >= 64) mask[size_t(y) * 60 + x] = 255;
        }
    window.SelectMask(mask);
}

// The outline drawn on view; what the window shows of the picture then.
QImage Ants(QzXView* view, QzXImage* picture, QzXSelectionOutline& outline) {
    EXPECT_EQ(outline.Draw(view, picture, 0, 0, 0), 0);
    return view->GetSurface().GetImage().copy(0, 0, picture->GetWidth(), picture->GetHeight());
}

}  // namespace dash_test

using dash_test::Ants;
using dash_test::DashRows;

TEST(QzDashClockTest, WindowsDrawTheDashesWhereTheClockLeftThem) {
    picture_window_test::PictureWindow window;
    ASSERT_TRUE(window.Started());
    dash_test::OpenRing(window);
    // A second window on the same picture, as Window > New Window makes it.
    ASSERT_TRUE(window.Command(kIdWindowNew));
    const std::vector<QzView*> views = window.Document()->GetViews();
    ASSERT_EQ(views.size(), 2u);
    auto* first = dynamic_cast<QzXView*>(views[0]);
    auto* second = dynamic_cast<QzXView*>(views[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both show the picture whole at 1:1.
    second->SetZoom(1, 1);
    second->DocumentSizeChanged();
    for (QzXView* view : {first, second}) view->UpdateWindow();
    QzXImage* picture = window.Document()->GetTopImage();
    QzXSelectionOutline firstOutline, secondOutline;

    // Several draws in two windows: the pattern stays, both show the same.
    const std::vector<uint16_t> start = DashRows();
    const QImage ants = Ants(first, picture, firstOutline);
    EXPECT_EQ(Ants(second, picture, secondOutline), ants);
    EXPECT_EQ(Ants(first, picture, firstOutline), ants);
    EXPECT_EQ(DashRows(), start);

    // Two ticks: every row turned right by two pixels, in both windows.
    QzDashClock::Tick();
    QzDashClock::Tick();
    const std::vector<uint16_t> moved = DashRows();
    for (int i = 0; i < 8; ++i) {
        const uint8_t row = uint8_t(start[i]);
        EXPECT_EQ(moved[i], uint8_t((row >> 2) | (row << 6))) << i;
    }
    const QImage later = Ants(first, picture, firstOutline);
    EXPECT_NE(later, ants);
    EXPECT_EQ(Ants(second, picture, secondOutline), later);
}

TEST(QzDashClockTest, OneTimerThatRunsWhileOutlinesMarch) {
    const auto timers = [] { return QCoreApplication::instance()->findChildren<QTimer*>().size(); };
    // The program starts the clock; starting it again adds no timer.
    QzDashClock::Stop();
    picture_window_test::PictureWindow window;
    ASSERT_TRUE(window.Started());
    ASSERT_TRUE(QzDashClock::Exists());
    const auto started = timers();
    QzDashClock::Start();
    QzDashClock::Start();
    EXPECT_EQ(timers(), started);
    // Nothing marches yet: the program may sleep.
    EXPECT_FALSE(QzDashClock::IsRunning());

    // An outline drawn in dashes starts it, and running it moves the
    // pattern by itself.
    dash_test::OpenRing(window);
    QzXView* view = window.View();
    QzXImage* picture = window.Document()->GetTopImage();
    QzXSelectionOutline outline;
    Ants(view, picture, outline);
    EXPECT_TRUE(QzDashClock::IsRunning());
    const std::vector<uint16_t> start = DashRows();
    EXPECT_TRUE(QTest::qWaitFor([&] { return DashRows() != start; }, test_wait::kAsLongAsItTakes));

    // Ticks with outlines drawn in between keep it going; once nothing is
    // drawn it stops after a few.
    for (int i = 0; i < 2 * QzDashClock::kIdleTicks; ++i) {
        Ants(view, picture, outline);
        QzDashClock::Tick();
        EXPECT_TRUE(QzDashClock::IsRunning()) << i;
    }
    for (int i = 1; i < QzDashClock::kIdleTicks; ++i) QzDashClock::Tick();
    EXPECT_TRUE(QzDashClock::IsRunning());
    QzDashClock::Tick();
    EXPECT_FALSE(QzDashClock::IsRunning());
    // An outline drawn inverted (being dragged) does not march.
    ASSERT_EQ(outline.Draw(view, picture, 0, 0, 1), 0);
    EXPECT_FALSE(QzDashClock::IsRunning());
    Ants(view, picture, outline);
    EXPECT_TRUE(QzDashClock::IsRunning());

    QzDashClock::Stop();
    EXPECT_FALSE(QzDashClock::Exists());
    EXPECT_LT(timers(), started);
}
