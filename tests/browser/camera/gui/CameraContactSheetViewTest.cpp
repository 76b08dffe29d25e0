// The camera index's views offscreen on the simulated camera: captions cut
// for the sound mark, the sound mark playing and returning, the table
// drawing no rows once the connection loss is reported, and what a right
// click selects and offers.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browser/camera/VelmoraCameraContactSheet.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheetTableColumns.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "framework/services/QzXSoundPlayer.h"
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

// A right click on an unselected picture selects it alone and offers the
// one-picture menu; on a selected one the selection stays; beside the
// pictures the sheet's own commands.
TEST_F(CameraViewTest, ARightClickSelectsAndOffersItsMenu) {
    AddFolderWithPictures("A", 3);
    ConnectCamera();
    CameraSheetIndex index;
    ASSERT_TRUE(index.Open("\\A"));
    Show(index.sheet);
    QzRect first{}, second{};
    ASSERT_TRUE(index.sheet.GetKeyCellRect(index.GetKeyAt(0), &first));
    ASSERT_TRUE(index.sheet.GetKeyCellRect(index.GetKeyAt(1), &second));
    index.SelectKey(index.GetKeyAt(1));
    index.AddToSelection(index.GetKeyAt(2));

    std::vector<unsigned> ids = index.sheet.PrepareContextMenu(CameraCellCentre(first));
    EXPECT_EQ(index.GetSelection(), std::vector<int32_t>{index.GetKeyAt(0)});
    EXPECT_EQ(ids, VelmoraCameraViewMenu::CommandsFor(1, true));
    EXPECT_NE(std::find(ids.begin(), ids.end(), QzIndexCmd::kProperties), ids.end());

    index.SelectAll();
    ids = index.sheet.PrepareContextMenu(CameraCellCentre(second));
    EXPECT_EQ(index.GetSelectionCount(), 3);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), QzIndexCmd::kProperties), ids.end());

    ids = index.sheet.PrepareContextMenu(QPoint(399, 299));
    EXPECT_EQ(ids, VelmoraCameraViewMenu::CommandsFor(3, false));

    // The menu's items are the document's commands, enabled by its rules.
    std::unique_ptr<QMenu> menu(
        VelmoraCameraViewMenu::Build(VelmoraCameraViewMenu::CommandsFor(3, true), &index, nullptr));
    ASSERT_EQ(menu->actions().size(), 5);
    for (QAction* action : menu->actions()) {
        EXPECT_FALSE(action->text().isEmpty());
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
}

}  // namespace
