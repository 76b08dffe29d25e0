// The index table on screen (offscreen platform), over a real folder and the
// real folder server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "browser/index/QzXContactSheetGrid.h"
#include "browser/index/QzXContactSheetTable.h"
#include "core/tiled/QzTmm.h"
#include "platform/os/QzTempFolder.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// Name, size and thumbnail columns, with what the table reports.
class TestTable : public QzXContactSheetTable
{
public:
    std::vector<int> GetColumnTypes() const override { return types; }
    void OnColumnRemoved(int type) override { removed.push_back(type); }
    void StartDragOut() override { ++dragsStarted; }
    std::vector<int> types{10, 3, 18};
    std::vector<int> removed;
    int dragsStarted = 0;
};

class TableIndex : public IndexTest::FolderIndex
{
public:
    TableIndex() {
        SetViews(&sheet, &view);
        view.AttachDocument(this);
    }
    TestTable view;
};

// count small JPEGs t00.jpg, t01.jpg, ... each with a thumbnail of its own.
struct TableFolder {
    TestTempDir dir;
    explicit TableFolder(int count, bool thumbnails = true) {
        const std::string picture = thumbnails ? DiskServerTest::RedJpeg(320, 240, 160, 120)
                                               : DiskServerTest::RedJpeg(320, 240);
        for (int i = 0; i < count; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "t%02d.jpg", i);
            ImageFileTest::WriteFile(dir.Path(name), picture);
        }
    }
};

// The menu font is pinned, so row heights do not follow the machine's.
void PinTableFont() { QApplication::setFont(QFont("Liberation Sans", 9), "QMenu"); }

void ShowTable(QzXContactSheetTable& view, int width, int height) {
    view.resize(width, height);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
}

void SendMouse(QWidget& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QCoreApplication::sendEvent(&view, &event);
}

// The middle of the row at a display position, inside the name column.
QPoint RowPoint(const QzXContactSheetTable& view, int position) {
    const QzRect row = view.GetRowRect(position);
    return QPoint(40, (row.top + row.bottom) / 2);
}

std::vector<int> SelectedRows(const IndexTest::FolderIndex& index) {
    std::vector<int> positions;
    for (int32_t key : index.GetSelection()) positions.push_back(index.FindKeyPosition(key));
    std::sort(positions.begin(), positions.end());
    return positions;
}

void RunTableIdle(QzXContactSheetTable& view) {
    for (int pass = 0; pass < 2000 && view.HasIdleWork(); ++pass) {
        view.OnIdleEvent();
        QCoreApplication::processEvents();
        if (view.HasIdleWork()) QTest::qWait(2);
    }
}

}  // namespace

class ContactSheetTable : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
        PinTableFont();
    }
    void TearDown() override { TmmTerminate(); }
};

// Rows: the menu font's ascent + descent + 1, plus 4; at least 36 with the
// thumbnail column. The header is one row high; rows lie below it.
TEST_F(ContactSheetTable, RowGeometry) {
    const QFontMetrics metrics(QFont("Liberation Sans", 9));
    const int plain = metrics.ascent() + metrics.descent() + 1 + 4;
    ASSERT_LT(plain, 36);
    struct Case {
        std::vector<int> types;
        int row;
    };
    for (const Case& c : {Case{{10, 3, 18}, 36}, Case{{10, 3}, plain}, Case{{18}, 36}}) {
        TableFolder folder(5);
        TableIndex index;
        index.view.types = c.types;
        ShowTable(index.view, 400, 300);
        ASSERT_TRUE(index.Open(folder.dir.path()));
        index.view.BuildColumns();
        index.view.RecalcSizes();
        EXPECT_EQ(index.view.GetRowHeight(), c.row);
        EXPECT_EQ(index.view.GetHeaderHeight(), c.row);
        const int client = index.view.GetClientRect().Height();
        EXPECT_EQ(index.view.GetVisibleRows(), std::max(1, (client - c.row) / c.row));
        EXPECT_EQ(index.view.GetRowRect(0).top, c.row);
        EXPECT_EQ(index.view.GetRowRect(2).top, 3 * c.row);
    }
}

