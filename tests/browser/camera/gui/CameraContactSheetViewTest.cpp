// The camera index's views offscreen on the simulated camera: captions cut
// for the sound mark, the sound mark playing and returning, the table
// drawing no rows once the connection loss is reported, and what a right
// click selects and shows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browser/camera/VelmoraCameraContactSheet.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheetTableColumns.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "framework/services/QzXSoundPlayer.h"
#include "platform/ui/QzCommandAction.h"
#include "platform/ui/QzContextMenu.h"
#include "resources/QzCommandIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/browser/camera/CameraIndexTestSupport.h"

namespace {

// A player that records what it was asked to play and ends when told.
class CameraSheetPlayer : public QzXSoundPlayer
{
public:
    CameraSheetPlayer(std::vector<std::string>* opened, bool* done)
        : opened_(opened), done_(done) {}
    int OpenMovie(const QString& path, int) override {
        opened_->push_back(path.toStdString());
        return 1;
    }
    int Play(int) override { return 1; }
    int IsDone() override { return *done_ ? 1 : 0; }
    void Stop() override {}
    void Close() override {}

private:
    std::vector<std::string>* opened_;
    bool* done_;
};

TEST(CameraSheetCaptions, OnlyLongCaptionsOfPicturesWithSoundAreCut) {
    const struct {
        const char* caption;
        bool sound;
        const char* shown;
    } cases[] = {
        {"ABCDEFGHIJKLMNO", true, "ABCDEFGHIJKLMNO"},             // 15: whole
        {"ABCDEFGHIJKLMNOP", true, "ABCDEFGHIJKLM..."},           // 16 with sound: 13 + "..."
        {"ABCDEFGHIJKLMNOPQRST", true, "ABCDEFGHIJKLM..."},       // 20 with sound
        {"ABCDEFGHIJKLMNOPQRST", false, "ABCDEFGHIJKLMNOPQRST"},  // the cell's ellipsis only
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelmoraCameraContactSheet::CaptionText(QString::fromLatin1(c.caption), c.sound),
                  QString::fromLatin1(c.shown))
            << c.caption;
}

class CameraSheetIndex : public camera_index_test::CameraIndexDocument
{
public:
    CameraSheetIndex() {
        SetViews(&sheet, &table);
        sheet.AttachDocument(this);
        table.AttachDocument(this);
    }
    VelmoraCameraContactSheet sheet;
    VelmoraCameraContactSheetTable table;
};

QPoint CameraCellCentre(const QzRect& rect) {
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class CameraViewTest : public camera_index_test::CameraIndexOnSim
{
protected:
    void SetUp() override {
        CameraIndexOnSim::SetUp();
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
        QzXSoundPlayer::SetFactory([this] { return new CameraSheetPlayer(&opened, &done); });
        VelmoraCameraContactSheetTable::SetColumnSettings(
            {[] { return std::vector<int>{QzXContactSheetTableColumns::kNameColumn}; }, {}});
    }
    void TearDown() override {
        VelmoraCameraContactSheetTable::SetColumnSettings({});
        QzXSoundPlayer::SetFactory({});
        TmmTerminate();
        CameraIndexOnSim::TearDown();
    }
    static void Show(QWidget& view) {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
    }
    std::vector<std::string> opened;
    bool done = false;
};

// Pressed and released on the sound mark, the clip plays, the mark shows
// the playing icon, the selection stays; when the clip ends the icon comes
// back.
TEST_F(CameraViewTest, TheSoundMarkPlaysAndItsIconReturnsAtTheEnd) {
    AddFolderWithPictures("A", 2, {1});
    ConnectCamera(qzcam::kClassSound);
    CameraSheetIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    Show(index.sheet);
    const int32_t a = index.GetKeyAt(0);
    const int32_t b = index.GetKeyAt(1);
    index.SelectKey(a);
    EXPECT_EQ(index.sheet.SoundMarkRect(a).Width(), 0);
    const QzRect mark = index.sheet.SoundMarkRect(b);
    ASSERT_EQ(mark.Width(), VelmoraCameraContactSheet::kMarkSize);

    index.sheet.OnButtonDown(CameraCellCentre(mark), 0, 0);
    index.sheet.OnButtonUp(CameraCellCentre(mark), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].substr(opened[0].size() - 4), ".wav");
    EXPECT_TRUE(index.sheet.ShowsPlaying(b));
    EXPECT_EQ(index.GetSelection(), std::vector<int32_t>{a});

    done = true;
    index.sheet.OnSoundStopped();
    EXPECT_FALSE(index.sheet.ShowsPlaying(b));
    EXPECT_EQ(index.sheet.GetPlayingKey(), -1);
}

// A picture of a series shows its place in the series only while the
// application holds the camera connected: the catalog still remembers the
// place afterwards, but the camera can no longer vouch for it. A panorama
// frame's mark does not depend on the connection.
TEST_F(CameraViewTest, TheSeriesMarkShowsOnlyWhileTheCameraIsConnected) {
    camsim::Folder& folder = AddFolderWithPictures("A", 3);
    folder.pictures[1].kind = camsim::kSeriesPicture;
    folder.pictures[1].position = 4;
    folder.pictures[2].kind = camsim::kPanoramaFirst + 1;  // the second direction
    folder.pictures[2].position = 7;
    ConnectCamera();
    // The application's word on the connection, which the views go by.
    bool appConnected = true;
    services.isCameraConnected = [&] { return appConnected ? 1 : 0; };
    VelmoraCameraContactSheetDocument::SetServices(services);
    CameraSheetIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    Show(index.sheet);
    const int32_t single = index.GetKeyAt(0), series = index.GetKeyAt(1),
                  panorama = index.GetKeyAt(2);
    QzRect singleCell{}, seriesCell{};
    ASSERT_TRUE(index.sheet.GetKeyCellRect(single, &singleCell));
    ASSERT_TRUE(index.sheet.GetKeyCellRect(series, &seriesCell));
    // The marks sit in the lower half of a cell, right of its centre.
    const auto lowerRight = [](const QzRect& cell) {
        return QRect(QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2),
                     QPoint(cell.right - 1, cell.bottom - 1));
    };

