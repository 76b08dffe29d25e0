// The polygon, free-hand and magic-wand tools in the program's picture
// window, driven through the window: the masks they make against the mask builder given
// the points a person clicked or dragged through, the clicks that only
// deselect, the wand's seeds and its parameter record, and no rubber band
// left on the window.
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <vector>

#include "core/base/QzList.h"
#include "core/image/QzPalette.h"
#include "editing/masks/QzXMaskSelect.h"
#include "editing/tools/QzMToleranceTool.h"
#include "editing/tools/select/QzXToolSelectPaths.h"
#include "tests/app/image/PictureWindowTestSupport.h"

using picture_window_test::AllPixels;
using picture_window_test::FilledPicture;
using picture_window_test::NoisePicture;
using picture_window_test::PictureWindow;

namespace {

// The mask the builder makes of the polygon on a fresh picture of the size.
std::vector<uint8_t> PolygonOracle(int w, int h, std::vector<QzPoint> corners, int16_t feather) {
    QzXTmmImage* picture = FilledPicture(w, h, 0, 0, 0);
    QzList list;
    for (QzPoint& p : corners) list.Add(&p);
    EXPECT_EQ(QzXMaskSelect().MakeFromPolygon(picture, &list, QzXMaskSelect::kNew, 0, feather),
              kQzOk);
    std::vector<uint8_t> mask = AllPixels(picture, kQzChanMask, 1);
    delete picture;
    return mask;
}

// Left of x = split one flat colour, right of it another.
QzXTmmImage* TwoColourPicture(int w, int h, int split) {
    QzXTmmImage* picture = FilledPicture(w, h, 40, 40, 200);
    const uint8_t red[3] = {200, 30, 30};
    picture->FillColor(red, QzRect(0, 0, int16_t(split), int16_t(h)), kQzChanThree, 0);
    return picture;
}

}  // namespace

TEST(QzXToolSelectPathsTest, APolygonIsDraggedClickedAndClosedByADoubleClick) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    world.Open(NoisePicture(120, 90));
    world.Select(0x20002);
    const QImage clean = world.Surface();
    world.Press({10, 10});
    world.Move({40, 10});
    world.Move({60, 10});
    world.Release({60, 10});
    world.Press({60, 50});
    world.Release({60, 50});
    auto* polygon = dynamic_cast<QzXToolSelectPolygon*>(world.Tools()->GetActiveTool());
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(polygon->IsInProgress());
    EXPECT_NE(world.Surface(), clean);  // the edges so far are on the window
    world.DoubleClick({10, 50});
    EXPECT_FALSE(polygon->IsInProgress());
    EXPECT_EQ(polygon->GetVertexCount(), 0);
    // Feathered by a pixel on a colour picture.
    EXPECT_TRUE(world.Mask() ==
                PolygonOracle(120, 90, {{10, 10}, {60, 10}, {60, 50}, {10, 50}}, 1));
    EXPECT_EQ(world.Document()->GetUndoCount(), 1);
    // Nothing of the rubber band is left.
    EXPECT_FALSE(polygon->IsFeedbackOnScreen());
    const QImage now = world.Surface();
    EXPECT_EQ(world.Repainted(), now);
    EXPECT_EQ(now, clean);
}

TEST(QzXToolSelectPathsTest, PolygonsThatEndTooSoonOnlyDeselect) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    struct Case {
        const char* what;
        bool doubleClick;  // else a first press and release that is a click
    };
    for (const Case& c : {Case{"a first click", false}, Case{"one vertex", true}}) {
        SCOPED_TRACE(c.what);
        world.Open(NoisePicture(120, 90));
        world.SelectRect(QzRect(10, 10, 40, 40));
        world.Select(0x20002);
        if (c.doubleClick)
            world.DoubleClick({80, 60});
        else
            world.Drag({80, 60}, {82, 61});
        EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), 0);
        EXPECT_GE(world.Document()->GetUndoCount(), 1);
        world.Document()->Undo();
        EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), c.doubleClick ? 0 : 1);
    }
}

