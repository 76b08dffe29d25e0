// The template picker: which files of a folder it lists (and that odd files
// never hold it up), its scrolling, placing the photo with zoom and drag,
// the browse button's folder, and the templates the build ships.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/views/QzXTemplateImage.h"
#include "editing/dialogs/QzXFilterTemplateDialog.h"
#include "framework/controls/QzCFolderPickerDialog.h"
#include "framework/drawing/QzCursor.h"
#include "tests/editing/dialogs/gui/TemplatePickerTestSupport.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace {

namespace fs = std::filesystem;
using template_picker_test::TemplateJpeg;
using template_picker_test::WriteBytes;

class QzXFilterTemplateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        template_picker_test::RegisterPictureKinds(kinds_);
        QzXFilterTemplateDialog::SetLastFolder(QString());
        photo_.reset(image_doc_test::MakeTmmPicture(1600, 1200, 30, 140, 220));
        ASSERT_NE(photo_, nullptr);
    }
    void TearDown() override { QzXFilterTemplateDialog::SetLastFolder(QString()); }

    // A folder with count templates named t0.jpg, t1.jpg, ...
    std::string TemplateFolder(const std::string& name, int count) {
        const std::string folder = temp_.Path(name);
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i)
            WriteBytes(folder + "/t" + std::to_string(i) + ".jpg", TemplateJpeg());
        return folder;
    }
    std::unique_ptr<QzXFilterTemplateDialog> OpenOn(const std::string& folder) {
        QzXFilterTemplateDialog::SetLastFolder(QString::fromStdString(folder));
        return std::make_unique<QzXFilterTemplateDialog>(&templ_, photo_.get(), &kinds_);
    }

    image_doc_test::ImageDocWorld world_;
    QzXFileManagerList kinds_;
    TestTempDir temp_;
    std::unique_ptr<QzXImage> photo_;
    QzXTemplateImage templ_;
};

TEST_F(QzXFilterTemplateDialogTest, ListsOnlyTemplatesAndNeverWaitsOnOddFiles) {
    const std::string folder = TemplateFolder("mixed", 2);
    WriteBytes(folder + "/grey.jpg", TemplateJpeg(640, 480, 1));
    WriteBytes(folder + "/large.jpg", TemplateJpeg(800, 600));
    WriteBytes(folder + "/notes.jpg", "These are not the pixels you are looking for.\n");
    WriteBytes(folder + "/.hidden.jpg", TemplateJpeg());
    WriteBytes(folder + "/readme.txt", TemplateJpeg());  // a template, but not a picture name
    // A real template followed by 60 MB (sparse): opened, it would be listed.
    WriteBytes(folder + "/huge.jpg", TemplateJpeg());
    ASSERT_EQ(::truncate((folder + "/huge.jpg").c_str(), 60 * 1024 * 1024), 0);
    const std::string fifo = folder + "/pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    fs::create_directory(folder + "/sub.jpg");
    fs::create_directory_symlink(folder + "/sub.jpg", folder + "/dirlink.jpg");

    // A writer waits at the pipe: should the scan open it, the writer is let
    // through and tells so (and the scan reads an empty pipe instead of
    // hanging). Otherwise the test's own reader lets the writer go at the end.
    std::atomic<bool> finishing{false};
    std::atomic<bool> openedByScan{false};
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (!finishing) openedByScan = true;
        if (fd >= 0) ::close(fd);
    });
    auto dialog = OpenOn(folder);
    finishing = true;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0) ::close(reader);

    EXPECT_FALSE(openedByScan) << "the scan opened the pipe";
    ASSERT_EQ(dialog->Count(), 2);
    EXPECT_EQ(dialog->FileAt(0), QString::fromStdString(folder + "/t0.jpg"));
    EXPECT_EQ(dialog->FileAt(1), QString::fromStdString(folder + "/t1.jpg"));
    EXPECT_EQ(dialog->Selected(), 0);
    EXPECT_EQ(dialog->Mode(), QzXFilterTemplateDialog::kMove);
    EXPECT_TRUE(dialog->ModeButton(QzXFilterTemplateDialog::kMove)->isChecked());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());  // no template used yet
}