    EXPECT_EQ(index.sheet.MarkTexts(single), std::vector<QString>{});
    EXPECT_EQ(index.sheet.MarkTexts(series), std::vector<QString>{QStringLiteral("4")});
    EXPECT_EQ(index.sheet.MarkTexts(panorama), std::vector<QString>{QStringLiteral("7")});
    index.sheet.InvalidateAll();
    const QImage connected = index.sheet.grab().toImage();

    appConnected = false;  // the camera was unplugged and the loss noticed
    int number = 0;
    ASSERT_EQ(QzCS_ImageSequenceInfo(series, &number), 0) << "the catalog remembers the place";
    EXPECT_EQ(number, 4);
    EXPECT_EQ(index.sheet.MarkTexts(series), std::vector<QString>{});
    EXPECT_EQ(index.sheet.MarkTexts(panorama), std::vector<QString>{QStringLiteral("7")});
    index.sheet.InvalidateAll();
    const QImage disconnected = index.sheet.grab().toImage();
    EXPECT_FALSE(connected.copy(lowerRight(seriesCell)) ==
                 disconnected.copy(lowerRight(seriesCell)))
        << "the series mark went away";
    EXPECT_TRUE(connected.copy(lowerRight(singleCell)) == disconnected.copy(lowerRight(singleCell)))
        << "nothing else in the cells changed";
}

// A lost connection is reported once however many rows are drawn, and
// then the table draws no rows.
TEST_F(CameraViewTest, TheTableDrawsNoRowsOnceTheLossIsReported) {
    AddFolderWithPictures("A", 3);
    ConnectCamera();
    CameraSheetIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SetViewMode(QzXContactSheetDocument::kViewTable);
    index.SelectAll();
    Show(index.table);
    const QPoint row(20, index.table.GetHeaderHeight() + index.table.GetRowHeight() / 2);
    const QColor background = index.table.grab().toImage().pixelColor(QPoint(20, 290));
    // Selected rows are filled.
    const QColor selected = index.table.grab().toImage().pixelColor(row);
    ASSERT_NE(selected, background);

    QzString type = CameraServerType();
    QzCS_ConnectionToDataLost(&type);
    for (int i = 0; i < 3; ++i) {
        index.table.InvalidateAll();
        EXPECT_EQ(index.table.grab().toImage().pixelColor(row), background);
    }
    EXPECT_EQ(connectedCalls, std::vector<int>{0});
}

// Stands in for the user at a context menu: notes each menu shown with its
// command items, and picks the item named, if any.
class CameraMenuRecorder
{
public:
    struct Item {
        unsigned id;
        bool enabled;
    };
    CameraMenuRecorder() {
        QzSetContextMenuRunner([this](QMenu& menu, QPoint) {
            shown.push_back(menu.objectName());
            std::vector<Item> listed;
            QAction* picked = nullptr;
            for (QAction* action : menu.actions()) {
                if (action->isSeparator()) continue;
                listed.push_back({QzCommandAction::IdOf(action), action->isEnabled()});
                if (!choose.isEmpty() && action->text() == choose) picked = action;
            }
            items.push_back(std::move(listed));
            if (picked) picked->trigger();
        });
    }
    ~CameraMenuRecorder() { QzSetContextMenuRunner({}); }
    CameraMenuRecorder(const CameraMenuRecorder&) = delete;
    CameraMenuRecorder& operator=(const CameraMenuRecorder&) = delete;

