// The print dialog's numbers: margins shown in inches or millimetres, cut or
// rounded to the field's step and held in the printer's limits; the size
// limits of one picture; the preview's page indicator; margins after the
// paper is turned.
#include <gtest/gtest.h>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/QzVelmoraPrintSetup.h"
#include "tests/app/printing/PrintTestSupport.h"

namespace print_setup_test {

// 8.5 x 11 inch paper at 100 dpi with the given unprintable margins in dots.
inline QzPrinterMetrics Letter(int left, int right, int top, int bottom, bool landscape = false) {
    const int w = landscape ? 1100 : 850, h = landscape ? 850 : 1100;
    return {100, w - left - right, h - top - bottom, w, h, left, top};
}

}  // namespace print_setup_test

using print_setup_test::Letter;

TEST(QzVelmoraPrintSetup, MarginsShownInTheUnitCutToItsStep) {
    struct Case {
        int unit;
        double typed;  // inches
        const char* shown;
        double inchesAfter;
    };
    // Limits: unprintable 0.1 inch all round, at most 0.4 x 8.5 = 3.4 inches.
    const Case cases[] = {
        {kQzUnitMillimetre, 0.25, "6.3", 0.25},    // 6.35 cut to 6.3
        {kQzUnitMillimetre, 0.257, "6.5", 0.257},  // 6.5278 cut
        {kQzUnitInch, 0.257, "0.25", 0.257},       // cut, the inches kept
        {kQzUnitInch, 0.259, "0.25", 0.259},       // cut, not rounded
        {kQzUnitMillimetre, 1.0, "25.4", 1.0},
        {kQzUnitInch, 0.05, "0.10", 0.1},   // below the minimum: the minimum
        {kQzUnitInch, 3.456, "3.40", 3.4},  // above the maximum: the maximum
        {kQzUnitMillimetre, 5.0, "86.3", 86.3 * 0.03937007874015748},  // 3.4 in = 86.36 cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QzVelmoraPrintSetup setup;
        setup.ReadPrinterMetrics(Letter(10, 10, 10, 10));
        setup.unit = c.unit;
        setup.margin[QzVelmoraPrintSetup::kLeft] = c.typed;
        setup.UpdateMarginFields();
        EXPECT_EQ(setup.NumberText(setup.shownMargin[QzVelmoraPrintSetup::kLeft]), c.shown);
        EXPECT_NEAR(setup.margin[QzVelmoraPrintSetup::kLeft], c.inchesAfter, 1e-9);
    }
    // Typed as 0.257 inch, then the unit switched to millimetres.
    QzVelmoraPrintSetup setup;
    setup.ReadPrinterMetrics(Letter(10, 10, 10, 10));
    setup.margin[QzVelmoraPrintSetup::kTop] = 0.257;
    setup.UpdateMarginFields();
    EXPECT_EQ(setup.NumberText(setup.shownMargin[QzVelmoraPrintSetup::kTop]), "0.25");
    setup.unit = kQzUnitMillimetre;
    setup.UpdateMarginFields();
    EXPECT_EQ(setup.NumberText(setup.shownMargin[QzVelmoraPrintSetup::kTop]), "6.5");

    // The step: integer part of value x steps (+ 0.5 rounding), over steps.
    EXPECT_DOUBLE_EQ(QzVelmoraPrintSetup::RoundToStep(0.125, 100, true), 0.13);
    EXPECT_DOUBLE_EQ(QzVelmoraPrintSetup::RoundToStep(0.125, 100, false), 0.12);
    EXPECT_DOUBLE_EQ(QzVelmoraPrintSetup::RoundToStep(6.35, 10, true), 6.4);
}

TEST(QzVelmoraPrintSetup, OnePictureSizeKeepsItsAspectWithinTheBody) {
    // Half-inch unprintable margins on letter paper: a body of 7.5 x 10.
    QzVelmoraPrintSetup setup;
    setup.ReadPrinterMetrics(Letter(50, 50, 50, 50));
    setup.UpdateSizeLimits(1, 1.5);
    EXPECT_NEAR(setup.maxWidth, 7.5, 1e-9);
    EXPECT_NEAR(setup.maxHeight, 5.0, 1e-9);
    // Minimum: 8.5 - 2 x 3.4 = 1.7 wide; 1.7 / 2.2 < 1.5 so the width stays
    // and the height follows it: 1.7 / 1.5.
    EXPECT_NEAR(setup.minWidth, 1.7, 1e-9);
    EXPECT_NEAR(setup.minHeight, 1.7 / 1.5, 1e-9);
    // Several pictures: the body and the page less the largest margins.
    setup.UpdateSizeLimits(3, 1.5);
    EXPECT_NEAR(setup.maxHeight, 10.0, 1e-9);
    EXPECT_NEAR(setup.minHeight, 11 - 2 * 4.4, 1e-9);
}

