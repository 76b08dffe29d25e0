// Clicks and rubber bands on the sheet select pictures of a real folder.
#include <gtest/gtest.h>

#include "browser/index/QzXContactSheetGrid.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

constexpr int kShift = QzXContactSheetGrid::kShift;
constexpr int kControl = QzXContactSheetGrid::kControl;

// A folder of count small JPEGs named p00.jpg, p01.jpg, ...
struct NumberedFolder {
    TestTempDir dir;
    explicit NumberedFolder(int count) {
        const std::string picture = DiskServerTest::RedJpeg(16, 16);
        for (int i = 0; i < count; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "p%02d.jpg", i);
            ImageFileTest::WriteFile(dir.Path(name), picture);
        }
    }
};

std::vector<int> SelectedPositions(const IndexTest::FolderIndex& index) {
    std::vector<int> positions;
    for (int32_t key : index.GetSelection()) positions.push_back(index.FindKeyPosition(key));
    std::sort(positions.begin(), positions.end());
    return positions;
}

}  // namespace

TEST(ContactSheetSelection, ClickSequences) {
    NumberedFolder folder(12);
    struct Press {
        int position;  // -1: empty space
        int modifiers;
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
        std::vector<int> selected;
        int anchor;
    };
    const std::vector<Case> cases = {
        {"plain click", {{3, 0}}, {3}, 3},
        {"plain then another", {{3, 0}, {5, 0}}, {5}, 5},
        {"shift range", {{3, 0}, {6, kShift}}, {3, 4, 5, 6}, 3},
        {"shift range backwards", {{6, 0}, {2, kShift}}, {2, 3, 4, 5, 6}, 6},
        {"control adds and removes", {{1, 0}, {4, kControl}, {1, kControl}}, {4}, 1},
        {"shift after control uses its anchor",
         {{1, 0}, {8, kControl}, {10, kShift}},
         {8, 9, 10},
         8},
        {"shift range replaces others", {{0, 0}, {9, kControl}, {0, 0}, {2, kShift}}, {0, 1, 2}, 0},
        {"click on a selected picture keeps all", {{2, 0}, {5, kShift}, {4, 0}}, {2, 3, 4, 5}, 4},
        {"empty space clears, anchor 0", {{7, 0}, {-1, 0}, {3, kShift}}, {0, 1, 2, 3}, 0},
        {"shift on empty space keeps", {{7, 0}, {-1, kShift}}, {7}, 7},
    };
    for (const Case& c : cases) {
        IndexTest::FolderIndex index;
        ASSERT_TRUE(index.Open(folder.dir.path()));
        QzXContactSheetGrid grid;
        grid.SetCellSize(2);
        grid.RecalcSizes(4 * 138, 3 * 138, index.GetCount());
        for (const Press& press : c.presses) {
            if (press.position < 0)
                grid.PressOnEmpty(&index, press.modifiers);
            else
                grid.PressOnPicture(&index, press.position, press.modifiers);
        }
        EXPECT_EQ(SelectedPositions(index), c.selected) << c.what;
        EXPECT_EQ(grid.Anchor(), c.anchor) << c.what;
        EXPECT_EQ(index.GetSelectionCount(), static_cast<int>(c.selected.size())) << c.what;
    }
}

// 40 pictures in 4 columns, 3 rows shown of 10. A band from the second
// column of the first row dragged to the bottom edge scrolls a row per move
// and then selects every picture of the rows it passed, from that column on
// in the first row.
TEST(ContactSheetSelection, BandBelowTheWindowScrollsAndSelectsWhatItPassed) {
    NumberedFolder folder(40);
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    QzXContactSheetGrid grid;
    grid.SetCellSize(2);
    const int width = 4 * 138, height = 3 * 138;
    grid.RecalcSizes(width, height, index.GetCount());
    grid.BeginBand(150, 20);  // inside position 1
    int scrolled = 0;
    for (int move = 0; move < 2; ++move) scrolled += grid.MoveBand(300, height - 1, width, height);
    EXPECT_EQ(scrolled, 2);
    EXPECT_EQ(grid.Top(), 2);
    grid.MoveBand(300, height - 60, width, height);  // back up a little: no scroll
    EXPECT_EQ(grid.Top(), 2);
    grid.EndBand(&index, 0);
    // Rows 0..4, columns 1 and 2 (x 150..300), all of them met by the band.
    std::vector<int> expected;
    for (int row = 0; row <= 4; ++row)
        for (int column = 1; column <= 2; ++column) expected.push_back(row * 4 + column);
    EXPECT_EQ(SelectedPositions(index), expected);

    // At the last row no more scrolling: the point is clamped.
    grid.ScrollRows(100);
    EXPECT_EQ(grid.MoveBand(10, height, width, height), 0);
}

// Shift with a band toggles: selected pictures inside leave, others join.
TEST(ContactSheetSelection, ShiftBandToggles) {
    NumberedFolder folder(12);
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(folder.dir.path()));
    QzXContactSheetGrid grid;
    grid.SetCellSize(2);
    grid.RecalcSizes(4 * 138, 3 * 138, index.GetCount());
    grid.PressOnPicture(&index, 0, 0);
    grid.PressOnPicture(&index, 5, kControl);
    grid.PressOnPicture(&index, 11, kControl);
    grid.PressOnEmpty(&index, kShift);
    grid.BeginBand(0, 0);
    grid.MoveBand(2 * 138 + 20, 138 + 20, 4 * 138, 3 * 138);  // positions 0-2 and 4-6
    grid.EndBand(&index, kShift);
    EXPECT_EQ(SelectedPositions(index), (std::vector<int>{1, 2, 4, 6, 11}));
}