    static std::vector<unsigned> Ids(const std::vector<Item>& listed) {
        std::vector<unsigned> ids;
        for (const Item& item : listed) ids.push_back(item.id);
        return ids;
    }

    std::vector<QString> shown;
    std::vector<std::vector<Item>> items;
    QString choose;  // the item to pick, when one is named
};

// A right click on an unselected picture selects it alone and offers the
// one-picture menu; on a selected one the selection stays and several
// pictures get theirs; beside the pictures the index's own commands. Both
// views show the same menus.
TEST_F(CameraViewTest, ARightClickSelectsAndShowsTheMenuOfWhatItHit) {
    app_test::ProgramStrings menus;  // the menus come from the program's resources
    ASSERT_TRUE(menus.IsOpen());
    AddFolderWithPictures("A", 3);
    ConnectCamera();
    CameraSheetIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    Show(index.sheet);
    Show(index.table);
    const int32_t a = index.GetKeyAt(0), b = index.GetKeyAt(1), c = index.GetKeyAt(2);
    QzRect cellA{}, cellB{};
    ASSERT_TRUE(index.sheet.GetKeyCellRect(a, &cellA));
    ASSERT_TRUE(index.sheet.GetKeyCellRect(b, &cellB));
    const int header = index.table.GetHeaderHeight(), row = index.table.GetRowHeight();
    ASSERT_GT(row, 0);
    const QPoint rowA(20, header + row / 2), rowB(20, header + row + row / 2);
    const QPoint besideSheet(399, 299), belowRows(20, 299);

    // The commands each menu offers, in order (separators left out).
    const std::vector<unsigned> one = {kIdFileOpen,
                                       670,    // download
                                       33565,  // play sound
                                       QzIndexCmd::kProtect,
                                       QzIndexCmd::kUnprotect,
                                       QzIndexCmd::kDelete,
                                       QzIndexCmd::kProperties};
    const std::vector<unsigned> several = {kIdFileOpen, 670, QzIndexCmd::kProtect,
                                           QzIndexCmd::kUnprotect, QzIndexCmd::kDelete};
    const std::vector<unsigned> none = {QzIndexCmd::kViewSmall,
                                        QzIndexCmd::kViewLarge,
                                        QzIndexCmd::kViewTable,
                                        QzIndexCmd::kSelectAll,
                                        669,   // download all
                                        668};  // refresh
    struct Case {
        QWidget* view;
        QPoint at;
        std::vector<int32_t> before, after;
        const char* shown;
        const std::vector<unsigned>* items;
    };
    const Case cases[] = {
        {&index.sheet, CameraCellCentre(cellA), {b, c}, {a}, "CameraMenu612", &one},
        {&index.sheet, CameraCellCentre(cellB), {a, b, c}, {a, b, c}, "CameraMenu616", &several},
        {&index.sheet, CameraCellCentre(cellB), {b}, {b}, "CameraMenu612", &one},
        {&index.sheet, besideSheet, {a}, {a}, "CameraMenu916", &none},
        {&index.table, rowA, {b, c}, {a}, "CameraMenu612", &one},
        {&index.table, rowB, {a, b}, {a, b}, "CameraMenu616", &several},
        {&index.table, belowRows, {c}, {c}, "CameraMenu916", &none},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(&k - cases));
        CameraMenuRecorder recorder;
        index.ClearSelection();
        for (int32_t key : k.before) index.AddToSelection(key);
        QTest::mouseClick(k.view, Qt::RightButton, {}, k.at);
        ASSERT_EQ(recorder.shown.size(), 1u);
        EXPECT_EQ(recorder.shown[0], QString::fromLatin1(k.shown));
        EXPECT_EQ(CameraMenuRecorder::Ids(recorder.items[0]), *k.items);
        std::vector<int32_t> selected = index.GetSelection();
        std::sort(selected.begin(), selected.end());
        std::vector<int32_t> expected = k.after;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
    }

    // The items of several pictures are the index's commands, enabled by
    // its rules while the camera is connected.
    CameraMenuRecorder recorder;
    index.SelectAll();
    QTest::mouseClick(&index.sheet, Qt::RightButton, {}, CameraCellCentre(cellB));
    ASSERT_EQ(recorder.items.size(), 1u);
    for (const CameraMenuRecorder::Item& item : recorder.items[0])
        EXPECT_TRUE(item.enabled) << item.id;
}

