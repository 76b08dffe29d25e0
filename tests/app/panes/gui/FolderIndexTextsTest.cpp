// The texts of the folder index window as the user reads them: counts in
// the singular for one picture, the Find dialog's labels, the titles of the
// windows that show work in progress and play movies, and the table's
// columns wide enough for what they show.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <functional>

#include "app/slideshow/QzXSlideShow.h"
#include "browser/find/QzXFindImageDlg.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/index/QzXContactSheet.h"
#include "browser/index/QzXContactSheetTable.h"
#include "browser/index/QzXFolderLoadProgress.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzCProgressDlg.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "media/dialogs/QzPlayMovieDlg.h"
#include "resources/QzStringIds.h"
#include "tests/app/ProgramWindowsTestSupport.h"
#include "tests/media/dialogs/MediaDialogTestSupport.h"

namespace {

using namespace program_test;

using FolderIndexTexts = ProgramTest;

// Calls act with the next top-level widget of type Widget that is shown, as
// soon as it is; the timer goes with the first call.
template <class Widget>
void WhenShown(std::function<void(Widget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* wanted = dynamic_cast<Widget*>(window);
            if (!wanted || !wanted->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            act(wanted);
            return;
        }
    });
    timer->start();
}

// Notes the title of every window of type Widget as it comes up.
template <class Widget>
struct ShownTitles : QObject {
    QStringList titles;
    ShownTitles() { qApp->installEventFilter(this); }
    ~ShownTitles() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* window = dynamic_cast<Widget*>(watched)) titles << window->windowTitle();
        return false;
    }
};

// Clicks the picture at position of the index's sheet, then double-clicks
// it, as a user picks a picture and opens it.
void OpenPicture(VelmoraDiskContactSheetDocument* index, int position) {
    auto* sheet = dynamic_cast<QzXContactSheet*>(index->GetViews().front());
    ASSERT_NE(sheet, nullptr);
    QzRect cell;
    ASSERT_TRUE(sheet->GetKeyCellRect(index->GetKeyAt(position), &cell));
    const QPoint middle((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, middle);
    QTest::mouseDClick(sheet, Qt::LeftButton, {}, middle);
}

}  // namespace

TEST_F(FolderIndexTexts, OnePictureIsCountedInTheSingular) {
    struct Case {
        int pictures;
        const char* count;
        const char* ask;
    };
    const Case cases[] = {
        {1, "1 picture", "Delete the selected picture?"},
        {2, "2 pictures", "Delete the 2 selected pictures?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TearDown();
        SetUp();
        TestTempDir dir;
        for (int i = 0; i < c.pictures; ++i)
            ASSERT_TRUE(WriteBytes(dir.Path("p" + std::to_string(i) + ".jpg"),
                                   CameraJpeg(160, 120, QColor(90, 90, 200), "p")));
        ASSERT_NE(StartIn(dir.path(), c.pictures), nullptr);
        auto* pane = Frame()->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPane1"));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->text(), QString::fromLatin1(c.count));

        QString asked;
        const QzMessageBoxHandler previous =
            QzSetMessageBoxHandler([&asked](const QzMessageBoxRequest& request) {
                asked = request.text;
                return QMessageBox::No;
            });
        ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kSelectAll));
        ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kDelete));
        QzSetMessageBoxHandler(previous);
        EXPECT_EQ(asked, QString::fromLatin1(c.ask));
        EXPECT_EQ(app_->GetFolderIndexDocument()->GetCount(), c.pictures);
    }
}

TEST_F(FolderIndexTexts, FindShowsItsLabelsWithTheirKeys) {
    TestTempDir dir;
    ASSERT_TRUE(WriteBytes(dir.Path("a.jpg"), CameraJpeg(160, 120, Qt::darkCyan, "a")));
    ASSERT_NE(StartIn(dir.path(), 1), nullptr);
    // What the dialog shows, read while it is up.
    bool found = false;
    QString text;
    bool keyReachesFolder = false;
    WhenShown<QzXFindImageDlg>([&](QzXFindImageDlg* find) {
        for (QLabel* label : find->findChildren<QLabel*>()) {
            if (label->text().remove('&') != QStringLiteral("Look in:")) continue;
            found = true;
            text = label->text();
            // The label's key reaches the folder box, which an '&' shown as
            // it is never does.
            keyReachesFolder = label->buddy() && label->buddy() == find->findChild<QComboBox*>();
        }
        find->reject();
    });
    ChooseMenuCommand(Frame(), QzIndexCmd::kFindPictures);
    ASSERT_TRUE(found);
    EXPECT_EQ(text, QStringLiteral("&Look in:"));
    EXPECT_TRUE(keyReachesFolder);
}

