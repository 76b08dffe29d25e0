// The index table's columns as numbers: border hits, drags, row height and
// the temporary files of drags.
#include <gtest/gtest.h>

#include <filesystem>

#include "browser/index/QzXContactSheetTableColumns.h"
#include "tests/imagefiles/ImageFileTestSupport.h"
#include "tests/support/TestTempDir.h"

// Name (150), size in KB (75, right), comment (200): borders at sums 150,
// 225 and 425.
TEST(ContactSheetTableColumns, BorderHitsAndDrags) {
    QzXContactSheetTableColumns columns;
    columns.Build({10, 3, 9});
    EXPECT_TRUE(columns.Columns()[1].alignRight);
    EXPECT_EQ(columns.TotalWidth(), 425);
    struct Hit {
        int x, y, scroll, want;
    };
    const Hit hits[] = {
        {150, 5, 0, 0},  {147, 5, 0, 0},  {153, 5, 0, 0},   {146, 5, 0, -1},
        {154, 5, 0, -1}, {225, 21, 0, 1}, {225, 22, 0, -1},  // header 20 high: y at most 21
        {200, 5, 25, 1},                                     // scrolled 25 to the right
        {425, 0, 0, 2},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(columns.BorderAt(h.x, h.y, h.scroll, 20), h.want) << h.x << "," << h.y;

    struct Drag {
        int column, press, to;
        QzXContactSheetTableColumns::Result result;
        int widthAfter;  // of the dragged column; -1 when removed
    };
    const Drag drags[] = {
        {1, 225, 229, QzXContactSheetTableColumns::kNothing, 75},  // 4 pixels
        {1, 225, 221, QzXContactSheetTableColumns::kNothing, 75},
        {1, 225, 230, QzXContactSheetTableColumns::kResized, 80},    // 5 pixels wider
        {1, 225, 160, QzXContactSheetTableColumns::kResized, 10},    // 65 narrower
        {1, 225, 153, QzXContactSheetTableColumns::kRemoved, -1},    // within 3 of 75
        {1, 225, 100, QzXContactSheetTableColumns::kRemoved, -1},    // stops at the left edge
        {0, 150, 40, QzXContactSheetTableColumns::kNothing, 150},    // name: held at 150
        {0, 150, 300, QzXContactSheetTableColumns::kResized, 300},   // and may widen
        {2, 425, 1000, QzXContactSheetTableColumns::kResized, 295},  // up to maxX 520
    };
    for (const Drag& d : drags) {
        QzXContactSheetTableColumns c;
        c.Build({10, 3, 9});
        const int type = c.Columns()[static_cast<size_t>(d.column)].type;
        c.BeginResize(d.column, d.press, 0);
        c.MoveResize(d.to, 520);
        int removed = -1;
        EXPECT_EQ(c.EndResize(&removed), d.result) << d.column << " to " << d.to;
        if (d.widthAfter < 0) {
            EXPECT_EQ(removed, type);
            EXPECT_FALSE(c.HasType(type));
            EXPECT_EQ(c.Columns().size(), 2u);
        } else {
            EXPECT_EQ(c.Columns()[static_cast<size_t>(d.column)].width, d.widthAfter)
                << d.column << " to " << d.to;
        }
    }
}

TEST(ContactSheetTableColumns, RowHeightAndNameColumn) {
    // 9 + 3 + 1 = 13 at 96 dpi: 17.33 -> 17, + 4.
    EXPECT_EQ(QzXContactSheetTableColumns::RowHeight(9, 3, 96, false), 21);
    EXPECT_EQ(QzXContactSheetTableColumns::RowHeight(9, 3, 96, true), 36);
    EXPECT_EQ(QzXContactSheetTableColumns::RowHeight(30, 8, 96, true), 56);  // 52 + 4

    QzXContactSheetTableColumns columns;
    columns.Build({3, 10});  // name from 74 to 224
    EXPECT_FALSE(columns.InNameColumn(74));
    EXPECT_TRUE(columns.InNameColumn(75));
    EXPECT_TRUE(columns.InNameColumn(223));
    EXPECT_FALSE(columns.InNameColumn(224));
    EXPECT_FALSE(columns.InNameColumn(10));

    // A rebuild keeps the width of a column it keeps.
    columns.BeginResize(0, 74, 0);
    columns.MoveResize(100, 1000);
    columns.EndResize(nullptr);
    columns.Rebuild({10, 3, 18});
    EXPECT_EQ(columns.Columns()[1].width, 101);
    EXPECT_EQ(columns.Columns()[2].width, 40);
    // A type the table does not know: no title, 150 wide.
    EXPECT_EQ(QzXContactSheetTableColumns::MakeColumn(6).titleId, 0u);
    EXPECT_EQ(QzXContactSheetTableColumns::MakeColumn(6).width, 150);
}

// Expired files go, all of them in one pass; vanished ones leave the list;
// a file outside the private folder is never taken.
TEST(ContactSheetTableColumns, TemporaryFilesExpire) {
    TestTempDir priv;
    TestTempDir other;
    ImageFileTest::WriteFile(priv.Path("a"), "a");
    ImageFileTest::WriteFile(priv.Path("b"), "b");
    ImageFileTest::WriteFile(priv.Path("c"), "c");
    ImageFileTest::WriteFile(priv.Path("gone"), "g");
    ImageFileTest::WriteFile(other.Path("keep"), "k");
    {
        QzXContactSheetTemporaryFiles files(priv.path());
        EXPECT_TRUE(files.Add(priv.Path("gone"), 0));
        EXPECT_TRUE(files.Add(priv.Path("a"), 100));
        EXPECT_TRUE(files.Add(priv.Path("b"), 100));
        EXPECT_TRUE(files.Add(priv.Path("c"), 150));
        EXPECT_FALSE(files.Add(other.Path("keep"), 0));
        EXPECT_FALSE(files.Add(priv.Path("../x"), 0));
        std::filesystem::remove(priv.Path("gone"));
        files.Expire(160);  // a and b are 60 s old: not yet
        EXPECT_EQ(files.Paths(),
                  (std::vector<std::string>{priv.Path("a"), priv.Path("b"), priv.Path("c")}));
        files.Expire(161);
        EXPECT_FALSE(std::filesystem::exists(priv.Path("a")));
        EXPECT_FALSE(std::filesystem::exists(priv.Path("b")));
        EXPECT_TRUE(std::filesystem::exists(priv.Path("c")));
        EXPECT_EQ(files.Paths(), (std::vector<std::string>{priv.Path("c")}));
    }
    // The table went: its files with it, nothing else.
    EXPECT_FALSE(std::filesystem::exists(priv.Path("c")));
    EXPECT_TRUE(std::filesystem::exists(other.Path("keep")));
}