// A plain window holding a view the test owns elsewhere; the view leaves
// it before it goes.
class CameraViewHost
{
public:
    explicit CameraViewHost(QWidget* view) : view_(view) { view_->setParent(&window); }
    ~CameraViewHost() { view_->setParent(nullptr); }
    CameraViewHost(const CameraViewHost&) = delete;
    CameraViewHost& operator=(const CameraViewHost&) = delete;
    QWidget window;

private:
    QWidget* view_;
};

// The sheet's menu items reach the view before the index: the one-picture
// menu plays the picture's sound, and beside the pictures Select All
// selects them all. The sheet sits in a window that routes no commands, so
// only the view itself can play the sound.
TEST_F(CameraViewTest, TheSheetMenuItemsReachTheViewAndTheIndex) {
    app_test::ProgramStrings menus;
    ASSERT_TRUE(menus.IsOpen());
    AddFolderWithPictures("A", 2, {1});
    ConnectCamera(qzcam::kClassSound);
    CameraSheetIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    CameraViewHost host(&index.sheet);
    index.sheet.resize(400, 300);
    Show(host.window);
    const int32_t a = index.GetKeyAt(0), b = index.GetKeyAt(1);
    QzRect cellA{}, cellB{};
    ASSERT_TRUE(index.sheet.GetKeyCellRect(a, &cellA));
    ASSERT_TRUE(index.sheet.GetKeyCellRect(b, &cellB));

    {
        // Without a sound the item is there but cannot be chosen.
        CameraMenuRecorder recorder;
        recorder.choose = QStringLiteral("Play &Sound");
        QTest::mouseClick(&index.sheet, Qt::RightButton, {}, CameraCellCentre(cellA));
        ASSERT_EQ(recorder.items.size(), 1u);
        ASSERT_GE(recorder.items[0].size(), 3u);
        EXPECT_EQ(recorder.items[0][2].id, 33565u);
        EXPECT_FALSE(recorder.items[0][2].enabled);
        EXPECT_TRUE(opened.empty());
    }
    {
        CameraMenuRecorder recorder;
        recorder.choose = QStringLiteral("Play &Sound");
        QTest::mouseClick(&index.sheet, Qt::RightButton, {}, CameraCellCentre(cellB));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].substr(opened[0].size() - 4), ".wav");
        EXPECT_EQ(index.sheet.GetPlayingKey(), b);
    }
    {
        CameraMenuRecorder recorder;
        recorder.choose = QStringLiteral("&Select All");
        QTest::mouseClick(&index.sheet, Qt::RightButton, {}, QPoint(399, 299));
        EXPECT_EQ(index.GetSelectionCount(), 2);
    }
}

// A solid JPEG of the given colour, for a camera thumbnail that decodes.
camsim::Bytes SolidCameraJpeg(QColor colour) {
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return camsim::Bytes(bytes.begin(), bytes.end());
}

// Camera thumbnails that cannot be decoded (the simulator's stock bytes
// only look like JPEG) never come from the catalog. The sheet stops waiting
// for them: their cells end drawn without a picture, the good one is shown,
// the idle passes and the wake-up timer stop, and a later paint does not
// start the wait again.
TEST_F(CameraViewTest, ThumbnailsThatCannotBeDecodedEndTheWait) {
    camsim::Folder& folder = AddFolderWithPictures("A", 3);
    folder.pictures[1].thumbnail = SolidCameraJpeg(QColor(220, 20, 20));
    ConnectCamera();
    CameraSheetIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    Show(index.sheet);
    index.sheet.resize(700, 300);  // the three cells in one row
    QCoreApplication::processEvents();
    // However long the machine takes: what never settles ends the run.
    const auto settle = [&index] {
        while (index.sheet.HasIdleWork()) {
            index.sheet.OnIdleEvent();
            QCoreApplication::processEvents();
            if (!index.sheet.WantsIdlePasses()) QTest::qWait(5);
        }
        return !index.sheet.HasIdleWork();
    };
    ASSERT_TRUE(settle()) << index.sheet.GetPendingKeys().size() << " cells still wait";
    EXPECT_FALSE(index.sheet.WantsIdlePasses());
    EXPECT_FALSE(index.sheet.GetThumbnailWait().IsWaiting());
    EXPECT_NE(QzCS_ThumbnailImage(index.GetKeyAt(1), 0), nullptr);

    const QColor background = index.sheet.palette().color(QPalette::Button);
    const QImage shot = index.sheet.grab().toImage();
    for (int position = 0; position < 3; ++position) {
        QzRect cell{};
        ASSERT_TRUE(index.sheet.GetKeyCellRect(index.GetKeyAt(position), &cell));
        // The middle of the picture box, above the caption lines.
        const QColor centre = shot.pixelColor((cell.left + cell.right) / 2, cell.top + 10 + 60 / 2);
        if (position == 1) {
            EXPECT_GT(centre.red(), 180) << centre.name().toStdString();
            EXPECT_LT(centre.green(), 80) << centre.name().toStdString();
        } else {
            EXPECT_EQ(centre, background) << position << " " << centre.name().toStdString();
        }
    }

    // A later paint draws the same cells and waits for nothing.
    index.sheet.repaint();
    QCoreApplication::processEvents();
    EXPECT_TRUE(index.sheet.GetPendingKeys().empty());
    EXPECT_FALSE(index.sheet.HasIdleWork());
}

