// The rectangle and ellipse tools in the program's picture window, driven
// through the window: the masks they make against shapes worked out here, a
// click that deselects and is undone, moving the selection (cut or copied),
// a drag far off the picture, points far outside the window at a small
// zoom, the rubber band on the window, the cursors and the tool commands.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/base/QzList.h"
#include "editing/tools/select/QzXToolSelectBoxes.h"
#include "framework/drawing/QzCursor.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/app/image/PictureWindowTestSupport.h"

using picture_window_test::AllPixels;
using picture_window_test::NoisePicture;
using picture_window_test::PictureWindow;

namespace {

// 255 inside the rectangle l..r by t..b (both ends included), 0 elsewhere.
std::vector<uint8_t> BoxMask(int w, int h, int l, int t, int r, int b) {
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    for (int y = std::max(0, t); y <= std::min(h - 1, b); ++y)
        for (int x = std::max(0, l); x <= std::min(w - 1, r); ++x) mask[size_t(y) * w + x] = 255;
    return mask;
}

int CountDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + int(a.size() != b.size());
}

}  // namespace

TEST(QzXToolSelectBoxesTest, ADraggedRectangleSelectsItsCornersWhicheverWayAndWhateverKeys) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    struct Case {
        const char* what;
        int zoom;  // n/1 for n > 0, 1/-n otherwise
        QPoint from, to;
        Qt::KeyboardModifiers keys;
        int l, t, r, b;  // picture pixels, included
    };
    const Case cases[] = {
        {"down right", 1, {10, 8}, {40, 30}, {}, 10, 8, 40, 30},
        {"up left", 1, {40, 30}, {10, 8}, {}, 10, 8, 40, 30},
        {"shift changes nothing", 1, {10, 8}, {40, 30}, Qt::ShiftModifier, 10, 8, 40, 30},
        {"control outside the selection",
         1,
         {12, 40},
         {50, 20},
         Qt::ControlModifier,
         12,
         20,
         50,
         40},
        {"zoomed in 2/1", 2, {21, 17}, {81, 61}, {}, 10, 8, 40, 30},
        {"zoomed out 1/2", -2, {5, 4}, {20, 15}, {}, 10, 8, 40, 30},
        {"off the picture", 1, {100, 70}, {190, 140}, {}, 100, 70, 119, 89},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = c.zoom > 0 ? c.zoom : 1, d = c.zoom > 0 ? 1 : -c.zoom;
        world.Open(NoisePicture(120, 90), 200, 150, n, d);
        world.Select(0x20000);
        world.Drag(c.from, c.to, c.keys);
        QzXImage* top = world.Document()->GetTopImage();
        EXPECT_EQ(top->HasMask(), 1);
        EXPECT_EQ(CountDifferences(world.Mask(), BoxMask(120, 90, c.l, c.t, c.r, c.b)), 0);
        EXPECT_EQ(world.Document()->GetUndoCount(), 1);
    }
}

TEST(QzXToolSelectBoxesTest, AnEllipseFillsItsBoxRoundAndIsOneRowWhenFlat) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    world.Open(NoisePicture(120, 90));
    world.Select(0x20001);
    world.Drag({10, 8}, {70, 48});  // 61 x 41 pixels around (40, 28)
    const std::vector<uint8_t> mask = world.Mask();
    const double cx = 40, cy = 28, ax = 30.5, ay = 20.5;
    int wrong = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const double e = std::pow((x - cx) / ax, 2) + std::pow((y - cy) / ay, 2);
            const uint8_t m = mask[size_t(y) * 120 + x];
            // Clearly inside: fully selected; clearly outside: not at all.
            wrong += e < 0.85 && m != 255;
            wrong += e > 1.2 && m != 0;
            // The centre row and column reach the box's edges exactly.
            if (y == 28) wrong += m != (x >= 10 && x <= 70 ? 255 : 0);
            if (x == 40) wrong += m != (y >= 8 && y <= 48 ? 255 : 0);
        }
    EXPECT_EQ(wrong, 0);

    // One pixel high: the row between the ends and nothing else (feather 0).
    world.Drag({15, 60}, {90, 60});
    EXPECT_EQ(CountDifferences(world.Mask(), BoxMask(120, 90, 15, 60, 90, 60)), 0);
}