// Five pictures in a tall window: nothing is drawn below the last row, and
// resizing the window goes back to the first row.
TEST_F(ContactSheetTable, PaintStopsAtTheLastRowAndResizeScrollsHome) {
    TableFolder folder(30);
    TableIndex index;
    ShowTable(index.view, 400, 300);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    index.SelectAll();
    index.GenerateThumbnails(1);
    RunTableIdle(index.view);
    const QColor highlight = index.view.palette().color(QPalette::Highlight);
    QImage shot = index.view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(5, index.view.GetRowRect(1).top + 1)).rgb(), highlight.rgb());

    // One wheel step down, then a resize.
    index.view.OnScroll(Qt::Vertical, QzXView::kLineDown, 0);
    EXPECT_EQ(index.view.GetFirstRow(), 1);
    index.view.resize(420, 320);
    QCoreApplication::processEvents();
    EXPECT_EQ(index.view.GetFirstRow(), 0);

    TableFolder few(2);
    TableIndex small;
    ShowTable(small.view, 400, 400);
    ASSERT_TRUE(small.Open(few.dir.path()));
    small.SelectAll();
    small.view.repaint();
    QCoreApplication::processEvents();
    shot = small.view.grab().toImage();
    const QzRect last = small.view.GetRowRect(1);
    EXPECT_EQ(QColor(shot.pixel(5, last.top + 1)).rgb(), highlight.rgb());
    EXPECT_EQ(QColor(shot.pixel(5, last.bottom + 2)).rgb(),
              small.view.palette().color(QPalette::Base).rgb());
}

TEST_F(ContactSheetTable, ClickSequencesSelectAndSetTheAnchor) {
    TableFolder folder(10);
    constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, control = Qt::ControlModifier;
    struct Press {
        int row;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
        std::vector<int> selected;
        int anchor;
    };
    const std::vector<Case> cases = {
        {"shift first selects only the row", {{4, shift}}, {4}, 4},
        {"plain", {{2, kNone}}, {2}, 2},
        {"shift range", {{2, kNone}, {5, shift}}, {2, 3, 4, 5}, 2},
        {"shift backwards", {{5, kNone}, {1, shift}}, {1, 2, 3, 4, 5}, 5},
        {"control toggles", {{1, kNone}, {3, control}, {1, control}}, {3}, 1},
        {"click on a selected row keeps all",
         {{1, kNone}, {4, shift}, {3, kNone}},
         {1, 2, 3, 4},
         3},
        {"control moves the anchor",
         {{0, kNone}, {8, control}, {2, shift}},
         {2, 3, 4, 5, 6, 7, 8},
         8},
        {"shift replaces the others",
         {{0, kNone}, {8, control}, {0, kNone}, {2, shift}},
         {0, 1, 2},
         0},
    };
    for (const Case& c : cases) {
        TableIndex index;
        ShowTable(index.view, 400, 500);
        ASSERT_TRUE(index.Open(folder.dir.path()));
        for (const Press& press : c.presses)
            QTest::mouseClick(&index.view, Qt::LeftButton, press.modifiers,
                              RowPoint(index.view, press.row));
        EXPECT_EQ(SelectedRows(index), c.selected) << c.what;
        EXPECT_EQ(index.view.GetAnchor(), c.anchor) << c.what;
    }
}

// A band pressed on the header (away from its borders) and dragged into the
// bottom edge scrolls a row per move; let go, it selects the rows it passed,
// and the row above the first shown one for a band reaching above the rows.
// With shift a band toggles.
TEST_F(ContactSheetTable, BandSelectsScrollsAndToggles) {
    TableFolder folder(30);
    TableIndex index;
    index.view.types = {10, 3};
    ShowTable(index.view, 400, 300);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    const int row = index.view.GetRowHeight();
    const int header = index.view.GetHeaderHeight();
    const int bottom = index.view.GetClientRect().Height() - 1;
    ASSERT_GT(30, index.view.GetVisibleRows() + 2);

    SendMouse(index.view, QEvent::MouseButtonPress, QPoint(300, 5), Qt::LeftButton);
    ASSERT_TRUE(index.view.IsBandActive());
    SendMouse(index.view, QEvent::MouseMove, QPoint(300, bottom), Qt::LeftButton);
    EXPECT_EQ(index.view.GetFirstRow(), 1);
    SendMouse(index.view, QEvent::MouseMove, QPoint(300, bottom), Qt::LeftButton);
    EXPECT_EQ(index.view.GetFirstRow(), 2);
    SendMouse(index.view, QEvent::MouseButtonRelease, QPoint(300, bottom), Qt::NoButton);
    EXPECT_FALSE(index.view.IsBandActive());
    const int lastRow = 2 + (bottom - header) / row;
    std::vector<int> expected;
    for (int r = 0; r <= lastRow; ++r) expected.push_back(r);
    EXPECT_EQ(SelectedRows(index), expected);

    // A shift band from the header to the second shown row: rows 1 to 3.
    SendMouse(index.view, QEvent::MouseButtonPress, QPoint(300, 5), Qt::LeftButton,
              Qt::ShiftModifier);
    SendMouse(index.view, QEvent::MouseMove, QPoint(310, header + row + 2), Qt::LeftButton,
              Qt::ShiftModifier);
    SendMouse(index.view, QEvent::MouseButtonRelease, QPoint(310, header + row + 2), Qt::NoButton,
              Qt::ShiftModifier);
    std::vector<int> toggled;
    for (int r : expected)
        if (r < 1 || r > 3) toggled.push_back(r);
    EXPECT_EQ(SelectedRows(index), toggled);
}

