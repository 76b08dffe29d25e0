// Screenshots of the selection tools on a real display, for a person to look
// at: a rectangle being dragged, the marching outline at 1/1 and 4/1 two
// ticks apart, a free-hand band and a selection being dragged with Control.
// Runs only with VP_SCREENSHOT_DIR set (and a display, e.g. under Xvfb);
// the shots are PNG files of the whole screen in that folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editing/outline/QzDashClock.h"
#include "framework/documents/QzXDisplayList.h"
#include "tests/editing/tools/select/ToolTestSupport.h"

using tool_test::ToolWorld;

namespace {

// A sky, a sun and a hill, so the shapes have something to sit on.
QzXTmmImage* LandscapePicture(int w, int h) {
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(w, h, 0, 0, 0);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            const bool hill = y > h * 0.65 + 20 * std::sin(x / 40.0);
            const bool sun = std::hypot(x - w * 0.7, y - h * 0.3) < h * 0.12;
            p[0] = hill ? 40 : sun ? 250 : uint8_t(90 + y * 80 / h);
            p[1] = hill ? uint8_t(120 + (x * 7 % 30)) : sun ? 210 : uint8_t(150 + y * 60 / h);
            p[2] = hill ? 50 : sun ? 40 : 235;
        }
    picture->PutPixels(rgb.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0);
    return picture;
}

class ScreenShots
{
public:
    explicit ScreenShots(const char* folder) : folder_(folder) {}
    void Take(const std::string& name) {
        QTest::qWait(50);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(QString::fromStdString(folder_ + "/" + name + ".png")));
    }

private:
    std::string folder_;
};

// What the view's idle redraw does: the selection's outline in place.
void DrawAnts(ToolWorld& world) { world.Document()->GetTopImageItem()->DrawFeedback(world.View()); }

}  // namespace

TEST(QzXToolSelectScreenshotTest, SelectionsOnTheScreen) {
    const char* folder = std::getenv("VP_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "VP_SCREENSHOT_DIR not set";
    ScreenShots shots(folder);
    for (int zoom : {1, 4}) {
        ToolWorld world;
        world.Open(LandscapePicture(480, 320), 0x20000, 480, 320, zoom, 1);
        world.View()->move(0, 0);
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
    ToolWorld world;
    world.Open(LandscapePicture(480, 320), 0x20003, 480, 320);
    world.View()->move(0, 0);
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
