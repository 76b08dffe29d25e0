// The sheet of thumbnails on screen (offscreen platform), over a real folder
// and the real folder server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <chrono>

#include "browser/index/QzXContactSheet.h"
#include "core/tiled/QzTmm.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// The folder index document shown by a real sheet (the table stays a
// recording stand-in).
class SheetIndex : public IndexTest::FolderIndex
{
public:
    SheetIndex() {
        SetViews(&view, &table);
        view.AttachDocument(this);
    }
    VelmoraContactSheet view;
};

// count JPEGs of 640 x 480 carrying a 160 x 120 thumbnail of their own
// (blue), so the server has every thumbnail at once.
struct ThumbFolder {
    TestTempDir dir;
    explicit ThumbFolder(int count) {
        const std::string picture = DiskServerTest::RedJpeg(640, 480, 160, 120);
        for (int i = 0; i < count; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "t%02d.jpg", i);
            ImageFileTest::WriteFile(dir.Path(name), picture);
        }
    }
};

// Idle passes until the sheet has nothing left to do; while thumbnails are
// still being made by the server's thread, short waits between passes.
void RunSheetIdle(QzXContactSheet& view) {
    for (int pass = 0; pass < 2000 && view.HasIdleWork(); ++pass) {
        view.OnIdleEvent();
        QCoreApplication::processEvents();
        if (!view.GetPendingKeys().empty()) QTest::qWait(2);
    }
}

bool NearColour(QRgb pixel, const uint8_t rgb[3]) {
    return std::abs(qRed(pixel) - rgb[0]) < 40 && std::abs(qGreen(pixel) - rgb[1]) < 40 &&
           std::abs(qBlue(pixel) - rgb[2]) < 40;
}

QPoint CellCentre(const QzXContactSheet& view, int position) {
    const QzXContactSheetGridRect cell = view.GetGrid().CellRect(position);
    return QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

void ShowSheet(QzXContactSheet& view, int width, int height) {
    view.resize(width, height);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
}

}  // namespace

// Drawing goes through tiled memory, as in the program.
class ContactSheetView : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
    }
    void TearDown() override { TmmTerminate(); }
};

TEST_F(ContactSheetView, ThumbnailsFillTheCellsAndClicksSelect) {
    ThumbFolder folder(12);
    SheetIndex index;
    ShowSheet(index.view, 700, 500);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    index.view.SetDisplayOption(QzXContactSheetDocument::kViewLarge);
    const QzXContactSheetGrid& grid = index.view.GetGrid();
    EXPECT_EQ(grid.CellWidth(), 200);
    ASSERT_GE(grid.Columns(), 2);
    RunSheetIdle(index.view);
    EXPECT_TRUE(index.view.GetPendingKeys().empty());
    EXPECT_FALSE(index.view.HasIdleWork());

    const QImage screen = index.view.grab().toImage();
    EXPECT_TRUE(NearColour(screen.pixel(CellCentre(index.view, 0)), DiskServerTest::kThumbBlue));
    EXPECT_TRUE(NearColour(screen.pixel(CellCentre(index.view, 1)), DiskServerTest::kThumbBlue));

    // A plain click, a control click, then a plain click on a selected one.
    QTest::mouseClick(&index.view, Qt::LeftButton, Qt::NoModifier, CellCentre(index.view, 0));
    QTest::mouseClick(&index.view, Qt::LeftButton, Qt::ControlModifier, CellCentre(index.view, 1));
    EXPECT_EQ(index.GetSelection(), (std::vector<int32_t>{index.GetKeyAt(0), index.GetKeyAt(1)}));
    QTest::mouseClick(&index.view, Qt::LeftButton, Qt::NoModifier, CellCentre(index.view, 1));
    EXPECT_EQ(index.GetSelectionCount(), 2);
    // Shift-click from the anchor.
    QTest::mouseClick(&index.view, Qt::LeftButton, Qt::ShiftModifier, CellCentre(index.view, 3));
    EXPECT_EQ(index.GetSelectionCount(), 3);  // 1, 2, 3
    EXPECT_FALSE(index.IsSelected(index.GetKeyAt(0)));

    // A selected picture has a frame of the highlight colour around its cell.
    QCoreApplication::processEvents();
    const QImage framed = index.view.grab().toImage();
    const QzXContactSheetGridRect cell = grid.CellRect(1);
    const QColor highlight = index.view.palette().color(QPalette::Highlight);
    EXPECT_EQ(QColor(framed.pixel(cell.left - 1, (cell.top + cell.bottom) / 2)).rgb(),
              highlight.rgb());

    // A double click opens the selection.
    QTest::mouseDClick(&index.view, Qt::LeftButton, Qt::NoModifier, CellCentre(index.view, 1));
    EXPECT_EQ(index.opened.size(), 3u);
}

// A wheel step scrolls one row.
TEST_F(ContactSheetView, WheelStepIsOneRow) {
    ThumbFolder folder(30);
    SheetIndex index;
    ShowSheet(index.view, 450, 300);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    index.view.SetDisplayOption(QzXContactSheetDocument::kViewSmall);
    ASSERT_GT(index.view.GetGrid().Rows(), index.view.GetGrid().VisibleRows());
    const QPointF at(20, 20);
    QWheelEvent down(at, index.view.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&index.view, &down);
    EXPECT_EQ(index.view.GetGrid().Top(), 1);
    QWheelEvent up(at, index.view.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&index.view, &up);
    EXPECT_EQ(index.view.GetGrid().Top(), 0);
}

