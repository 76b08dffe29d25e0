// The places that Cascade and Tile give the windows of the workspace, for
// few and many windows: tiles cover the area without gaps or overlaps, and
// cascaded windows stay inside it, none smaller than two thirds of it.
#include "platform/ui/QzMdiArrange.h"

#include <gtest/gtest.h>

#include <QRegion>

namespace {

const QRect kArea(0, 0, 800, 600);

}  // namespace

TEST(QzMdiArrange, TilesCoverTheAreaWithoutGapsOrOverlaps) {
    struct Case {
        int count;
        bool sideBySide;
        int lines;  // columns side by side, rows otherwise
    };
    const Case cases[] = {{1, true, 1}, {2, true, 2},  {3, true, 3},  {4, true, 2},  {5, true, 3},
                          {7, true, 3}, {10, true, 4}, {2, false, 2}, {3, false, 3}, {5, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.sideBySide ? " side by side" : " rows"));
        const std::vector<QRect> rects = QzMdiArrange::TileRects(c.count, kArea, c.sideBySide);
        ASSERT_EQ(int(rects.size()), c.count);
        QRegion covered;
        int surface = 0;
        QList<int> starts;
        for (const QRect& r : rects) {
            EXPECT_TRUE(kArea.contains(r));
            EXPECT_FALSE(covered.intersects(r));
            covered += r;
            surface += r.width() * r.height();
            const int start = c.sideBySide ? r.left() : r.top();
            if (!starts.contains(start)) starts << start;
        }
        EXPECT_EQ(surface, kArea.width() * kArea.height());
        EXPECT_EQ(int(starts.size()), c.lines);
    }
    EXPECT_TRUE(QzMdiArrange::TileRects(0, kArea, true).empty());
    EXPECT_TRUE(QzMdiArrange::TileRects(3, QRect(), true).empty());
}

TEST(QzMdiArrange, CascadesStepDownAndStartAgainBeforeWindowsGetSmall) {
    const int step = 30;
    // 600 / 3 / 30 + 1: seven windows to a run, each 6 steps smaller.
    const std::vector<QRect> rects = QzMdiArrange::CascadeRects(12, kArea, step);
    ASSERT_EQ(rects.size(), 12u);
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        const int k = int(i % 7);
        EXPECT_EQ(rects[i], QRect(k * step, k * step, 800 - 6 * step, 600 - 6 * step));
        EXPECT_TRUE(kArea.contains(rects[i]));
        EXPECT_GE(rects[i].width() * 3, kArea.width() * 2);
        EXPECT_GE(rects[i].height() * 3, kArea.height() * 2);
    }
    // Two windows: each as large as one step leaves.
    const std::vector<QRect> two = QzMdiArrange::CascadeRects(2, kArea, step);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], QRect(0, 0, 770, 570));
    EXPECT_EQ(two[1], QRect(30, 30, 770, 570));
    // One window fills the area.
    EXPECT_EQ(QzMdiArrange::CascadeRects(1, kArea, step).front(), kArea);
}