// The table with a thumbnail column waits the same way and stops the same
// way: the undecodable rows end with an empty thumbnail cell.
TEST_F(CameraViewTest, TableRowsWhoseThumbnailCannotBeDecodedEndTheWait) {
    VelmoraCameraContactSheetTable::SetColumnSettings(
        {[] {
             return std::vector<int>{QzXContactSheetTableColumns::kNameColumn,
                                     QzXContactSheetTableColumns::kThumbnailColumn};
         },
         {}});
    camsim::Folder& folder = AddFolderWithPictures("A", 3);
    folder.pictures[1].thumbnail = SolidCameraJpeg(QColor(20, 20, 220));
    ConnectCamera();
    CameraSheetIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    index.SetViewMode(QzXContactSheetDocument::kViewTable);
    Show(index.table);
    index.table.repaint();
    QCoreApplication::processEvents();
    ASSERT_FALSE(index.table.GetPendingKeys().empty()) << "the rows wait for thumbnails";
    while (index.table.HasIdleWork()) {
        index.table.OnIdleEvent();
        QCoreApplication::processEvents();
        if (!index.table.WantsIdlePasses()) QTest::qWait(5);
    }
    ASSERT_FALSE(index.table.HasIdleWork())
        << index.table.GetPendingKeys().size() << " rows still wait";
    EXPECT_FALSE(index.table.GetThumbnailWait().IsWaiting());
    EXPECT_NE(QzCS_ThumbnailImage(index.GetKeyAt(1), 0), nullptr);
    index.table.repaint();
    QCoreApplication::processEvents();
    EXPECT_TRUE(index.table.GetPendingKeys().empty());
}

// The camera catalog makes no thumbnails in the background: the sheet and
// the table make the thumbnails of waiting cells on demand, one per idle
// pass, without first waiting a second for the server. Idle passes alone,
// with no time let pass, bring every thumbnail.
TEST_F(CameraViewTest, CameraThumbnailsComeOnePerIdlePassWithoutWaiting) {
    VelmoraCameraContactSheetTable::SetColumnSettings(
        {[] {
             return std::vector<int>{QzXContactSheetTableColumns::kNameColumn,
                                     QzXContactSheetTableColumns::kThumbnailColumn};
         },
         {}});
    camsim::Folder& folder = AddFolderWithPictures("A", 3);
    for (auto& picture : folder.pictures) picture.thumbnail = SolidCameraJpeg(QColor(20, 200, 20));
    ConnectCamera();
    for (const bool table : {false, true}) {
        SCOPED_TRACE(table ? "table" : "sheet");
        CameraSheetIndex index;
        ASSERT_TRUE(index.Open("\\A"));
        if (table) {
            index.SetViewMode(QzXContactSheetDocument::kViewTable);
            Show(index.table);
            index.table.repaint();
        } else {
            Show(index.sheet);
            index.sheet.resize(700, 300);
            index.sheet.repaint();
        }
        QCoreApplication::processEvents();
        for (int pass = 0; pass < 12; ++pass) {
            if (table)
                index.table.OnIdleEvent();
            else
                index.sheet.OnIdleEvent();
            QCoreApplication::processEvents();
        }
        for (int position = 0; position < 3; ++position)
            EXPECT_NE(QzCS_ThumbnailImage(index.GetKeyAt(position), 0), nullptr) << position;
        EXPECT_FALSE(table ? index.table.HasIdleWork() : index.sheet.HasIdleWork());
    }
}

}  // namespace