TEST_F(FolderIndexTexts, WindowsOfWorkInProgressAndMoviesSayWhatTheyShow) {
    TestTempDir dir;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WriteBytes(dir.Path("p" + std::to_string(i) + ".jpg"),
                               CameraJpeg(160, 120, QColor(200, 90, 60), "p")));
    ASSERT_TRUE(media_dialog_test::MakeGreyMovie(dir.Path("walk.mov"), 32, 24, 3, 2));
    VelmoraDiskContactSheetDocument* index = StartIn(dir.path(), 4);
    ASSERT_NE(index, nullptr);
    const QString title = app_->GetAppFrame()->GetAppTitle();

    // A movie opened from the index plays under its own name.
    ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kSortName));
    QString playing;
    WhenShown<QzPlayMovieDlg>([&playing](QzPlayMovieDlg* dialog) {
        playing = dialog->windowTitle();
        dialog->reject();
    });
    OpenPicture(index, 3);
    ASSERT_TRUE(WaitFor([&playing] { return !playing.isEmpty(); }));
    EXPECT_EQ(playing, QStringLiteral("walk.mov"));

    // Reading the folder again, shown at once.
    const int delay = QzXFolderLoadProgress::SetShowDelay(0);
    QStringList reading;
    {
        ShownTitles<QProgressDialog> shown;
        ASSERT_TRUE(ChooseMenuCommand(Frame(), qzvelmora::kCmdRefresh));
        reading = shown.titles;
    }
    QzXFolderLoadProgress::SetShowDelay(delay);
    EXPECT_EQ(reading, QStringList{QStringLiteral("Reading ") + index->GetLocation()});

    // The progress of any long work through the program's own dialog.
    {
        QzXProgress work(app_->GetUIContext());
        work.SetRange(0, 2);
        work.SetText("Saving kyoto.jpg");
        work.SetPos(1);
        QzCProgressDlg* dialog = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<QzCProgressDlg*>(window)) dialog = progress;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Saving kyoto.jpg"));
        EXPECT_NE(dialog->windowTitle(), title);
    }
}

TEST_F(FolderIndexTexts, TableColumnsAreWideEnoughForTheirTexts) {
    TestTempDir dir;
    ASSERT_TRUE(WriteBytes(dir.Path("a-rather-long-name-from-the-camera-0001.jpg"),
                           CameraJpeg(3000, 2000, Qt::darkGreen, "a", "2004:12:24 18:00:00")));
    ASSERT_TRUE(WriteBytes(dir.Path("b.jpg"), CameraJpeg(640, 480, Qt::darkRed, "b")));
    VelmoraDiskContactSheetDocument* index = StartIn(dir.path(), 2);
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(ChooseMenuCommand(Frame(), QzIndexCmd::kViewTable));
    auto* table = dynamic_cast<QzXContactSheetTable*>(index->GetTableView());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    const QFontMetrics metrics(QApplication::font("QMenu"), table);
    const auto& columns = table->GetColumns().Columns();
    ASSERT_GE(columns.size(), 3u);
    for (const QzXContactSheetColumn& column : columns) {
        SCOPED_TRACE(column.type);
        QzString title;
        title.LoadResourceString(column.titleId);
        EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(title.GetText())) + 6, column.width);
        for (int row = 0; row < index->GetCount(); ++row) {
            QzString text;
            if (!index->GetColumnText(column.type, index->GetKeyAt(row), &text)) continue;
            // A cell's text sits 2 pixels inside the cell on either side.
            EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(text.GetText())) + 4,
                      column.width)
                << text.GetText();
        }
    }
}