TEST_F(QzXFilterTemplateDialogTest, ScrollRangeIsCountLessVisibleRows) {
    struct Case {
        int templates;
        bool scrollable;
    };
    for (const Case c : {Case{0, false}, Case{3, false}, Case{5, true}, Case{9, true}}) {
        SCOPED_TRACE(c.templates);
        auto dialog = OpenOn(TemplateFolder("n" + std::to_string(c.templates), c.templates));
        const int rows = dialog->VisibleRows();
        ASSERT_EQ(rows, (dialog->ListArea()->height() - 4) / (72 + 16));
        ASSERT_EQ(rows, 3);
        EXPECT_EQ(dialog->Count(), c.templates);
        QScrollBar* bar = dialog->ScrollBar();
        EXPECT_EQ(bar->isEnabled(), c.scrollable);
        EXPECT_EQ(bar->maximum(), std::max(0, c.templates - rows));
        if (!c.scrollable) continue;
        // A line down, a page down that stops at the end, a line up.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(dialog->FirstVisible(), 1);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(dialog->FirstVisible(), std::min(1 + rows, c.templates - rows));
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        const int first = std::min(1 + rows, c.templates - rows) - 1;
        EXPECT_EQ(dialog->FirstVisible(), first);
        // The first visible template sits in the top cell; cells are 88 apart.
        EXPECT_EQ(dialog->CellRect(first), QRect(18, 18, 96, 72));
        EXPECT_EQ(dialog->CellRect(first + 1), QRect(18, 18 + 88, 96, 72));
        EXPECT_TRUE(dialog->CellRect(first - 1).isEmpty());
    }
}