TEST(QzCVelmoraPrintDialog, PreviewCountsThePagesThePicturesFill) {
    struct Case {
        int columns, rows, pictures;
        const char* indicator;
        bool back, next;
    };
    const Case cases[] = {
        {2, 2, 5, "1 / 2", false, true},
        {2, 2, 4, "1 / 1", false, false},
        {4, 6, 25, "1 / 2", false, true},
        {1, 1, 3, "1 / 3", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictures);
        print_test::RecordingPaper paper(100, 8.5, 11);
        QzCVelmoraPrintDialog dialog;
        dialog.choices.layout = kQzPrintGrid;
        dialog.choices.columns = c.columns, dialog.choices.rows = c.rows;
        dialog.choices.pictureCount = c.pictures;
        dialog.RebuildPreview(&paper);
        EXPECT_EQ(dialog.setup.PageIndicator(), c.indicator);
        EXPECT_EQ(dialog.setup.CanGoBack(), c.back);
        EXPECT_EQ(dialog.setup.CanGoNext(), c.next);
    }
    // Going to the last page; a rebuild with the same count stays there, one
    // with another count starts again at page 1.
    print_test::RecordingPaper paper(100, 8.5, 11);
    QzCVelmoraPrintDialog dialog;
    dialog.choices.layout = kQzPrintGrid;
    dialog.choices.columns = dialog.choices.rows = 2;
    dialog.choices.pictureCount = 5;
    dialog.RebuildPreview(&paper);
    ++dialog.setup.currentPage;
    EXPECT_EQ(dialog.setup.PageIndicator(), "2 / 2");
    EXPECT_TRUE(dialog.setup.CanGoBack());
    EXPECT_FALSE(dialog.setup.CanGoNext());
    dialog.RebuildPreview(&paper);
    EXPECT_EQ(dialog.setup.PageIndicator(), "2 / 2");
    dialog.choices.columns = 1;
    dialog.RebuildPreview(&paper);
    EXPECT_EQ(dialog.setup.PageIndicator(), "1 / 3");
    // No page can be made: nothing to show.
    dialog.RebuildPreview(nullptr);
    EXPECT_EQ(dialog.setup.PageIndicator(), "0 / 0");
}

TEST(QzVelmoraPrintSetup, TurningThePaperResetsTheMarginsToTheUnprintableOnes) {
    QzVelmoraPrintSetup setup;
    setup.ReadPrinterMetrics(Letter(25, 15, 20, 40));
    for (double& m : setup.margin) m = 1.0;
    setup.pictureWidth = 3, setup.pictureHeight = 2;
    // Landscape: the printer's unprintable strips of the turned sheet.
    setup.ChangeOrientation(Letter(40, 20, 25, 15, true), false, 1, 1.5);
    EXPECT_NEAR(setup.margin[QzVelmoraPrintSetup::kLeft], 0.40, 1e-9);
    EXPECT_NEAR(setup.margin[QzVelmoraPrintSetup::kRight], 0.20, 1e-9);
    EXPECT_NEAR(setup.margin[QzVelmoraPrintSetup::kTop], 0.25, 1e-9);
    EXPECT_NEAR(setup.margin[QzVelmoraPrintSetup::kBottom], 0.15, 1e-9);
    EXPECT_NEAR(setup.pageWidth, 11, 1e-9);
    EXPECT_NEAR(setup.maxMargin[QzVelmoraPrintSetup::kLeft], 4.4, 1e-9);
    // No custom size: the largest picture, 3:2 in 10.4 x 8.1: the full
    // width and 10.4 / 1.5 high.
    EXPECT_NEAR(setup.pictureWidth, 10.4, 1e-9);
    EXPECT_NEAR(setup.pictureHeight, 10.4 / 1.5, 1e-9);
    // A custom size within the new limits stays as it is.
    setup.pictureWidth = 3, setup.pictureHeight = 2;
    setup.ChangeOrientation(Letter(25, 15, 20, 40), true, 1, 1.5);
    EXPECT_NEAR(setup.margin[QzVelmoraPrintSetup::kBottom], 0.40, 1e-9);
    EXPECT_NEAR(setup.pictureWidth, 3, 1e-9);
    EXPECT_NEAR(setup.pictureHeight, 2, 1e-9);
}
