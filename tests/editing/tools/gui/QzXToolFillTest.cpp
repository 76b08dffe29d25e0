// The plain fill base on a real view: a click fills the similar colours
// around it with the application's foreground colour in one undo step, and
// the picture's selection state is as it was.
#include <gtest/gtest.h>

#include "editing/tools/fill/QzXToolFill.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace fill_tool_test {

TEST(QzXToolFillTest, AClickFillsTheSimilarColoursAroundItWithTheForeground) {
    picture_window_test::PictureWindow world;
    ASSERT_TRUE(world.Started());
    const uint8_t foreground[3] = {20, 220, 60};
    world.App().SetForegroundColor(foreground);
    // Left half red, right half blue: 200 apart, far past the tolerances.
    QzXTmmImage* picture = picture_window_test::FilledPicture(80, 60, 0, 0, 200);
    const uint8_t red[3] = {200, 0, 0};
    picture->FillColor(red, QzRect(0, 0, 40, 60), kQzChanThree, 0);
    world.Open(picture, 100, 80);
    QzXToolFill tool(41000);
    EXPECT_EQ(tool.GetKind(), 0x80000u);
    EXPECT_EQ(tool.GetCursorCode(), 11);
    tool.Activate(world.View());
    QzXImageDocument* document = world.Document();
    const int undo = document->GetUndoCount();
    ASSERT_EQ(tool.OnButtonDown(world.View(), QPoint(10, 10), 0), 1);
    EXPECT_EQ(document->GetUndoCount(), undo + 1);
    QzXImage* after = document->GetTopImage();
    EXPECT_FALSE(after->HasMask());
    const int feather = tool.GetParameterRecord().feather;
    // Past the feather from the region's edge and the picture's (the blur
    // does not reach beyond the picture) the foreground, within the blur's
    // rounding; the blue half is untouched.
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 80; ++x) {
            const std::vector<int> got = picture_window_test::RgbAt(after, x, y);
            const bool inner =
                x > feather && x < 40 - feather - 1 && y > feather && y < 60 - feather - 1;
            if (inner) {
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], foreground[k], 2) << x << "," << y;
            }
            if (x >= 40 + feather + 1) {
                EXPECT_EQ(got, (std::vector<int>{0, 0, 200})) << x << "," << y;
            }
        }
    document->Undo();
    EXPECT_EQ(picture_window_test::RgbAt(document->GetTopImage(), 10, 10),
              (std::vector<int>{200, 0, 0}));
}

}  // namespace fill_tool_test
