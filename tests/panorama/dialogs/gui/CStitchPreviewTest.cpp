#include "panorama/dialogs/CStitchPreview.h"
#include "tests/panorama/dialogs/PanoDialogTestSupport.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

namespace {

// A preview whose drawing area is w x h (the scroll bar below it).
void SizeArea(CStitchPreview* p, int w, int h) {
    const int bar =
        p->HorizontalScrollBar() != nullptr ? p->HorizontalScrollBar()->sizeHint().height() : 0;
    p->resize(w, h + bar);
}

TEST(CStitchPreview, FitModesScaleIntoTheArea) {
    PanoEnsureApplication();
    PanoTestPicture wide(1000, 200), narrow(200, 300);
    struct Case {
        const PanoTestPicture* picture;
        int fit;
        int width, height;  // of the scaled copy, in a 288 x 180 area
    } cases[] = {
        {&wide, kPanoFitHeight, 900, 180},                                        // 180 / 200
        {&wide, kPanoFitWidth, 288, 57},                                          // 288 / 1000
        {&wide, kPanoFitInside, 288, 57},   {&narrow, kPanoFitInside, 120, 180},  // 180 / 300
        {&narrow, kPanoFitWidth, 288, 432},
    };
    for (const Case& c : cases) {
        CStitchPreview preview;
        preview.ShowHorizontalScrollBar(true);
        SizeArea(&preview, 288, 180);
        preview.SetFitMode(c.fit);
        ASSERT_EQ(preview.SetImage(&c.picture->buffer, false), 1);
        EXPECT_EQ(preview.CopySize(), QSize(c.width, c.height)) << c.fit;
        // The bar scrolls over what does not fit.
        EXPECT_EQ(preview.HorizontalScrollBar()->isEnabled(), c.width > 288) << c.fit;
        EXPECT_EQ(preview.HorizontalScrollBar()->maximum(), std::max(0, c.width - 288));
    }
}

TEST(CStitchPreview, AlignmentsPlaceNarrowAndWidePictures) {
    PanoEnsureApplication();
    PanoTestPicture wide(1000, 200), narrow(100, 200);
    struct Case {
        const PanoTestPicture* picture;
        int alignment;
        bool bar;
        int offset, destination;
    } cases[] = {
        // 90 wide in a 288 area: right, centre and the left edge otherwise.
        {&narrow, kPanoAlignLeft, false, 0, 0},
        {&narrow, kPanoAlignRight, false, 90 - 288, 198},
        {&narrow, kPanoAlignCentre, false, (90 - 288) / 2, 99},
        {&narrow, kPanoAlignEnd, false, 0, 0},
        // 900 wide without a bar: the alignment picks the part shown.
        {&wide, kPanoAlignLeft, false, 0, 0},
        {&wide, kPanoAlignRight, false, 612, 0},
        {&wide, kPanoAlignCentre, false, 306, 0},
        {&wide, kPanoAlignEnd, false, 612, 0},
        // With a bar the scroll position decides: the start for 11, the end otherwise.
        {&wide, kPanoAlignLeft, true, 0, 0},
        {&wide, kPanoAlignRight, true, 612, 0},
        {&wide, kPanoAlignCentre, true, 612, 0},
        {&wide, kPanoAlignEnd, true, 612, 0},
    };
    for (const Case& c : cases) {
        CStitchPreview preview;
        if (c.bar) preview.ShowHorizontalScrollBar(true);
        SizeArea(&preview, 288, 180);
        preview.SetFitMode(kPanoFitHeight);
        preview.SetAlignment(c.alignment);
        ASSERT_EQ(preview.SetImage(&c.picture->buffer, false), 1);
        EXPECT_EQ(preview.HorizontalOffset(), c.offset) << c.alignment << " bar " << c.bar;
        EXPECT_EQ(preview.DestinationX(), c.destination) << c.alignment << " bar " << c.bar;
        // A picture point and its window place convert back and forth.
        EXPECT_EQ(preview.ToPicture(preview.ToWindow(QPoint(50, 100))), QPoint(50, 100));
    }
}

TEST(CStitchPreview, IndicatorsAreDraggedInsideThePictureOnly) {
    PanoEnsureApplication();
    PanoTestPicture picture(400, 200);
    PanoFill(&picture.buffer, [](int x, int y, int c) { return PanoTextureValue(x, y, c); });
    CStitchPreview preview;
    preview.resize(400, 200);  // scale 1
    preview.SetIndicatorMode(kPanoIndicatorsShown);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    ASSERT_EQ(preview.SetImage(&picture.buffer, true), 1);
    QPoint red, blue;
    preview.GetIndicators(&red, &blue);
    // Defaults: a fifth of the width in, at a third and two thirds of the height.
    EXPECT_EQ(red, QPoint(80, 66));
    EXPECT_EQ(blue, QPoint(80, 132));
    preview.repaint();

    // The red one dragged by 30 to the right and 10 down.
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(82, 67));
    QTest::mouseMove(&preview, QPoint(112, 77));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(112, 77));
    preview.GetIndicators(&red, &blue);
    EXPECT_EQ(red, QPoint(110, 76));
    EXPECT_EQ(preview.TopIndicator(), 0);
    // Dragged past the left edge it stays at its last place inside.
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(110, 76));
    QTest::mouseMove(&preview, QPoint(3, 76));
    QTest::mouseMove(&preview, QPoint(-40, 76));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(-40, 76));
    preview.GetIndicators(&red, &blue);
    EXPECT_EQ(red, QPoint(3, 76));

    // Both on one place: the one dragged last is hit first.
    preview.SetIndicators(QPoint(200, 100), QPoint(200, 100));
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseMove(&preview, QPoint(200, 150));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(200, 150));
    preview.GetIndicators(&red, &blue);
    EXPECT_EQ(red, QPoint(200, 150));  // red was on top
    EXPECT_EQ(blue, QPoint(200, 100));
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(&preview, QPoint(250, 150));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(250, 150));
    // Hidden indicators are not dragged.
    preview.SetIndicatorMode(kPanoIndicatorsHidden);
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(250, 150));
    QTest::mouseMove(&preview, QPoint(300, 150));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(300, 150));
    preview.GetIndicators(&red, &blue);
    EXPECT_EQ(red, QPoint(250, 150));
}

}  // namespace