TEST_F(QzXFilterTemplateDialogTest, ClicksSelectAndADoubleClickUsesTheTemplate) {
    auto dialog = OpenOn(TemplateFolder("click", 4));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QPoint second = dialog->CellRect(1).center();
    QTest::mouseClick(dialog->ListArea(), Qt::LeftButton, {}, second);
    EXPECT_EQ(dialog->Selected(), 1);
    EXPECT_FALSE(dialog->TemplateAttached());
    QTest::mouseDClick(dialog->ListArea(), Qt::LeftButton, {}, second);
    EXPECT_TRUE(dialog->TemplateAttached());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // Between cells nothing changes.
    QTest::mouseClick(dialog->ListArea(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog->Selected(), 1);
}

TEST_F(QzXFilterTemplateDialogTest, ThePhotoIsPlacedZoomedAndDraggedInTheWindow) {
    auto dialog = OpenOn(TemplateFolder("place", 1));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Before a template the photo itself is fitted into the area inset by 2.
    const QRect box = dialog->PhotoArea()->rect().adjusted(2, 2, -2, -2);
    double scale = std::min(box.width() / 1600.0, box.height() / 1200.0);
    EXPECT_DOUBLE_EQ(dialog->PreviewScale(), scale);

    dialog->UseSelected();
    ASSERT_TRUE(dialog->TemplateAttached());
    // The template is previewed at a third of its size: 213 x 160.
    ASSERT_EQ(templ_.GetWidth(), 640 / 3);
    ASSERT_EQ(templ_.GetHeight(), 480 / 3);
    scale = std::min(box.width() / 213.0, box.height() / 160.0);
    const int w = int(213 * scale), h = int(160 * scale);
    EXPECT_EQ(dialog->DrawingRect(),
              QRect(box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2, w, h));

    // The window at a third, and the photo fitted to cover it.
    const int winW = 480 / 3 - 160 / 3, winH = 368 / 3 - 112 / 3;
    ASSERT_EQ(templ_.GetWindow().Width(), winW);
    ASSERT_EQ(templ_.GetWindow().Height(), winH);
    const double fit = std::max(double(winW) / 1600, double(winH) / 1200);
    int placedW = int(fit * 1600), placedH = int(fit * 1200);
    EXPECT_EQ(templ_.GetPlacedSize().right, placedW);
    EXPECT_EQ(templ_.GetPlacedSize().bottom, placedH);

    // Zoom in twice at the window's centre: each click x 1.1, truncated.
    const QPoint centre =
        dialog->DrawingRect().topLeft() + QPoint(int((templ_.GetWindow().left + winW / 2) * scale),
                                                 int((templ_.GetWindow().top + winH / 2) * scale));
    QTest::mouseClick(dialog->ModeButton(QzXFilterTemplateDialog::kZoomIn), Qt::LeftButton);
    ASSERT_EQ(dialog->Mode(), QzXFilterTemplateDialog::kZoomIn);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(dialog->PhotoArea(), Qt::LeftButton, {}, centre);
        placedW = int(placedW * 1.1), placedH = int(placedH * 1.1);
        EXPECT_EQ(templ_.GetPlacedSize().right, placedW);
        EXPECT_EQ(templ_.GetPlacedSize().bottom, placedH);
    }
    // One zoom out: x 0.9, still covering the window.
    QTest::mouseClick(dialog->ModeButton(QzXFilterTemplateDialog::kZoomOut), Qt::LeftButton);
    QTest::mouseClick(dialog->PhotoArea(), Qt::LeftButton, {}, centre);
    placedW = int(placedW * 0.9), placedH = int(placedH * 0.9);
    ASSERT_GE(placedW, winW);
    EXPECT_EQ(templ_.GetPlacedSize().right, placedW);
    EXPECT_EQ(templ_.GetPlacedSize().bottom, placedH);

    // Dragging right and down by 6 pixels (4 at the preview's scale of 1.5)
    // moves the photo with the pointer: the part shown moves left and up,
    // as far as the placed photo allows.
    ASSERT_DOUBLE_EQ(scale, 1.5);
    QTest::mouseClick(dialog->ModeButton(QzXFilterTemplateDialog::kMove), Qt::LeftButton);
    const QzRect before = templ_.GetPlacement();
    QTest::mousePress(dialog->PhotoArea(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(dialog->PhotoArea(), centre + QPoint(6, 6));
    QTest::mouseRelease(dialog->PhotoArea(), Qt::LeftButton, {}, centre + QPoint(6, 6));
    const int dx = int((centre.x() + 6 - dialog->DrawingRect().left()) / 1.5) -
                   int((centre.x() - dialog->DrawingRect().left()) / 1.5);
    const int dy = int((centre.y() + 6 - dialog->DrawingRect().top()) / 1.5) -
                   int((centre.y() - dialog->DrawingRect().top()) / 1.5);
    ASSERT_EQ(dx, 4);
    EXPECT_EQ(templ_.GetPlacement().left, std::max(0, before.left - dx));
    EXPECT_EQ(templ_.GetPlacement().top, std::max(0, before.top - dy));
    EXPECT_NE(templ_.GetPlacement().left, before.left);
    // After the release a move drags nothing.
    const QzRect released = templ_.GetPlacement();
    QTest::mouseMove(dialog->PhotoArea(), centre - QPoint(20, 20));
    EXPECT_TRUE(QzRect::IsEqual(templ_.GetPlacement(), released));
}

TEST_F(QzXFilterTemplateDialogTest, TheCursorOverThePhotoShowsTheMode) {
    auto dialog = OpenOn(TemplateFolder("cursor", 1));
    const QPoint inside = dialog->DrawingRect().center();
    const QPoint outside(0, 0);
    ASSERT_FALSE(dialog->DrawingRect().contains(outside));
    // Without a template the photo cannot be moved: the normal cursor.
    dialog->PhotoMove(inside);
    EXPECT_EQ(QzGetCursorCode(), 0);
    dialog->UseSelected();
    ASSERT_TRUE(dialog->TemplateAttached());
    struct Case {
        int mode;
        QPoint at;
        int cursor;
    };
    const Case cases[] = {
        {QzXFilterTemplateDialog::kZoomOut, inside, 27},
        {QzXFilterTemplateDialog::kZoomIn, inside, 2},
        {QzXFilterTemplateDialog::kMove, inside, 7},
        {QzXFilterTemplateDialog::kZoomIn, outside, 0},
        {QzXFilterTemplateDialog::kMove, outside, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        dialog->SetMode(c.mode);
        dialog->PhotoMove(c.at);
        EXPECT_EQ(QzGetCursorCode(), c.cursor);
    }
    // Repainting the list in between leaves the mode's cursor in place.
    dialog->PhotoMove(inside);
    QImage surface(dialog->ListArea()->size(), QImage::Format_RGB32);
    QPainter painter(&surface);
    dialog->PaintList(painter);
    EXPECT_EQ(QzGetCursorCode(), 7);
    QzSetCursor(0);
}

TEST_F(QzXFilterTemplateDialogTest, ModeButtonsFollowThePalette) {
    auto dialog = OpenOn(TemplateFolder("palette", 0));
    auto inkOf = [&](int mode) {
        const QImage image =
            dialog->ModeButton(mode)->icon().pixmap(24, 24).toImage().convertToFormat(
                QImage::Format_ARGB32);
        return QColor(image.pixel(12, 12)).rgb();  // on the move arrows' cross
    };
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
    palette.setColor(QPalette::ButtonText, QColor(220, 20, 140));
    dialog->setPalette(palette);
    EXPECT_EQ(inkOf(QzXFilterTemplateDialog::kMove), QColor(10, 200, 30).rgb());  // active
    dialog->SetMode(QzXFilterTemplateDialog::kZoomIn);
    EXPECT_EQ(inkOf(QzXFilterTemplateDialog::kMove), QColor(220, 20, 140).rgb());
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 255));
    dialog->setPalette(palette);
    EXPECT_EQ(inkOf(QzXFilterTemplateDialog::kMove), QColor(0, 0, 255).rgb());
}

TEST_F(QzXFilterTemplateDialogTest, BrowseStartsAtThisRunsLastFolderAndTakesLongPaths) {
    // A folder path of about 300 characters, each name within the file
    // system's limit.
    std::string longFolder = temp_.path();
    while (longFolder.size() < 300) longFolder += "/" + std::string(60, 'd');
    fs::create_directories(longFolder);
    for (int i = 0; i < 2; ++i)
        WriteBytes(longFolder + "/template" + std::to_string(i) + ".jpg", TemplateJpeg());
    ASSERT_GE(longFolder.size(), 300u);

    std::vector<QString> starts;
    QString answer = QString::fromStdString(longFolder);
    QzFolderPickerHandler previous = QzSetFolderPickerHandler([&](QzFolderPickerRequest& request) {
        starts.push_back(request.startFolder);
        if (answer.isEmpty()) return false;
        request.chosen = answer;
        return true;
    });
    auto dialog = OpenOn(TemplateFolder("first", 1));
    QzXFilterTemplateDialog::SetLastFolder(QString());  // as at the program's start
    dialog->Browse();
    ASSERT_EQ(dialog->Count(), 2);
    EXPECT_EQ(dialog->TemplateFolder(), answer);
    EXPECT_EQ(QzXFilterTemplateDialog::LastFolder(), answer);
    dialog->UseSelected();
    EXPECT_TRUE(dialog->TemplateAttached());

    // The next picker opens on that folder, and its browse starts there; a
    // cancelled browse keeps the list.
    auto next = std::make_unique<QzXFilterTemplateDialog>(&templ_, photo_.get(), &kinds_);
    EXPECT_EQ(next->Count(), 2);
    answer.clear();
    next->Browse();
    EXPECT_EQ(next->Count(), 2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(starts[0].isEmpty());
    EXPECT_EQ(starts[1], QString::fromStdString(longFolder));
    QzSetFolderPickerHandler(std::move(previous));
}

TEST_F(QzXFilterTemplateDialogTest, TheBuildShipsTemplatesThePickerOpensFirst) {
    ASSERT_TRUE(QzXFilterTemplateDialog::LastFolder().isEmpty());
    auto dialog = std::make_unique<QzXFilterTemplateDialog>(&templ_, photo_.get(), &kinds_);
    EXPECT_GE(dialog->Count(), 3);
    for (int i = 0; i < dialog->Count(); ++i) {
        SCOPED_TRACE(dialog->FileAt(i).toStdString());
        EXPECT_TRUE(dialog->FileAt(i).startsWith(QzXFilterTemplateDialog::DefaultFolder()));
        dialog->SetSelected(i);
        dialog->UseSelected();
        ASSERT_TRUE(dialog->TemplateAttached());
        // Each has a window of its own, well inside the picture.
        templ_.SetPreviewScale(1);
        const QzRect window = templ_.GetWindow();
        EXPECT_GE(window.Width(), 200);
        EXPECT_GE(window.Height(), 150);
        EXPECT_LT(window.Width() * window.Height(), 640 * 480 * 3 / 4);
    }
}

}  // namespace
