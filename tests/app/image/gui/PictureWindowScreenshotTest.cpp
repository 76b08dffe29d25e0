// Screenshots of the program's picture window on a real display, for a
// person to look at: a free-hand selection at 200 % with its outline
// marching (two shots a moment apart), and the picture's context menu open.
// Runs only with VP_SCREENSHOT_DIR set (and a display, e.g. under Xvfb);
// the shots are PNG files of the whole screen in that folder.
#include <gtest/gtest.h>

#include <QMenu>
#include <cmath>
#include <cstdlib>

#include "editing/outline/QzDashClock.h"
#include "editing/tools/select/QzXToolSelectPaths.h"
#include "framework/windows/QzXImageView.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace {

using picture_window_test::PictureWindow;

// The program's idle pass a tick of the dash clock later.
void MarchOn(PictureWindow& window) {
    QzDashClock::Tick();
    window.App().tick = *window.App().tick + QzDashClock::kIntervalMs;
    window.Idle();
}

TEST(PictureWindowScreenshot, ALassoAt200PercentAndThePicturesMenu) {
    const char* folder = std::getenv("VP_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "VP_SCREENSHOT_DIR not set";
    picture_window_test::ScreenShots shots(folder);
    PictureWindow window;
    ASSERT_TRUE(window.Started());
    window.MainFrame()->move(0, 0);
    window.App().tick = 1000;
    window.Open(picture_window_test::LandscapePicture(360, 240), 640, 440);
    ASSERT_TRUE(window.Command(QzXImageView::kIdZoomIn));
    ASSERT_TRUE(window.Command(QzXToolSelectLasso::kCommand));
    window.Press({150, 90});
    for (int i = 1; i <= 60; ++i) {
        const double a = i * 6.283 / 60;
        window.Move({int(320 + 170 * std::cos(a + 3.6)), int(220 + 130 * std::sin(a + 3.6))});
    }
    window.Release({150, 90});
    MarchOn(window);
    shots.Take("picture_1_lasso_200_percent");
    MarchOn(window);
    MarchOn(window);
    shots.Take("picture_2_lasso_200_percent_later");

    // The right click's menu, shown without waiting for a choice.
    picture_window_test::ScreenShots* taker = &shots;
    QzSetContextMenuRunner([taker](QMenu& menu, QPoint at) {
        menu.popup(at);
        taker->Take("picture_3_context_menu");
        menu.close();
    });
    window.RightClick({200, 150});
    QzSetContextMenuRunner({});
}

}  // namespace
