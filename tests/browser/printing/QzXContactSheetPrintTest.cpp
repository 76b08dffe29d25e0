// Where the framework's one-picture and captioned-grid layouts put things,
// against lengths worked out by hand on 8.5 x 11 inch paper at 100 dots per
// inch (850 x 1100 dots).
#include <gtest/gtest.h>

#include "browser/printing/QzXContactSheetPrint.h"
#include "tests/app/printing/PrintTestSupport.h"

namespace {

TEST(ContactSheetLayouts, OnePictureKeepsItsSizeOrShrinksToThePaper) {
    // A line is round(100 x 9.6 / 72) = round(13.33) = 13 dots, a gap 6.
    const struct {
        const char* name;
        QzXContactSheetPrintOptions options;
        int width, height, resolution;
        int left, top, right, bottom;
    } cases[] = {
        // 400 x 300 at 72 dpi: 5.556 x 4.167 in = 556 x 417 dots, centred:
        // left (850 - 555.6) / 2 = 147, top (1100 - 416.7) / 2 = 342.
        {"own size", {}, 400, 300, 72, 147, 342, 703, 759},
        // 3 inches wide: 300 dots, 225 high; centred at 275 and 438.
        {"width only", {.pictureWidth = 3}, 400, 300, 72, 275, 438, 575, 663},
        // 2 inches high: 200 dots, 266.7 wide: left (850 - 266.7) / 2 = 292.
        {"height only", {.pictureHeight = 2}, 400, 300, 72, 292, 450, 559, 650},
        // 3000 x 2000 at 72 dpi is 41.7 in wide: shrunk to 850 x 566.7;
        // top (1100 - 566.7) / 2 = 267.
        {"wider than the paper", {}, 3000, 2000, 72, 0, 267, 850, 834},
        // 1000 x 3000 at 100 dpi with title, page number and date: 3 x 19
        // dots reserved, 1043 left for a 347.7 x 1043 picture, from 19.
        {"every line",
         {.title = true, .pageNumbers = true, .date = true},
         1000,
         3000,
         100,
         251,
         19,
         599,
         1062},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QzXOnePicturePlacement place =
            QzXPlaceOnePicture(850, 1100, 100, 100, c.options, c.width, c.height, c.resolution);
        EXPECT_EQ(place.lineHeight, 13);
        EXPECT_TRUE(print_test::SameRect(place.picture, c.left, c.top, c.right, c.bottom))
            << place.picture.left << "," << place.picture.top << "," << place.picture.right << ","
            << place.picture.bottom;
    }
    // The date starts half a line under the picture at its centre; the page
    // number ends half a line above the paper's edge.
    const QzXOnePicturePlacement place = QzXPlaceOnePicture(
        850, 1100, 100, 100, {.title = true, .pageNumbers = true, .date = true}, 1000, 3000, 100);
    EXPECT_TRUE(print_test::SameRect(place.title, 0, 0, 850, 13));
    EXPECT_TRUE(print_test::SameRect(place.date, 425, 1068, 599, 1081));
    EXPECT_TRUE(print_test::SameRect(place.pageNumber, 0, 1081, 850, 1094));
}

TEST(ContactSheetLayouts, CaptionedGridSquares) {
    // Caption line round(100 / 72 x 8 x 1.2) = 13, bands 19.5 -> 20, gap 25.
    const struct {
        const char* name;
        QzXContactSheetPrintOptions options;
        int columns, rows, side, left, top;
    } cases[] = {
        // 8.5 x 0.4 = 3 columns, 11 x 0.4 = 4 rows; across (850 - 50) / 3
        // = 266, down (1100 - 4 x 26) / 4 = 249. Grid 797 x 1100: left 26.
        {"plain", {}, 3, 4, 249, 26, 0},
        // Bands take 40 more: down (1100 - 104 - 40) / 4 = 239; grid
        // 767 x 1060, left 41, top 20 + 0.
        {"title and page number", {.title = true, .pageNumbers = true}, 3, 4, 239, 41, 20},
        // 8.5 x 0.6 = 5 columns, 11 x 0.6 = 6 rows; across (850 - 100) / 5
        // = 150, down (1100 - 156) / 6 = 157. Grid 850 x 1056: top 22.
        {"dense", {.dense = true}, 5, 6, 150, 0, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QzXCaptionedGrid grid = QzXCaptionedGridFor(850, 1100, 100, 100, c.options);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.side, c.side);
        EXPECT_EQ(grid.lineHeight, 13);
        EXPECT_EQ(grid.gap, 25);
        EXPECT_EQ(grid.left, c.left);
        EXPECT_EQ(grid.top, c.top);
        // The second cell of the second row: one gap and square right, one
        // square and two lines down.
        EXPECT_TRUE(print_test::SameRect(grid.Square(c.columns + 1), c.left + c.side + 25,
                                         c.top + c.side + 26, c.left + 2 * c.side + 25,
                                         c.top + 2 * c.side + 26));
    }
    // A 2 x 3 inch card: 0.8 columns and 1.2 rows still make one square.
    const QzXCaptionedGrid small = QzXCaptionedGridFor(200, 300, 100, 100, {});
    EXPECT_EQ(small.columns, 1);
    EXPECT_EQ(small.rows, 1);
    EXPECT_EQ(small.side, 200);
}

TEST(ContactSheetLayouts, AThumbnailServesOnlyAPictureOfItsShape) {
    // (tw / th) / (w / h) must lie from 0.93 to 1.07: 106 / 100 = 1.06 and
    // 94 / 100 = 0.94 do, 108 / 100 and 92 / 100 do not; a 4:3 thumbnail of
    // a 3:4 picture is 16 / 9 = 1.78 off.
    const struct {
        int tw, th, w, h;
        bool serves;
    } shapes[] = {
        {160, 120, 1600, 1200, true}, {160, 120, 1200, 1600, false}, {106, 100, 100, 100, true},
        {108, 100, 100, 100, false},  {94, 100, 100, 100, true},     {92, 100, 100, 100, false},
        {107, 100, 100, 100, true},   {93, 100, 100, 100, true},     {0, 120, 1600, 1200, false},
        {160, 120, 0, 1200, false},
    };
    for (const auto& s : shapes)
        EXPECT_EQ(QzXSheetThumbnailServes(s.tw, s.th, s.w, s.h), s.serves)
            << s.tw << "x" << s.th << " for " << s.w << "x" << s.h;
}

TEST(ContactSheetLayouts, FitKeepsTheShapeCentred) {
    const QzRect square(100, 100, 300, 300);
    EXPECT_TRUE(print_test::SameRect(QzXFitInto(square, 400, 300), 100, 125, 300, 275));
    EXPECT_TRUE(print_test::SameRect(QzXFitInto(square, 300, 400), 125, 100, 275, 300));
    EXPECT_TRUE(print_test::SameRect(QzXFitInto(square, 10, 10), 100, 100, 300, 300));
}

}  // namespace