TEST(QzXToolSelectBoxesTest, ALargeEllipseKeepsEveryPointOfItsOutline) {
    // 8192 points used to be the limit: the rest of such an ellipse was
    // closed by a chord straight across.
    QzList points(100, 50);
    const QzRect box(-10000, -12000, 20000, 16000);
    QzXToolSelectEllipse::BuildEllipsePolygon(box, &points);
    const int count = points.GetCount();
    EXPECT_GT(count, 8192);
    auto at = [&](int i) { return *static_cast<QzPoint*>(points.GetAt(i)); };
    // Four mirrored quarters: point i of the first half mirrors to the
    // second half's point from the end, and the first quarter mirrors down.
    ASSERT_EQ(count % 4, 0);
    const int quarter = count / 4;
    int wrong = 0;
    for (int i = 0; i < quarter; ++i) {
        const QzPoint p = at(i), down = at(2 * quarter - 1 - i), right = at(count - 1 - i);
        wrong += down.x != p.x || down.y != box.bottom + box.top - p.y;
        wrong += right.x != box.left + box.right - p.x || right.y != p.y;
        // Every point lies on the ellipse to within a pixel.
        const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
        const double ax = (box.right - box.left + 1) / 2.0, ay = (box.bottom - box.top + 1) / 2.0;
        const double e = std::pow((p.x - cx) / ax, 2) + std::pow((p.y - cy) / ay, 2);
        wrong += std::abs(std::sqrt(e) - 1.0) * std::min(ax, ay) > 1.5;
    }
    EXPECT_EQ(wrong, 0);
    // It starts at the top and its widest row reaches the left edge.
    EXPECT_EQ(at(0).y, box.top);
    EXPECT_EQ(at(quarter - 1).x, box.left);
    for (int i = 0; i < count; ++i) delete static_cast<QzPoint*>(points.GetAt(i));
}

TEST(QzXToolSelectBoxesTest, AClickDeselectsAndUndoBringsTheSelectionBack) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    for (uint32_t kind : {0x20000u, 0x20001u}) {
        SCOPED_TRACE(kind);
        world.Open(NoisePicture(120, 90));
        world.Select(kind);
        world.Drag({10, 10}, {60, 50});
        const std::vector<uint8_t> selected = world.Mask();
        // A press and release two pixels apart is still a click.
        world.Drag({100, 80}, {102, 78});
        EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), 0);
        EXPECT_EQ(CountDifferences(world.Mask(), std::vector<uint8_t>(120 * 90, 255)), 0);
        EXPECT_EQ(world.Document()->GetUndoCount(), 2);
        world.Document()->Undo();
        EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), 1);
        EXPECT_EQ(CountDifferences(world.Mask(), selected), 0);
        // Three pixels is a drag: a new shape.
        world.Drag({100, 80}, {103, 83});
        EXPECT_EQ(world.Document()->GetUndoCount(), 2);
        EXPECT_EQ(world.Mask()[size_t(81) * 120 + 101], 255);
        EXPECT_EQ(world.Mask()[size_t(20) * 120 + 20], 0);
    }
}

TEST(QzXToolSelectBoxesTest, DraggingTheSelectionCutsItOutOrCopiesItWithControl) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    const uint8_t background[3] = {7, 77, 177};
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "control: copy" : "plain: cut");
        world.App().SetBackgroundColor(background);
        world.Open(NoisePicture(120, 90));
        world.Select(0x20000);
        const std::vector<uint8_t> before =
            AllPixels(world.Document()->GetBaseImage(), kQzChanThree, 3);
        world.Drag({10, 10}, {29, 24});  // selects 10..29 by 10..24
        world.Drag({15, 15}, {45, 35}, copy ? Qt::ControlModifier : Qt::KeyboardModifiers());
        ASSERT_TRUE(world.Document()->HasFloatingImage());
        QzXImage* floating = world.Document()->GetTopImage();
        EXPECT_TRUE(
            QzRect::IsEqual(world.Document()->GetImageItemRect(floating), QzRect(40, 30, 60, 45)));
        // The floating picture carries the selected pixels.
        const std::vector<uint8_t> lifted = AllPixels(floating, kQzChanThree, 3);
        int wrongLifted = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                for (int c = 0; c < 3; ++c)
                    wrongLifted += lifted[(size_t(y) * 20 + x) * 3 + c] !=
                                   before[(size_t(y + 10) * 120 + x + 10) * 3 + c];
        EXPECT_EQ(wrongLifted, 0);
        // Under it the base keeps its pixels when copied, else the
        // background colour fills the hole.
        // (The undo step keeps the old picture; the document has a new one.)
        const std::vector<uint8_t> after =
            AllPixels(world.Document()->GetBaseImage(), kQzChanThree, 3);
        int wrongBase = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                for (int c = 0; c < 3; ++c) {
                    const bool hole = !copy && x >= 10 && x < 30 && y >= 10 && y < 25;
                    const size_t i = (size_t(y) * 120 + x) * 3 + c;
                    wrongBase += after[i] != (hole ? background[c] : before[i]);
                }
        EXPECT_EQ(wrongBase, 0);
        // One undo step takes the move back.
        world.Document()->Undo();
        EXPECT_FALSE(world.Document()->HasFloatingImage());
        EXPECT_TRUE(AllPixels(world.Document()->GetBaseImage(), kQzChanThree, 3) == before);
    }
}

