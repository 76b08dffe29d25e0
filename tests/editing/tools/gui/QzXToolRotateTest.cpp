// The free-rotation tool on a real view: the angle from a pivot, the pivot
// each handle turns about, the frame following the mouse, turns refused
// when fewer than two handles would stay on the picture, the total wrapping
// at a full turn, the whole picture's canvas growing on commit, a selection
// staying afloat, and a tool switch fixing the rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "core/views/QzXRotatedImage.h"
#include "editing/tools/transform/QzXToolPan.h"
#include "editing/tools/transform/QzXToolRotate.h"
#include "tests/app/image/PictureWindowTestSupport.h"

namespace rotate_test {

// a = trunc(atan(dy / dx) * 1800 / 3.14159), then by quadrant (y down):
// dx > 0, dy > 0: -a; dx < 0: -(a + 1800); dx > 0, dy < 0: -(a + 3600).
TEST(QzXToolRotateAngleTest, TheAngleFromAPivotFollowsTheQuadrants) {
    struct Case {
        int dx, dy, angle;
    };
    const Case cases[] = {
        {5, 0, 0},        {-5, 0, -1800},   {0, -5, -2700}, {0, 5, -900},      {1, 1, -450},
        {-1, 1, -1350},   {-1, -1, -2250},  {1, -1, -3150}, {3, 1, -184},      {1, 3, -715},
        {-100, 7, -1760}, {100, -7, -3560}, {1000, 1, 0},   {-1000, 1, -1800},
    };
    const QzPoint pivot{40, 30};
    for (const Case& c : cases)
        EXPECT_EQ(QzXToolRotate::AngleTo(pivot,
                                         QzPoint{int16_t(pivot.x + c.dx), int16_t(pivot.y + c.dy)}),
                  c.angle)
            << c.dx << "," << c.dy;
}

class QzXToolRotateTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(world_.Started()); }
    QzXToolRotate* Rotate() {
        return static_cast<QzXToolRotate*>(world_.Select(QzXToolRotate::kKind));
    }
    QPoint Client(QzPoint p) const {
        const QzPoint c = world_.View()->ImageToClientPoint(p, false);
        return QPoint(c.x, c.y);
    }
    // Drags from the picture point from to to and lets go.
    void Drag(QzPoint from, QzPoint to) {
        world_.Press(Client(from));
        world_.Move(Client(to));
        world_.Release(Client(to));
    }
    static double Length(QzPoint a, QzPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
    mutable picture_window_test::PictureWindow world_;
};

TEST_F(QzXToolRotateTest, EachHandleTurnsAboutItsPivotAndTheFrameFollowsTheMouse) {
    // A selection in the middle of a large picture: no turn is refused.
    QzXTmmImage* picture = picture_window_test::FilledPicture(300, 240, 90, 140, 200);
    world_.Open(picture, 320, 260);
    world_.SelectRect(QzRect(100, 80, 200, 160));
    QzXToolRotate* tool = Rotate();
    ASSERT_NE(tool, nullptr);
    // Handles: the corners, the spokes a quarter of the size from the centre.
    const QzPoint want[7] = {{100, 80},  {200, 80},  {200, 160}, {100, 160},
                             {175, 120}, {150, 100}, {150, 120}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tool->GetHandle(i).x, want[i].x) << i;
        EXPECT_EQ(tool->GetHandle(i).y, want[i].y) << i;
    }
    struct Case {
        const char* what;
        int handle;
        int pivot;
    };
    const Case cases[] = {
        {"top-left about bottom-right", 0, 2}, {"top-right about bottom-left", 1, 3},
        {"bottom-right about top-left", 2, 0}, {"bottom-left about top-right", 3, 1},
        {"spoke about the centre", 4, 6},      {"upper spoke about the centre", 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QzPoint from = tool->GetHandle(c.handle);
        const QzPoint pivot = tool->GetHandle(c.pivot);
        world_.Press(Client(from));
        ASSERT_TRUE(tool->IsDragging());
        EXPECT_EQ(tool->GetPivot().x, pivot.x);
        EXPECT_EQ(tool->GetPivot().y, pivot.y);
        // A quarter of a right angle or so away from where it was.
        const int dx = from.x - pivot.x, dy = from.y - pivot.y;
        const QzPoint to{int16_t(pivot.x + dx + dy / 3), int16_t(pivot.y + dy - dx / 3)};
        world_.Move(Client(to));
        const QzPoint moved = tool->GetHandle(c.handle);
        // The dragged handle lies on the ray from the pivot to the mouse, as
        // far from the pivot as before; the pivot stays put.
        EXPECT_NEAR(QzXToolRotate::AngleTo(pivot, moved), QzXToolRotate::AngleTo(pivot, to), 10);
        EXPECT_NEAR(Length(moved, pivot), Length(from, pivot), 1.5);
        EXPECT_NEAR(tool->GetHandle(c.pivot).x, pivot.x, 1);
        EXPECT_NEAR(tool->GetHandle(c.pivot).y, pivot.y, 1);
        world_.Release(Client(to));
        EXPECT_FALSE(tool->IsDragging());
        EXPECT_TRUE(tool->HasPreview());
    }
}