TEST(QzXToolSelectPathsTest, CancellingAPolygonDropsItsVerticesAndAllowsAMove) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    world.Open(NoisePicture(120, 90));
    world.SelectRect(QzRect(10, 10, 40, 40));
    world.Select(0x20002);
    const QImage clean = world.Surface();
    world.Drag({60, 60}, {90, 60});
    auto* polygon = dynamic_cast<QzXToolSelectPolygon*>(world.Tools()->GetActiveTool());
    // While vertices are being collected a press on the selection adds one.
    world.Press({20, 20});
    EXPECT_FALSE(polygon->IsMoving());
    world.Release({20, 20});
    world.Tools()->CancelActiveTool(world.View());
    EXPECT_EQ(polygon->GetVertexCount(), 0);
    EXPECT_EQ(world.Surface(), clean);
    world.Press({20, 20});
    EXPECT_TRUE(polygon->IsMoving());
    world.Move({30, 25});
    world.Release({30, 25});
    ASSERT_TRUE(world.Document()->HasFloatingImage());
    EXPECT_TRUE(QzRect::IsEqual(world.Document()->GetImageItemRect(world.Document()->GetTopImage()),
                                QzRect(20, 15, 50, 45)));
}

TEST(QzXToolSelectPathsTest, AFreeHandPathSelectsWhatItEnclosesAndTwoPointsOnlyClear) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    world.Open(NoisePicture(120, 90));
    world.Select(0x20003);
    const QImage clean = world.Surface();
    world.Press({10, 10});
    for (QPoint p : {QPoint(35, 5), QPoint(60, 10), QPoint(70, 30), QPoint(60, 50), QPoint(10, 50)})
        world.Move(p);
    EXPECT_NE(world.Surface(), clean);
    world.Release({10, 50});
    EXPECT_EQ(world.Surface(), clean);
    EXPECT_TRUE(
        world.Mask() ==
        PolygonOracle(120, 90, {{10, 10}, {35, 5}, {60, 10}, {70, 30}, {60, 50}, {10, 50}}, 1));
    EXPECT_EQ(world.Document()->GetUndoCount(), 1);

    // A press and one move: nothing enclosed, the selection is cleared, and
    // that is an undo step.
    world.Press({80, 20});
    world.Move({100, 60});
    world.Release({100, 60});
    EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), 0);
    EXPECT_EQ(world.Document()->GetUndoCount(), 2);
    world.Document()->Undo();
    EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), 1);
}

TEST(QzXToolSelectPathsTest, OnAnIndexedPictureFreeHandEdgesStayHard) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    QzXTmmImage* picture = new QzXTmmImage;
    // A colour among the entries: the file keeps the picture indexed.
    QzPalette palette(256);
    palette.SetColor(1, 200, 30, 30);
    ASSERT_EQ(picture->Create(kQzPixIndexed, 120, 90, &palette), kQzOk);
    world.Open(picture);
    ASSERT_EQ(world.Document()->GetTopImage()->GetPixelType(), kQzPixIndexed);
    world.Select(0x20003);
    world.Press({10, 10});
    for (QPoint p : {QPoint(60, 12), QPoint(50, 50), QPoint(12, 45)}) world.Move(p);
    world.Release({12, 45});
    EXPECT_TRUE(world.Mask() ==
                PolygonOracle(120, 90, {{10, 10}, {60, 12}, {50, 50}, {12, 45}}, 0));
}