TEST(QzXToolSelectBoxesTest, ASelectionDraggedFarOffKeepsAnEightPixelStripOnThePicture) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    struct Case {
        int numerator, denominator;
        int w, h;
        QPoint target;  // client point the drag ends at, far off the window
        int strip;      // picture pixels in 8 screen pixels
    };
    const Case cases[] = {
        {4, 1, 120, 90, {-9000, -9000}, 2},
        {4, 1, 120, 90, {9000, 9000}, 2},
        {1, 4, 480, 360, {-9000, -9000}, 32},
        {1, 4, 480, 360, {9000, 9000}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.numerator << "/" << c.denominator << " to " << c.target.x());
        world.Open(NoisePicture(c.w, c.h), 200, 150, c.numerator, c.denominator);
        world.Select(0x20000);
        world.Drag({8, 8}, {40, 40});
        QzRect selection;
        world.Document()->GetTopImage()->GetSelectionRect(selection);
        world.Drag({20, 20}, c.target);
        ASSERT_TRUE(world.Document()->HasFloatingImage());
        const QzRect at = world.Document()->GetImageItemRect(world.Document()->GetTopImage());
        EXPECT_EQ(at.Width(), selection.Width());
        if (c.target.x() < 0) {
            EXPECT_EQ(at.right, c.strip);
            EXPECT_EQ(at.bottom, c.strip);
        } else {
            EXPECT_EQ(at.left, c.w - c.strip);
            EXPECT_EQ(at.top, c.h - c.strip);
        }
    }
}

TEST(QzXToolSelectBoxesTest, PointsFarOutsideTheWindowAtASmallZoomDoNotWrapRound) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    // At 1/16, 3000 client pixels are 48000 picture pixels, past what 16
    // bits hold: narrowed first, a drag to the left came out on the right.
    struct Case {
        QPoint to;
        int l, t, r, b;
    };
    const Case cases[] = {
        {{-3000, -3000}, 0, 0, 160, 128},
        {{3000, 3000}, 160, 128, 639, 479},
        {{-3000, 3000}, 0, 128, 160, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.x());
        world.Open(NoisePicture(640, 480), 200, 150, 1, 16);
        world.Select(0x20000);
        world.Drag({10, 8}, c.to);
        EXPECT_EQ(CountDifferences(world.Mask(), BoxMask(640, 480, c.l, c.t, c.r, c.b)), 0);
    }
}

