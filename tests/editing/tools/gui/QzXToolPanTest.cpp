// The pan tool on a real view: a drag scrolls by the mouse's movement and
// stops exactly at the picture's edges, at several zooms; a picture that
// fits its window neither pans nor captures the mouse.
#include <gtest/gtest.h>

#include "editing/tools/transform/QzXToolPan.h"
#include "framework/drawing/QzCursor.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace pan_test {

class QzXToolPanTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(world_.Started()); }
    picture_window_test::PictureWindow world_;
};

TEST_F(QzXToolPanTest, ADragScrollsByTheMouseAndStopsAtTheEdges) {
    struct Case {
        const char* what;
        int numerator, denominator;
    };
    const Case cases[] = {{"1/1", 1, 1}, {"4/1", 4, 1}, {"1/4", 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = 400 * c.denominator / c.numerator, h = 300 * c.denominator / c.numerator;
        world_.Open(picture_window_test::FilledPicture(w, h, 10, 20, 30), 200, 150, c.numerator,
                    c.denominator);
        QzXImageTool* tool = world_.Select(QzXToolPan::kKind);
        ASSERT_NE(tool, nullptr);
        QzXVelmoraView* view = world_.View();
        const QzRect document = view->GetDocRect();
        ASSERT_EQ(document.right, 400);
        const QzRect start = view->GetVisibleRect();
        ASSERT_EQ(start.left, 0);
        ASSERT_LT(start.right, document.right);

        EXPECT_EQ(tool->OnSetCursor(view, QPoint(50, 50), 0), 1);
        EXPECT_EQ(QzGetCursorCode(), QzXToolPan::kCursor);
        world_.Press(QPoint(100, 80));
        EXPECT_TRUE(view->HasCapture());
        world_.Move(QPoint(60, 50));  // the picture follows the mouse: 40 right, 30 down
        QzRect v = view->GetVisibleRect();
        EXPECT_EQ(v.left, 40);
        EXPECT_EQ(v.top, 30);
        EXPECT_EQ(v.Width(), start.Width());
        // Far past the bottom-right corner: exactly at the edges.
        world_.Move(QPoint(-3000, -3000));
        v = view->GetVisibleRect();
        EXPECT_EQ(v.right, document.right);
        EXPECT_EQ(v.bottom, document.bottom);
        EXPECT_EQ(v.Width(), start.Width());
        // And back past the top-left one.
        world_.Move(QPoint(5000, 5000));
        v = view->GetVisibleRect();
        EXPECT_EQ(v.left, 0);
        EXPECT_EQ(v.top, 0);
        world_.Release(QPoint(5000, 5000));
        EXPECT_FALSE(view->HasCapture());
        world_.Move(QPoint(10, 10));  // no drag any more
        EXPECT_EQ(view->GetVisibleRect().left, 0);
    }
}

TEST_F(QzXToolPanTest, APictureThatFitsNeitherPansNorCaptures) {
    world_.Open(picture_window_test::FilledPicture(120, 90, 10, 20, 30), 200, 150);
    QzXImageTool* tool = world_.Select(QzXToolPan::kKind);
    QzXVelmoraView* view = world_.View();
    const QzRect before = view->GetVisibleRect();
    EXPECT_EQ(tool->OnSetCursor(view, QPoint(50, 50), 0), 1);
    EXPECT_EQ(QzGetCursorCode(), 0);
    world_.Press(QPoint(50, 50));
    EXPECT_FALSE(view->HasCapture());
    world_.Move(QPoint(10, 10));
    world_.Release(QPoint(10, 10));
    EXPECT_TRUE(QzRect::IsEqual(view->GetVisibleRect(), before));
}

}  // namespace pan_test