TEST_F(QzXToolRotateTest, ANeedlessClickChangesNothingAndTurnsAddUpAndWrap) {
    QzXTmmImage* picture = picture_window_test::FilledPicture(300, 240, 90, 140, 200);
    world_.Open(picture, 320, 260);
    world_.SelectRect(QzRect(100, 80, 200, 160));
    QzXToolRotate* tool = Rotate();
    QzXImageDocument* document = world_.Document();
    const int undo = document->GetUndoCount();
    const QzPoint corner = tool->GetHandle(0);
    Drag(corner, corner);
    EXPECT_EQ(tool->GetTotalAngle(), 0);
    // Spoke drags about the centre, each the angle between press and
    // release; the sum kept within a turn by one correction.
    // Spoke drags about the centre, each turning by the angle between press
    // and release; the sum is brought back within a turn by one correction.
    // Going round clockwise by 300 and then 90 degrees passes a full turn.
    struct Step {
        int handle;
        int by;  // tenths of a degree, counter-clockwise positive
    };
    const Step steps[] = {{4, -3000}, {5, -900}, {4, -1350}, {5, 1000}, {4, 2500}, {5, 2000}};
    int expected = 0;
    bool wrapped = false;
    const QzPoint centre = tool->GetHandle(6);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.by);
        const QzPoint from = tool->GetHandle(step.handle);
        const double theta = (QzXToolRotate::AngleTo(centre, from) + step.by) * M_PI / 1800.0;
        const QzPoint to{int16_t(std::lround(centre.x + 40 * std::cos(theta))),
                         int16_t(std::lround(centre.y - 40 * std::sin(theta)))};
        const int turn = QzXToolRotate::AngleTo(centre, from) - QzXToolRotate::AngleTo(centre, to);
        Drag(from, to);
        expected += turn;
        if (expected >= 3600) expected -= 3600, wrapped = true;
        if (expected <= -3600) expected += 3600, wrapped = true;
        ASSERT_EQ(tool->GetTotalAngle(), expected);
    }
    EXPECT_TRUE(wrapped);
    // However many drags, one undo step while the tool works.
    EXPECT_EQ(document->GetUndoCount(), undo + 1);
}