// Thumbnails the server has not made yet: cells stay empty and the idle
// passes draw them one per pass; a click in between is answered at once.
TEST_F(ContactSheetView, MissingThumbnailsAreDrawnOnePerIdlePass) {
    // Pictures without a thumbnail of their own: the server makes them.
    TestTempDir dir;
    const std::string picture = DiskServerTest::RedJpeg(320, 240);
    for (int i = 0; i < 6; ++i)
        ImageFileTest::WriteFile(dir.Path("m" + std::to_string(i) + ".jpg"), picture);
    SheetIndex index;
    ShowSheet(index.view, 700, 500);
    ASSERT_TRUE(index.Open(dir.path()));
    index.view.SetDisplayOption(QzXContactSheetDocument::kViewLarge);
    index.view.repaint();
    QCoreApplication::processEvents();
    const size_t pendingAtFirst = index.view.GetPendingKeys().size();
    EXPECT_GT(pendingAtFirst, 0u);

    QTest::mouseClick(&index.view, Qt::LeftButton, Qt::NoModifier, CellCentre(index.view, 2));
    EXPECT_EQ(index.GetSelectionCount(), 1);
    // The click drew no thumbnail: the waiting list is untouched.
    EXPECT_EQ(index.view.GetPendingKeys().size(), pendingAtFirst);

    // Let the server make them, then the idle passes work the list off.
    RunSheetIdle(index.view);
    EXPECT_TRUE(index.view.GetPendingKeys().empty());
    const QImage screen = index.view.grab().toImage();
    EXPECT_TRUE(NearColour(screen.pixel(CellCentre(index.view, 0)), DiskServerTest::kPictureRed))
        << std::hex << screen.pixel(CellCentre(index.view, 0));
}

// A band pressed on empty space and dragged to the bottom edge scrolls a
// row per move; let go, it selects the pictures it passed.
TEST_F(ContactSheetView, BandDraggedBelowTheWindowScrollsAndSelects) {
    ThumbFolder folder(40);
    SheetIndex index;
    ShowSheet(index.view, 4 * 200 + 5, 420);
    ASSERT_TRUE(index.Open(folder.dir.path()));
    index.view.SetDisplayOption(QzXContactSheetDocument::kViewSmall);
    const QzXContactSheetGrid& grid = index.view.GetGrid();
    ASSERT_GT(grid.Rows(), grid.VisibleRows() + 2);
    const int bottom = index.view.GetClientRect().Height() - 1;
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, index.view.mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&index.view, &event);
    };
    const QPoint start(3, 3);  // the margin before the first cell
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_TRUE(grid.BandActive());
    send(QEvent::MouseMove, QPoint(30, bottom), Qt::LeftButton);
    EXPECT_EQ(grid.Top(), 1);
    send(QEvent::MouseMove, QPoint(30, bottom), Qt::LeftButton);
    EXPECT_EQ(grid.Top(), 2);
    send(QEvent::MouseButtonRelease, QPoint(30, bottom), Qt::NoButton);
    EXPECT_FALSE(grid.BandActive());
    // Column 0 (x 3 to 30) of every row from the first to the lowest whose
    // cell (10 pixels below its row's top) begins above the band's end,
    // a partly shown row included.
    std::vector<int32_t> expected;
    for (int row = 0; row < grid.Rows(); ++row)
        if ((row - grid.Top()) * grid.CellHeight() + 10 <= bottom)
            expected.push_back(index.GetKeyAt(row * grid.Columns()));
    std::vector<int32_t> selected = index.GetSelection();
    std::sort(selected.begin(), selected.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
}

// Thumbnails smaller than the box are shown enlarged (and sharpened); the
// enlarged pictures are let go when the cell size changes, and the cells
// are drawn again at the new size.
TEST_F(ContactSheetView, SmallThumbnailsAreEnlargedAndLetGoOnResize) {
    TestTempDir dir;
    const std::string picture = DiskServerTest::RedJpeg(40, 30);
    for (int i = 0; i < 3; ++i)
        ImageFileTest::WriteFile(dir.Path("s" + std::to_string(i) + ".jpg"), picture);
    SheetIndex index;
    ShowSheet(index.view, 700, 500);
    ASSERT_TRUE(index.Open(dir.path()));
    for (int option : {QzXContactSheetDocument::kViewLarge, QzXContactSheetDocument::kViewSmall,
                       QzXContactSheetDocument::kViewLarge}) {
        index.view.SetDisplayOption(option);
        RunSheetIdle(index.view);
        EXPECT_TRUE(index.view.GetPendingKeys().empty());
        // The box is wider than the 40-pixel picture: red well off its
        // centre means it was drawn enlarged.
        const QImage screen = index.view.grab().toImage();
        const QzXContactSheetGridRect cell = index.view.GetGrid().CellRect(0);
        const QPoint offCentre(CellCentre(index.view, 0).x() - 30,
                               cell.top + 10 + index.view.GetGrid().BoxHeight() / 2);
        EXPECT_TRUE(NearColour(screen.pixel(offCentre), DiskServerTest::kPictureRed))
            << option << " " << std::hex << screen.pixel(offCentre);
    }
}