TEST(QzXToolSelectPathsTest, TheWandGrowsFromTheLastSeedInsideThePicture) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    struct Case {
        const char* what;
        std::vector<QPoint> path;  // press, moves, release at the last
        int selectedUpTo;          // columns 0..this-1 selected, the rest not (margin 2)
    };
    const Case cases[] = {
        {"a click on the red", {{20, 20}}, 60},
        {"a drag from red to blue grows from blue over both", {{20, 20}, {100, 20}}, 120},
        {"a drag out of the picture drops the seeds outside", {{20, 20}, {150, 20}, {130, 20}}, 60},
        {"a drag from blue to red", {{100, 40}, {20, 40}}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.Open(TwoColourPicture(120, 90, 60));
        world.Select(0x20004);
        world.Press(c.path.front());
        for (size_t i = 1; i < c.path.size(); ++i) world.Move(c.path[i]);
        world.Release(c.path.back());
        const std::vector<uint8_t> mask = world.Mask();
        EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), 1);
        int wrong = 0;
        for (int y = 2; y < 88; ++y)
            for (int x = 2; x < 118; ++x) {
                if (x >= c.selectedUpTo - 2 && x < c.selectedUpTo + 2) continue;
                // Feathered by a pixel: the blur keeps a full inside
                // within two of 255.
                const uint8_t m = mask[size_t(y) * 120 + x];
                wrong += x < c.selectedUpTo ? m < 253 : m != 0;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(world.Document()->GetUndoCount(), 1);
    }
}

TEST(QzXToolSelectPathsTest, AWandClickOffThePictureOnlyClears) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    world.Open(TwoColourPicture(120, 90, 60));
    world.SelectRect(QzRect(10, 10, 40, 40));
    QzXImageTool* wand = world.Select(0x20004);
    // The window only shows the picture, so its clicks land on it; the tool
    // still copes with a point beside it.
    ASSERT_NE(wand, nullptr);
    wand->OnButtonDown(world.View(), QPoint(160, 120), 0);
    wand->OnButtonUp(world.View(), QPoint(160, 120), 0);
    EXPECT_EQ(world.Document()->GetTopImage()->HasMask(), 0);
    EXPECT_EQ(world.Document()->GetUndoCount(), 1);
}

TEST(QzXToolSelectPathsTest, TheWandsRecordCarriesTheTolerancesTheOptionsSet) {
    PictureWindow world;
    ASSERT_TRUE(world.Started());
    world.Open(TwoColourPicture(120, 90, 60));
    world.Select(0x20004);
    auto* wand = dynamic_cast<QzXToolSelectWand*>(world.Tools()->GetActiveTool());
    ASSERT_NE(wand, nullptr);
    auto* tolerant = dynamic_cast<QzMToleranceTool*>(world.Tools()->FindToolByKind(0x20004));
    ASSERT_EQ(static_cast<QzXToolSelectWand*>(tolerant), wand);
    ASSERT_EQ(wand->GetParameterSize(), 18);
    // Six tolerances of 32, smooth 0, feather 1, reserved 0; little-endian
    // 16-bit values.
    uint8_t record[18];
    EXPECT_EQ(wand->GetParameters(static_cast<void*>(record)), 18);
    const uint8_t fresh[18] = {32, 0, 32, 0, 32, 0, 32, 0, 32, 0, 32, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(record, fresh, 18), 0);
    const int16_t tolerances[6] = {5, 6, 7, 8, 9, 300};
    tolerant->SetParameters(tolerances);
    EXPECT_EQ(wand->GetParameters(static_cast<void*>(record)), 18);
    const uint8_t set[18] = {5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 44, 1, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(record, set, 18), 0);
    int16_t back[6] = {};
    tolerant->GetParameters(back);
    EXPECT_EQ(std::memcmp(back, tolerances, sizeof back), 0);

    // A record given back whole is what the wand uses: tolerance 0 on red
    // and a colour just off it keeps them apart.
    world.Document()->GetBaseImage()->FillColor(std::vector<uint8_t>{208, 30, 30}.data(),
                                                QzRect(30, 0, 60, 90), kQzChanThree, 0);
    const int16_t none[6] = {0, 0, 0, 0, 0, 0};
    tolerant->SetParameters(none);
    world.Press({10, 10});
    world.Release({10, 10});
    const std::vector<uint8_t> mask = world.Mask();
    EXPECT_GE(mask[size_t(40) * 120 + 10], 253);
    EXPECT_EQ(mask[size_t(40) * 120 + 45], 0);
}