// Border drags on the header: within 3 pixels of a border, drags of 4 pixels
// or less do nothing, a drag to within 3 pixels of the column's width
// removes it, and the name column keeps 150 pixels.
TEST_F(ContactSheetTable, BorderDrags) {
    TableFolder folder(3);
    struct Case {
        const char* what;
        int border;  // x of the press, relative to the first border (x 149)
        int dx;
        std::vector<int> widths;  // name, size, thumbnail after the drag
        std::vector<int> removed;
    };
    // Borders (counted from -1): name 149, size 224, thumbnail 264.
    const std::vector<Case> cases = {
        {"size widened", 75 + 3, 30, {150, 105, 40}, {}},
        {"size narrowed", 75 - 3, -20, {150, 55, 40}, {}},
        {"four pixels change nothing", 75, 4, {150, 75, 40}, {}},
        {"minus four change nothing", 75, -4, {150, 75, 40}, {}},
        {"five pixels do", 75, 5, {150, 80, 40}, {}},
        {"size dragged to within 3 of its width goes", 75, -72, {150, 40}, {3}},
        {"size dragged by less stays", 75, -71, {150, 4, 40}, {}},
        {"name held at 150", 0, -100, {150, 75, 40}, {}},
        {"name widened", 0, 50, {200, 75, 40}, {}},
    };
    for (const Case& c : cases) {
        TableIndex index;
        ShowTable(index.view, 500, 300);
        ASSERT_TRUE(index.Open(folder.dir.path()));
        const int y = 5;
        const QPoint press(149 + 1 + c.border, y);
        SendMouse(index.view, QEvent::MouseButtonPress, press, Qt::LeftButton);
        ASSERT_TRUE(index.view.IsResizing()) << c.what;
        SendMouse(index.view, QEvent::MouseMove, press + QPoint(c.dx, 0), Qt::LeftButton);
        SendMouse(index.view, QEvent::MouseButtonRelease, press + QPoint(c.dx, 0), Qt::NoButton);
        EXPECT_FALSE(index.view.IsResizing());
        std::vector<int> widths;
        for (const auto& column : index.view.GetColumns().Columns()) widths.push_back(column.width);
        EXPECT_EQ(widths, c.widths) << c.what;
        EXPECT_EQ(index.view.removed, c.removed) << c.what;
    }
    // Four pixels off a border, or below the header, is no border.
    TableIndex index;
    ShowTable(index.view, 500, 300);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    for (QPoint at :
         {QPoint(154, 5), QPoint(146, 5), QPoint(150, index.view.GetHeaderHeight() + 2)}) {
        SendMouse(index.view, QEvent::MouseButtonPress, at, Qt::LeftButton);
        EXPECT_FALSE(index.view.IsResizing()) << at.x() << "," << at.y();
        SendMouse(index.view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
}

// A press on a row arms a drag that starts once the pointer leaves the
// window with the button down (the view holds the mouse to hear it), and
// lets the mouse go for the drag; moves inside the window start none.
TEST_F(ContactSheetTable, APressedRowDragsOnceThePointerLeavesTheWindow) {
    TableFolder folder(3);
    TableIndex index;
    ShowTable(index.view, 400, 300);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    RunTableIdle(index.view);
    const QPoint row = RowPoint(index.view, 1);
    QTest::mousePress(&index.view, Qt::LeftButton, Qt::NoModifier, row);
    QTest::mouseMove(&index.view, row + QPoint(60, 0));
    EXPECT_EQ(index.view.dragsStarted, 0);
    QTest::mouseMove(&index.view, QPoint(-30, -30));
    EXPECT_EQ(index.view.dragsStarted, 1);
    EXPECT_FALSE(index.view.HasCapture());
    EXPECT_EQ(SelectedRows(index), std::vector<int>{1});
    QTest::mouseRelease(&index.view, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
    EXPECT_EQ(index.view.dragsStarted, 1);
}

TEST_F(ContactSheetTable, DoubleClickOpensOnlyInTheNameColumn) {
    TableFolder folder(3);
    TableIndex index;
    ShowTable(index.view, 500, 300);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    const int y = RowPoint(index.view, 1).y();
    QTest::mouseClick(&index.view, Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
    ASSERT_EQ(index.GetSelectionCount(), 1);
    // The size column (x 150 to 224), the thumbnail column, past the columns,
    // and the name column's right edge (149).
    for (int x : {180, 250, 400, 149})
        QTest::mouseDClick(&index.view, Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_TRUE(index.opened.empty());
    QTest::mouseDClick(&index.view, Qt::LeftButton, {}, QPoint(40, y));
    EXPECT_EQ(index.opened.size(), 1u);
}

// Thumbnails the server has not made yet: their rows wait and idle passes
// draw them; a click in between is answered at once.
TEST_F(ContactSheetTable, RowsWaitingForThumbnailsFillInAtIdlePasses) {
    TableFolder folder(6, false);
    TableIndex index;
    ShowTable(index.view, 400, 400);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    index.view.repaint();
    QCoreApplication::processEvents();
    const size_t pendingAtFirst = index.view.GetPendingKeys().size();
    EXPECT_GT(pendingAtFirst, 0u);
    QTest::mouseClick(&index.view, Qt::LeftButton, Qt::NoModifier, RowPoint(index.view, 2));
    // The click drew no waiting row.
    EXPECT_EQ(index.view.GetPendingKeys().size(), pendingAtFirst);
    EXPECT_EQ(index.GetSelectionCount(), 1);
    index.GenerateThumbnails(1);
    RunTableIdle(index.view);
    EXPECT_TRUE(index.view.GetPendingKeys().empty());
    // The thumbnail column (x 225 to 264) shows the red picture.
    const QImage shot = index.view.grab().toImage();
    const QzRect row = index.view.GetRowRect(0);
    const QRgb pixel = shot.pixel(245, (row.top + row.bottom) / 2);
    EXPECT_GT(qRed(pixel), 150) << std::hex << pixel;
    EXPECT_LT(qGreen(pixel), 90) << std::hex << pixel;
}

// Files made for drags: deleted at the idle pass after their minute, every
// expired one at once; vanished ones leave the list; files outside the
// private folder are never taken.
TEST_F(ContactSheetTable, TemporaryFilesGoAfterAMinute) {
    const std::string folder = QzTempFolder::Reset();
    ASSERT_FALSE(folder.empty());
    static int64_t now = 1000;
    TestTempDir outside;
    {
        TestTable table;
        table.SetClock([] { return now; });
        auto make = [](const std::string& path) { std::ofstream(path) << "x"; };
        const std::string a = folder + "/a.jpg", b = folder + "/b.jpg", c = folder + "/c.jpg",
                          d = folder + "/d.jpg", out = outside.Path("o.jpg");
        for (const auto& p : {a, b, c, d, out}) make(p);
        EXPECT_TRUE(table.AddTemporaryFile(a, 1000));
        EXPECT_TRUE(table.AddTemporaryFile(b, 1000));
        EXPECT_TRUE(table.AddTemporaryFile(c, 1030));
        EXPECT_TRUE(table.AddTemporaryFile(d, 1000));
        EXPECT_FALSE(table.AddTemporaryFile(out, 1000));
        std::filesystem::remove(a);  // the receiver took it away
        now = 1060;
        table.OnIdleEvent();
        EXPECT_TRUE(std::filesystem::exists(b));
        now = 1061;
        table.OnIdleEvent();
        EXPECT_FALSE(std::filesystem::exists(b));
        EXPECT_FALSE(std::filesystem::exists(d));
        EXPECT_TRUE(std::filesystem::exists(c));
        EXPECT_EQ(table.GetTemporaryFiles()->Paths(), std::vector<std::string>{c});
    }
    // The table gone, its files go with it; others stay.
    EXPECT_FALSE(std::filesystem::exists(folder + "/c.jpg"));
    EXPECT_TRUE(std::filesystem::exists(outside.Path("o.jpg")));
    QzTempFolder::Remove();
}