TEST_F(QzXToolRotateTest, ATurnLeavingFewerThanTwoHandlesOnThePictureIsRefused) {
    QzXTmmImage* picture = picture_window_test::FilledPicture(100, 100, 90, 140, 200);
    world_.Open(picture, 200, 200);
    world_.SelectRect(QzRect(0, 0, 40, 40));
    QzXToolRotate* tool = Rotate();
    world_.Press(Client(QzPoint{40, 40}));  // about the top-left corner
    world_.Move(Client(QzPoint{46, 34}));
    QzPoint accepted[6];
    for (int i = 0; i < 6; ++i) accepted[i] = tool->GetHandle(i);
    EXPECT_NE(accepted[2].x, 40);
    // Half a turn puts the whole frame above and left of the picture.
    world_.Move(QPoint(-40, -40));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tool->GetHandle(i).x, accepted[i].x) << i;
        EXPECT_EQ(tool->GetHandle(i).y, accepted[i].y) << i;
    }
    world_.Release(QPoint(-40, -40));
    EXPECT_LT(std::abs(tool->GetTotalAngle()), 200);
}

TEST_F(QzXToolRotateTest, FixingAWholePictureTurnGrowsTheCanvasAndReturnsToNoTool) {
    world_.Open(picture_window_test::FilledPicture(120, 80, 200, 30, 30), 300, 240);
    QzXToolRotate* tool = Rotate();
    QzXImageDocument* document = world_.Document();
    const int undo = document->GetUndoCount();
    Drag(tool->GetHandle(4), QzPoint{80, 10});  // the spoke, up and left
    const int total = tool->GetTotalAngle();
    ASSERT_NE(total, 0);
    // The rotated picture's box: |w cos| + |h sin| by |w sin| + |h cos|.
    const double r = total * M_PI / 1800.0;
    const double boxW = std::fabs(120 * std::cos(r)) + std::fabs(80 * std::sin(r));
    const double boxH = std::fabs(120 * std::sin(r)) + std::fabs(80 * std::cos(r));
    // A click inside the frame fixes it and ends the tool.
    world_.Click(Client(tool->GetHandle(6)));
    EXPECT_EQ(world_.Tools()->GetActiveTool(), nullptr);
    EXPECT_FALSE(document->HasFloatingImage());
    QzXImage* base = document->GetBaseImage();
    EXPECT_NEAR(base->GetWidth(), boxW, 2.5);
    EXPECT_NEAR(base->GetHeight(), boxH, 2.5);
    EXPECT_EQ(world_.View()->GetPictureSize(), QSize(base->GetWidth(), base->GetHeight()));
    EXPECT_EQ(world_.View()->GetDocRect().right, base->GetWidth());
    EXPECT_EQ(document->GetUndoCount(), undo + 1);
    EXPECT_TRUE(document->IsModified());
    document->Undo();
    EXPECT_EQ(document->GetBaseImage()->GetWidth(), 120);
    EXPECT_EQ(document->GetBaseImage()->GetHeight(), 80);
}

TEST_F(QzXToolRotateTest, ASelectionStaysAfloatAndASwitchOfToolFixesTheTurn) {
    QzXTmmImage* picture = picture_window_test::FilledPicture(300, 240, 90, 140, 200);
    world_.Open(picture, 320, 260);
    world_.SelectRect(QzRect(100, 80, 200, 160));
    QzXToolRotate* tool = Rotate();
    QzXImageDocument* document = world_.Document();
    const int undo = document->GetUndoCount();
    Drag(tool->GetHandle(4), QzPoint{170, 150});
    ASSERT_NE(tool->GetTotalAngle(), 0);
    ASSERT_TRUE(document->HasFloatingImage());
    QzXImageTool* pan = world_.Tools()->FindToolByKind(QzXToolPan::kKind);
    world_.Tools()->SelectTool(pan);
    EXPECT_EQ(world_.Tools()->GetActiveTool(), pan);
    EXPECT_EQ(tool->IsActive(), 0);
    EXPECT_FALSE(tool->HasPreview());
    EXPECT_TRUE(document->HasFloatingImage());
    EXPECT_EQ(document->GetTopImage()->HasMask(), 1);
    EXPECT_EQ(document->GetUndoCount(), undo + 1);
    // The base keeps its size: only the selection turned.
    EXPECT_EQ(document->GetBaseImage()->GetWidth(), 300);
}

}  // namespace rotate_test