TEST(QzXToolSelectBoxesTest, TheRubberBandInvertsItsFrameAndLeavesNoTrace) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    for (uint32_t kind : {0x20000u, 0x20001u}) {
        SCOPED_TRACE(kind);
        world.Open(NoisePicture(120, 90));
        world.Select(kind);
        const QImage clean = world.Surface();
        world.Press({20, 16});
        world.Move({50, 30});
        world.Move({80, 60});
        const QImage banded = world.Surface();
        if (kind == 0x20000) {
            // The frame of (20, 16)..(80, 60) stopping short of the far
            // edges, every pixel inverted once.
            int wrong = 0;
            for (int y = 0; y < clean.height(); ++y)
                for (int x = 0; x < clean.width(); ++x) {
                    const bool inside = x >= 20 && x < 80 && y >= 16 && y < 60;
                    const bool frame = inside && (x == 20 || x == 79 || y == 16 || y == 59);
                    const QRgb want = frame ? (~clean.pixel(x, y) | 0xFF000000) : clean.pixel(x, y);
                    wrong += banded.pixel(x, y) != want;
                }
            EXPECT_EQ(wrong, 0);
        } else {
            EXPECT_NE(banded, clean);
        }
        // The view paints mid-drag: the band is taken off and put back.
        EXPECT_EQ(world.Repainted(), banded);
        // Asked twice, the band goes and comes back.
        world.Tools()->GetActiveTool()->DrawFeedback();
        EXPECT_EQ(world.Surface(), clean);
        world.Tools()->GetActiveTool()->DrawFeedback();
        EXPECT_EQ(world.Surface(), banded);
        // Cancelled (as undo does) the window is as it was.
        world.Tools()->CancelActiveTool(world.View());
        EXPECT_EQ(world.Surface(), clean);
        world.Release({80, 60});
        EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), 0);
    }
}

TEST(QzXToolSelectBoxesTest, TheCursorSaysWhatAPressWouldDo) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    struct Case {
        uint32_t kind;
        int shape;
    };
    for (const Case& c : {Case{0x20000, 73}, Case{0x20001, 73}, Case{0x20003, 8}, Case{0x20002, 73},
                          Case{0x20004, 11}}) {
        SCOPED_TRACE(c.kind);
        world.Open(NoisePicture(120, 90));
        world.SelectRect(QzRect(10, 10, 40, 40));
        world.Select(c.kind);
        auto* view = world.View();
        EXPECT_EQ(view->OnSetCursor(QPoint(80, 60), 0), 1);
        EXPECT_EQ(QzGetCursorCode(), c.shape);
        view->OnSetCursor(QPoint(20, 20), 0);
        EXPECT_EQ(QzGetCursorCode(), 7);
        view->OnSetCursor(QPoint(20, 20), 0x1000);
        EXPECT_EQ(QzGetCursorCode(), 83);
        view->OnSetCursor(QPoint(20, 20), 0x400);
        EXPECT_EQ(QzGetCursorCode(), 7);
    }
}

TEST(QzXToolSelectBoxesTest, TheToolCommandsSelectTheirToolsAndCheckTheActiveOne) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    world.Open(NoisePicture(40, 30));
    world.Select(0x20000);
    struct Case {
        unsigned command;
        uint32_t kind;
    };
    for (const Case& c : {Case{33421, 0x20000}, Case{33422, 0x20001}, Case{33423, 0x20003},
                          Case{33424, 0x20002}, Case{33425, 0x20004}}) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(world.Command(c.command));
        ASSERT_NE(world.Tools()->GetActiveTool(), nullptr);
        EXPECT_EQ(world.Tools()->GetActiveTool()->GetKind(), c.kind);
        const QzCmdUI ui = world.Item(c.command);
        EXPECT_TRUE(ui.IsEnabled());
        EXPECT_EQ(ui.GetCheck(), 1);
    }
}

TEST(QzXToolSelectBoxesTest, TheOutlineOfAMovedSelectionFollowsTheMouseAndLeavesNoTrace) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    for (int zoom : {1, 4}) {
        SCOPED_TRACE(zoom);
        world.Open(NoisePicture(120, 90), 200, 150, zoom, 1);
        world.SelectRect(QzRect(10, 10, 30, 25));
        world.Select(0x20000);
        const QImage clean = world.Surface();
        world.Press(QPoint(15, 15) * zoom);
        world.Move(QPoint(25, 20) * zoom);
        const QImage first = world.Surface();
        EXPECT_NE(first, clean);
        world.Move(QPoint(35, 30) * zoom);
        const QImage moved = world.Surface();
        EXPECT_NE(moved, first);
        // Painting meanwhile takes the outline off and puts it back.
        EXPECT_EQ(world.Repainted(), moved);
        world.Tools()->CancelActiveTool(world.View());
        EXPECT_EQ(world.Surface(), clean);
        world.Release(QPoint(35, 30) * zoom);
        EXPECT_FALSE(world.Document()->HasFloatingImage());
    }
}
