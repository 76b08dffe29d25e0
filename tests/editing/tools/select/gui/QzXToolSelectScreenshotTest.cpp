// Screenshots of the selection tools in the program's picture window on a
// real display, for a person to look at: a rectangle being dragged, the
// marching outline at 1/1 and 4/1 two ticks apart, a free-hand band and a
// selection being dragged with Control. Runs only with VP_SCREENSHOT_DIR set
// (and a display, e.g. under Xvfb); the shots are PNG files of the whole
// screen in that folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editing/outline/QzDashClock.h"
#include "framework/documents/QzXDisplayList.h"
#include "tests/app/image/PictureWindowTestSupport.h"

using picture_window_test::PictureWindow;

namespace {

// The program's idle pass a moment later: the selection's outline in place.
void DrawAnts(PictureWindow& world) {
    world.App().tick = *world.App().tick + 100;
    world.Idle();
}

}  // namespace

TEST(QzXToolSelectScreenshotTest, SelectionsOnTheScreen) {
    const char* folder = std::getenv("VP_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "VP_SCREENSHOT_DIR not set";
    picture_window_test::ScreenShots shots(folder);
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    world.MainFrame()->move(0, 0);
    world.App().tick = 1000;
    for (int zoom : {1, 4}) {
        world.Open(picture_window_test::LandscapePicture(480, 320), 480, 320, zoom, 1);
        world.Select(0x20000);
        const std::string z = "_" + std::to_string(zoom) + "to1";
        world.Press({60, 50});
        world.Move({150, 120});
        world.Move({260, 200});
        shots.Take("1_rectangle_dragged" + z);
        world.Release({260, 200});
        DrawAnts(world);
        shots.Take("2_ants" + z);
        QzDashClock::Tick();
        QzDashClock::Tick();
        DrawAnts(world);
        shots.Take("3_ants_two_ticks_later" + z);
        // Control held: the selection is copied where it is dropped.
        world.Press({120, 100}, Qt::ControlModifier);
        world.Move({180, 140});
        world.Move({230, 170});
        shots.Take("4_selection_dragged" + z);
        world.Release({230, 170}, Qt::ControlModifier);
        world.Repainted();
        shots.Take("5_selection_dropped" + z);
    }
    world.Open(picture_window_test::LandscapePicture(480, 320), 480, 320);
    world.Select(0x20003);
    world.Press({100, 60});
    for (int i = 1; i <= 60; ++i) {
        const double a = i * 6.283 / 60;
        world.Move({int(240 + 140 * std::cos(a + 3.6)), int(170 + 100 * std::sin(a + 3.6))});
    }
    shots.Take("6_lasso_band");
    world.Release({100, 60});
    DrawAnts(world);
    shots.Take("7_lasso_ants");
}
