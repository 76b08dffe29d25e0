// The sheet's geometry as numbers.
#include <gtest/gtest.h>

#include "browser/index/QzXContactSheetGrid.h"

// Resizing keeps the first visible picture near the top: row t of c0
// columns becomes row t * c0 / c, clamped so the last row stays at the
// bottom. Cells of the plain large size: a 202-pixel pitch.
TEST(ContactSheetGrid, ResizeKeepsTheFirstVisiblePicture) {
    struct Case {
        int count, width0, height0, scrollTo, width1, height1;
        int columns, rows, visible, top, bottom;
    };
    const Case cases[] = {
        // 5 -> 3 columns at row 10: 10 * 5 / 3 = 16.
        {200, 5 * 202, 3 * 202, 10, 3 * 202, 3 * 202, 3, 67, 3, 16, 19},
        // the same in a taller window: 16 + 8 > 22 rows, so 22 - 8 = 14.
        {65, 5 * 202, 3 * 202, 10, 3 * 202, 8 * 202, 3, 22, 8, 14, 22},
        // 3 -> 5 columns at row 10: 10 * 3 / 5 = 6.
        {200, 3 * 202, 3 * 202, 10, 5 * 202 + 201, 3 * 202, 5, 40, 3, 6, 9},
        // everything fits: top 0.
        {7, 3 * 202, 3 * 202, 0, 3 * 202, 3 * 202, 3, 3, 3, 0, 3},
        // narrower and lower than a cell: one column, one row.
        {4, 50, 50, 2, 60, 60, 1, 4, 1, 2, 3},
        // an empty catalog: no rows at all.
        {0, 5 * 202, 3 * 202, 0, 3 * 202, 3 * 202, 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        QzXContactSheetGrid grid;
        grid.SetCellSize(1);
        grid.RecalcSizes(c.width0, c.height0, c.count);
        grid.ScrollRows(c.scrollTo);
        ASSERT_EQ(grid.Top(), c.scrollTo) << c.count;
        grid.RecalcSizes(c.width1, c.height1, c.count);
        EXPECT_EQ(grid.Columns(), c.columns) << c.count;
        EXPECT_EQ(grid.Rows(), c.rows) << c.count;
        EXPECT_EQ(grid.VisibleRows(), c.visible) << c.count;
        EXPECT_EQ(grid.Top(), c.top) << c.count;
        EXPECT_EQ(grid.Bottom(), c.bottom) << c.count;
    }
}

// Cell sizes: the plain ones, and the program's with two caption lines of a
// font pinned at 9 points on a 96-dpi screen: L = round(9 * 96 / 72) = 12.
TEST(ContactSheetGrid, CellSizes) {
    QzXContactSheetGrid grid;
    grid.SetCellSize(1);
    EXPECT_EQ(grid.CellWidth(), 202);
    EXPECT_EQ(grid.BoxWidth(), 96);
    grid.SetCellSize(2);
    EXPECT_EQ(grid.CellHeight(), 138);
    EXPECT_EQ(grid.BoxHeight(), 48);

    const int line = QzXContactSheetGrid::LineHeight(9, 96);
    EXPECT_EQ(line, 12);
    EXPECT_EQ(QzXContactSheetGrid::LineHeight(10, 96), 13);  // 13.33
    EXPECT_EQ(QzXContactSheetGrid::LineHeight(11, 96), 15);  // 14.67
    grid.SetCaptionedCellSize(1, line);
    EXPECT_EQ(grid.CellWidth(), 200);
    EXPECT_EQ(grid.CellHeight(), 10 + 2 * 12 + 121);
    EXPECT_EQ(grid.BoxWidth(), 160);
    EXPECT_EQ(grid.BoxHeight(), 120);
    grid.SetCaptionedCellSize(2, line);
    EXPECT_EQ(grid.CellWidth(), 126);
    EXPECT_EQ(grid.CellHeight(), 10 + 2 * 12 + 61);
    EXPECT_EQ(grid.BoxWidth(), 80);
}

// Cells of a scrolled sheet, and what a point or rectangle hits.
TEST(ContactSheetGrid, CellsAndHits) {
    QzXContactSheetGrid grid;
    grid.SetCellSize(2);                     // 138 pitch
    grid.RecalcSizes(3 * 138, 2 * 138, 20);  // 3 columns, 7 rows, 2 visible
    grid.ScrollRows(2);
    // Position 7: row 2, column 1, the first visible row.
    EXPECT_EQ(grid.CellRect(7), (QzXContactSheetGridRect{148, 10, 276, 138}));
    // Position 0: two rows above the window.
    EXPECT_EQ(grid.CellRect(0).top, -2 * 138 + 10);
    int first = -1, last = -1;
    EXPECT_TRUE(grid.HitTest({150, 20, 151, 21}, &first, &last));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 7);
    // The margin between cells hits nothing.
    EXPECT_FALSE(grid.HitTest({140, 20, 141, 21}, &first, &last));
    EXPECT_TRUE(grid.HitTest({0, 0, 3 * 138, 2 * 138}, &first, &last));
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 11);
    // Past the last picture of a short last row.
    grid.ScrollRows(10);
    EXPECT_EQ(grid.Top(), 5);
    EXPECT_TRUE(grid.HitTest({0, 0, 3 * 138, 2 * 138}, &first, &last));
    EXPECT_EQ(first, 15);
    EXPECT_EQ(last, 19);
}
