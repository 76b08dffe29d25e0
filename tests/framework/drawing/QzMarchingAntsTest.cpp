// The selection outline's pattern: diagonal stripes four pixels wide that
// move one pixel to the right with each advance.
#include "framework/drawing/QzMarchingAnts.h"

#include <gtest/gtest.h>

namespace {

// Row y of the pattern after k advances, pixel by pixel: pixel x (bit 7 - x)
// is set when (x - y - k) mod 8 falls in the first half of the period.
uint16_t AntsRowByFormula(int y, int k) {
    uint16_t row = 0;
    for (int x = 0; x < 8; ++x)
        if (((x - y - k) % 8 + 8) % 8 < 4) row |= uint16_t(1 << (7 - x));
    return row;
}

TEST(QzMarchingAnts, RowsFromTheStartValue) {
    uint16_t rows[8] = {};
    QzMarchingAntsRows(0xF0, rows);
    const uint16_t want[8] = {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1};
    for (int y = 0; y < 8; ++y) EXPECT_EQ(rows[y], want[y]) << "row " << y;
}

TEST(QzMarchingAnts, EachAdvanceMovesTheStripesOnePixel) {
    uint16_t rows[8] = {};
    QzMarchingAntsPattern(rows, 0);
    for (int y = 0; y < 8; ++y)
        ASSERT_EQ(rows[y], AntsRowByFormula(y, 0)) << "the start, row " << y;
    // Eight advances bring the pattern round to the start again.
    for (int k = 1; k <= 8; ++k) {
        QzMarchingAntsPattern(rows, 1);
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(rows[y], AntsRowByFormula(y, k)) << "advance " << k << ", row " << y;
    }
    QzMarchingAntsPattern(rows, 0);
    EXPECT_EQ(rows[0], 0xF0) << "without advance the pattern stays";
}

}  // namespace
