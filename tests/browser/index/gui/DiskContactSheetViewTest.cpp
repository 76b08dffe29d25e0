// The folder index's sheet of thumbnails on screen (offscreen platform) over
// a real folder and the real folder server: captions, number marks, comment
// tooltips, and the sound mark that plays without selecting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <string>
#include <vector>

#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "core/tiled/QzTmm.h"
#include "framework/services/QzXSoundPlayer.h"
#include "platform/ui/QzContextMenu.h"
#include "tests/app/AppTestSupport.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// A player that only records what it was asked to play.
class RecordingPlayer : public QzXSoundPlayer
{
public:
    explicit RecordingPlayer(std::vector<std::string>* opened) : opened_(opened) {}
    int OpenMovie(const QString& path, int) override {
        opened_->push_back(path.toStdString());
        return 1;
    }
    int Play(int) override { return 1; }
    int IsDone() override { return 0; }
    void Stop() override {}
    void Close() override {}

private:
    std::vector<std::string>* opened_;
};

class DiskSheetIndex : public IndexTest::FolderIndex
{
public:
    DiskSheetIndex() {
        SetViews(&view, &table);
        view.AttachDocument(this);
    }
    VelmoraDiskContactSheet view;
};

QPoint DiskCellCentre(const QzRect& rect) {
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class DiskContactSheetView : public ::testing::Test
{
protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "disk_sheet";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // lives as long as the test program
        }
        ASSERT_EQ(TmmInitialize(0, 256 * kTmmTileBytes, 0, nullptr, nullptr), kQzOk);
        QzXSoundPlayer::SetFactory([this] { return new RecordingPlayer(&opened); });
    }
    void TearDown() override {
        QzXSoundPlayer::SetFactory({});
        TmmTerminate();
    }
    std::vector<std::string> opened;
};

TEST_F(DiskContactSheetView, LongNamesWithoutSoundAreShortened) {
    const struct {
        const char* name;
        bool sound;
        const char* caption;
    } cases[] = {
        {"abcdefghijklmnopq.jpg", false, "abcdefghijklm..."},  // 21 characters
        {"abcdefghijklmnopq.jpg", true, "abcdefghijklmnopq.jpg"},
        {"abcdefghijkl.jpg", false, "abcdefghijkl.jpg"},  // exactly 16
        {"abcdefghijklm.jpeg", false, "abcdefghijklm..."},
        {"a.jpg", false, "a.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelmoraDiskContactSheet::CaptionText(QLatin1String(c.name), c.sound),
                  QLatin1String(c.caption))
            << c.name;
}

TEST_F(DiskContactSheetView, MarksAndTooltipsComeFromTheCatalog) {
    TestTempDir dir;
    ImageFileTest::WriteFile(
        dir.Path("pano.jpg"),
        DiskServerTest::RedJpeg(64, 48, 0, 0, {{0xE1, DiskServerTest::ExifSegment()}}));
    ImageFileTest::WriteFile(dir.Path("plain.jpg"), DiskServerTest::RedJpeg(64, 48));
    // The same block with its comment's 25 blanks written over.
    std::string exif = DiskServerTest::ExifSegment();
    const size_t blanks = exif.find(std::string(25, ' '));
    ASSERT_NE(blanks, std::string::npos);
    exif.replace(blanks, 25, "Kyoto in May 2001, a trip");
    ImageFileTest::WriteFile(dir.Path("kyoto.jpg"),
                             DiskServerTest::RedJpeg(64, 48, 0, 0, {{0xE1, exif}}));
    DiskSheetIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    EXPECT_EQ(index.view.ToolTipText(index.KeyNamed("kyoto.jpg")),
              QStringLiteral("Kyoto in May 2001, a triphi"));
    const int32_t pano = index.KeyNamed("pano.jpg");
    const int32_t plain = index.KeyNamed("plain.jpg");
    // The panorama's second picture is numbered 2.
    EXPECT_EQ(index.view.MarkTexts(pano), std::vector<QString>{QStringLiteral("2")});
    EXPECT_TRUE(index.view.MarkTexts(plain).empty());
    // A comment of blanks is no comment, and no comment gives no tooltip.
    EXPECT_TRUE(index.view.ToolTipText(pano).isEmpty());
    EXPECT_TRUE(index.view.ToolTipText(plain).isEmpty());
}

TEST_F(DiskContactSheetView, TheSoundMarkPlaysAndKeepsTheSelection) {
    TestTempDir dir;
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(64, 48));
    ImageFileTest::WriteFile(dir.Path("b.jpg"), DiskServerTest::RedJpeg(64, 48));
    ImageFileTest::WriteFile(dir.Path("b.wav"), "RIFF");
    DiskSheetIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.view.resize(400, 300);
    index.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&index.view));
    QCoreApplication::processEvents();
    const int32_t a = index.KeyNamed("a.jpg");
    const int32_t b = index.KeyNamed("b.jpg");
    index.SelectKey(a);
    EXPECT_EQ(index.view.SoundMarkRect(a).Width(), 0);
    const QzRect mark = index.view.SoundMarkRect(b);
    ASSERT_EQ(mark.Width(), VelmoraDiskContactSheet::kMarkSize);

    // Released elsewhere: nothing plays.
    index.view.OnButtonDown(DiskCellCentre(mark), 0, 0);
    QzRect cell{};
    ASSERT_TRUE(index.view.GetKeyCellRect(b, &cell));
    index.view.OnButtonUp(QPoint(cell.left + 2, cell.bottom - 2), 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(index.view.GetPlayingKey(), -1);

    // Pressed and released on the mark: b's sound plays, a stays selected.
    index.view.OnButtonDown(DiskCellCentre(mark), 0, 0);
    index.view.OnButtonUp(DiskCellCentre(mark), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], dir.Path("b.wav"));
    EXPECT_EQ(index.view.GetPlayingKey(), b);
    EXPECT_EQ(index.GetSelection(), std::vector<int32_t>{a});
    index.view.OnSoundStopped();
    EXPECT_EQ(index.view.GetPlayingKey(), -1);

    // A press on the picture itself still selects it.
    index.view.OnButtonDown(DiskCellCentre(cell), 0, 0);
    index.view.OnButtonUp(DiskCellCentre(cell), 0);
    EXPECT_TRUE(index.IsSelected(b));
}

// The menus each right click showed, and the texts of their items.
class ContextMenuRecorder
{
public:
    ContextMenuRecorder() {
        QzSetContextMenuRunner([this](QMenu& menu, QPoint) {
            shown.push_back(menu.objectName());
            if (!choose.isEmpty())
                for (QAction* action : menu.actions())
                    if (action->text() == choose) action->trigger();
        });
    }
    ~ContextMenuRecorder() { QzSetContextMenuRunner({}); }
    std::vector<QString> shown;
    QString choose;  // the item to pick, when one is named
};

// A right click on a picture selects it alone unless it is selected
// already, then shows the menu of one picture or of several; beside the
// pictures it keeps the selection and shows the sheet's menu, whose items
// reach the index. The table does the same by rows.
TEST_F(DiskContactSheetView, RightClicksShowTheMenuOfWhatTheyHit) {
    app_test::ProgramStrings menus;  // the menus come from the program's resources
    ASSERT_TRUE(menus.IsOpen());
    TestTempDir dir;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ImageFileTest::WriteFile(dir.Path(name), DiskServerTest::RedJpeg(64, 48));
    DiskSheetIndex index;
    VelmoraDiskContactSheetTable table;
    index.SetViews(&index.view, &table);
    table.AttachDocument(&index);
    ASSERT_TRUE(index.Open(dir.path()));
    for (QWidget* view : {static_cast<QWidget*>(&index.view), static_cast<QWidget*>(&table)}) {
        view->resize(600, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    QCoreApplication::processEvents();
    const int32_t a = index.KeyNamed("a.jpg"), b = index.KeyNamed("b.jpg");
    QzRect cellA{}, cellB{}, rowA{}, rowB{};
    ASSERT_TRUE(index.view.GetKeyCellRect(a, &cellA));
    ASSERT_TRUE(index.view.GetKeyCellRect(b, &cellB));
    ASSERT_TRUE(table.GetKeyRowRect(a, &rowA));
    ASSERT_TRUE(table.GetKeyRowRect(b, &rowB));
    const QPoint besideSheet(590, 390), belowRows(300, 390);

    const auto menu = [](int id) { return QStringLiteral("IndexMenu%1").arg(id); };
    struct Case {
        QWidget* view;
        QPoint at;
        std::vector<int32_t> before, after;
        int shown;
    };
    const Case cases[] = {
        {&index.view, DiskCellCentre(cellB), {a}, {b}, QzIndexMenu::kOnePicture},
        {&index.view, DiskCellCentre(cellA), {a, b}, {a, b}, QzIndexMenu::kSeveralPictures},
        {&index.view, besideSheet, {a}, {a}, QzIndexMenu::kNoPicture},
        {&table, DiskCellCentre(rowB), {a}, {b}, QzIndexMenu::kOnePicture},
        {&table, DiskCellCentre(rowA), {a, b}, {a, b}, QzIndexMenu::kSeveralPictures},
        {&table, belowRows, {b}, {b}, QzIndexMenu::kNoPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        ContextMenuRecorder recorder;
        index.ClearSelection();
        for (int32_t key : c.before) index.AddToSelection(key);
        QTest::mouseClick(c.view, Qt::RightButton, {}, c.at);
        ASSERT_EQ(recorder.shown.size(), 1u);
        EXPECT_EQ(recorder.shown[0], menu(c.shown));
        std::vector<int32_t> selected = index.GetSelection();
        std::sort(selected.begin(), selected.end());
        std::vector<int32_t> expected = c.after;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
    }

    // An item of the sheet's menu reaches the index through the view.
    ContextMenuRecorder recorder;
    recorder.choose = QStringLiteral("Select &All");
    index.ClearSelection();
    QTest::mouseClick(&index.view, Qt::RightButton, {}, besideSheet);
    EXPECT_EQ(index.GetSelectionCount(), 3);
}

}  // namespace
