// The open and save dialogs: the types they list, the open dialog's preview
// (an embedded thumbnail at once, otherwise a reduced picture from the
// worker, cancelled by a new selection; movies never decoded), the typed name
// winning over the last selection, and the save dialog keeping the name's
// extension in step with the chosen type.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/image/QzXMemoryImage.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/dialogs/QzFileDialogFilters.h"
#include "framework/dialogs/QzPreviewPane.h"
#include "framework/dialogs/QzXOpenDialog.h"
#include "framework/dialogs/QzXSaveAsDialog.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "tests/framework/support/ImageDocTestSupport.h"

namespace file_dialog_test {

// A picture with smooth colours that changes everywhere: R follows x, G
// follows y.
inline std::unique_ptr<QzXMemoryImage> Gradient(int width, int height) {
    // The caller owns the picture. It is filled one row at a time from a single buffer of three
    // bytes per pixel.
    auto picture = std::make_unique<QzXMemoryImage>();
    picture->Create(kQzPixRGB, width, height, nullptr);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // x is below width, so the result fits a byte: at width 640 the last column gives 639
            // * 255 / 640 = 254.
            row[size_t(x) * 3] = uint8_t(x * 255 / width);
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / height);
            row[size_t(x) * 3 + 2] = 90;
        }
        // Each rectangle is one line high, with its lower edge at y + 1 not included. The casts
        // limit both sides to 32767; the largest picture made here is 6000 wide.
        picture->PutPixels(row.data(), row.size(),
                           QzRect(0, int16_t(y), int16_t(width), int16_t(y + 1)), kQzChanThree, 1,
                           0);
    }
    return picture;
}

// Writes a JPEG, with its own small thumbnail when asked.
inline bool WriteJpeg(const std::string& path, int width, int height, bool thumbnail) {
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    auto picture = Gradient(width, height);
    if (thumbnail) {
        // The thumbnail is made before the picture is written, so that it can become part of the
        // same file. Without this branch the file has none, and a preview has to come from
        // decoding the picture.
        doc->SetMetadataKind(QzXJPEGImageDocFile::kMetaPictureInfo);
        if (doc->MakeThumbnail(picture.get()) != 0) return false;
    }
    doc->TakeImageInfo(picture.get());
    return doc->WriteImage(picture.get(), nullptr) == 0;
}

// Works like the JPEG writer but without a thumbnail. It answers true when the write returns 0.
inline bool WriteTiff(const std::string& path, int width, int height) {
    std::unique_ptr<QzXTiffImageDocFile> doc(
        static_cast<QzXTiffImageDocFile*>(QzXTiffImageDocFile::CreateQzXTiffImageDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    auto picture = Gradient(width, height);
    doc->TakeImageInfo(picture.get());
    return doc->WriteImage(picture.get(), nullptr) == 0;
}

// An open dialog that notes how each preview generation ended.
class WatchedOpenDialog : public QzXOpenDialog
{
public:
    std::atomic<int> done{0};
    std::atomic<int> withPicture{0};

protected:
    // Both counters change before the base class gets the preview, so the pointer is looked at
    // while it is certainly still valid. withPicture goes first: a reader that sees done raised
    // also sees the matching picture count.
    void OnThumbnailDone(QzXDocumentFile* file, QzXImage* preview) override {
        if (preview) ++withPicture;
        ++done;
        QzXOpenDialog::OnThumbnailDone(file, preview);
    }
};

// Runs the event loop until ready answers true, however long the machine
// takes (what never comes ends the run at its time-out).
inline bool WaitFor(const std::function<bool()>& ready) {
    // Events are processed here because the test holds the thread that would otherwise run the
    // event loop. The short sleep keeps the wait from using a whole processor core.
    while (!ready()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The preview shows the no-picture mark: its two diagonals in black.
inline bool ShowsPlaceholder(QzPreviewPane* pane) {
    // Samples the centre, where the diagonals cross, and a point 10 pixels in from the top left,
    // which lies on a diagonal of a square area. The centre is what tells the mark from a gradient
    // picture: red and green are near 127 there and blue is 90, a grey of about 121 and far above
    // 40, whereas the gradient is dark near its top left corner too.
    const QzRect r = pane->PreviewRect();
    const QImage& shown = pane->GetShown();
    const int mid = (r.left + r.right) / 2;
    const int midY = (r.top + r.bottom) / 2;
    return qGray(shown.pixel(mid, midY)) < 40 && qGray(shown.pixel(r.left + 10, r.top + 10)) < 40;
}

}  // namespace file_dialog_test

using file_dialog_test::ShowsPlaceholder;
using file_dialog_test::WaitFor;
using file_dialog_test::WatchedOpenDialog;

class QzXFileDialogsTest : public ::testing::Test
{
protected:
    // The world must have started before the file kinds are registered with its application. A
    // failed assertion here makes GoogleTest skip the test body, so no test runs without them.
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        ASSERT_TRUE(world_.App().RegisterDocumentFileKinds());
        // Messages are recorded and answered at once. A real message box would block the test
        // until somebody pressed a button.
        QzSetMessageBoxHandler([this](const QzMessageBoxRequest& r) {
            shown_.push_back(r.text);
            return QMessageBox::Ok;
        });
    }
    // The handler captures the fixture, and GoogleTest destroys the fixture after each test, so
    // the handler has to be taken out first.
    void TearDown() override { QzSetMessageBoxHandler({}); }
    QString Path(const char* name) { return QString::fromStdString(dir_.Path(name)); }

    image_doc_test::ImageDocWorld world_;
    TestTempDir dir_;
    QStringList shown_;
};

TEST_F(QzXFileDialogsTest, TheOpenDialogListsEveryKindAndChoosesAllApplicationFiles) {
    QzXOpenDialog open;
    ASSERT_TRUE(open.Prepare(kQzKindFamilyMask));
    const QStringList filters = open.GetFileDialog()->nameFilters();
    // Ends the test on another count, since entries up to index 3 are read below. The combined
    // entry comes last and is the one selected at the start.
    ASSERT_EQ(filters.size(), 4);
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*.jpg)"))) << filters[0].toStdString();
    EXPECT_TRUE(filters[1].endsWith(QStringLiteral("(*.tif)"))) << filters[1].toStdString();
    EXPECT_EQ(filters[3], QStringLiteral("All application files (*.jpg *.tif *.bmp)"));
    EXPECT_EQ(open.GetFileDialog()->selectedNameFilter(), filters[3]);
    EXPECT_TRUE(open.GetFileDialog()->testOption(QFileDialog::DontUseNativeDialog));
    // No kind matches: no dialog.
    QzXOpenDialog none;
    // Prepare answers false for a mask that fits no registered kind, so a caller has to check it
    // before using the dialog.
    EXPECT_FALSE(none.Prepare(0x00800000));
}

TEST_F(QzXFileDialogsTest, AnEmbeddedThumbnailShowsAtOnceWithoutAWorker) {
    ASSERT_TRUE(file_dialog_test::WriteJpeg(dir_.Path("thumb.jpg"), 640, 480, true));
    WatchedOpenDialog open;
    ASSERT_TRUE(open.Prepare(kQzKindFamilyMask));
    open.SetPreviewDelay(0);
    // Called directly in place of a click in the file list, so the test does not depend on the
    // list having read the folder.
    open.OnSelectionChanged(Path("thumb.jpg"));
    ASSERT_NE(open.GetHeldFile(), nullptr);
    // Drawing is the moment at which a worker would be started. The embedded thumbnail is enough
    // here, so no generation runs, in this dialog or elsewhere in the process, and done stays 0.
    open.GetPreviewPane()->Render();
    EXPECT_FALSE(open.IsBusy());
    EXPECT_FALSE(QzMThumbnailGenerator::IsRunningAnywhere());
    EXPECT_EQ(open.done.load(), 0);
    EXPECT_FALSE(ShowsPlaceholder(open.GetPreviewPane()));
    // What Finish returns belongs to the caller, even if the dialog was rejected. Deleting a null
    // pointer does nothing.
    delete open.Finish(QDialog::Rejected);
}

TEST_F(QzXFileDialogsTest, APictureWithoutThumbnailShowsTheMarkThenItsReducedPicture) {
    ASSERT_TRUE(file_dialog_test::WriteJpeg(dir_.Path("plain.jpg"), 640, 480, false));
    WatchedOpenDialog open;
    ASSERT_TRUE(open.Prepare(kQzKindFamilyMask));
    open.SetPreviewDelay(0);
    open.OnSelectionChanged(Path("plain.jpg"));
    QzPreviewPane* pane = open.GetPreviewPane();
    // Nothing is ready at the first drawing, so the mark appears and the picture is left to the
    // worker. The drawing after the wait shows the result.
    pane->Render();
    EXPECT_TRUE(ShowsPlaceholder(pane));
    // The wait ends when the held file has its image, not when done goes up: the counter is raised
    // before the base class has handled the preview.
    ASSERT_TRUE(WaitFor([&] { return open.GetHeldFile()->GetImage() != nullptr; }));
    EXPECT_EQ(open.withPicture.load(), 1);
    // 640 x 480 fitted into 160 x 160.
    EXPECT_EQ(open.GetHeldFile()->GetImage()->GetWidth(), 160);
    EXPECT_EQ(open.GetHeldFile()->GetImage()->GetHeight(), 120);
    pane->Render();
    EXPECT_FALSE(ShowsPlaceholder(pane));
    EXPECT_FALSE(open.IsBusy());
    delete open.Finish(QDialog::Rejected);
}

TEST_F(QzXFileDialogsTest, ANewSelectionCancelsTheDecodeBeforeTheFileGoes) {
    // 6000 x 4000 pixels are 72 million bytes of colour data, enough work for the decode to be
    // still running when the selection changes.
    ASSERT_TRUE(file_dialog_test::WriteTiff(dir_.Path("large.tif"), 6000, 4000));
    ASSERT_TRUE(file_dialog_test::WriteJpeg(dir_.Path("next.jpg"), 64, 48, false));
    WatchedOpenDialog open;
    ASSERT_TRUE(open.Prepare(kQzKindFamilyMask));
    open.SetPreviewDelay(60000);  // only the direct renders below start a worker
    open.OnSelectionChanged(Path("large.tif"));
    open.GetPreviewPane()->Render();
    ASSERT_TRUE(open.IsBusy());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the decode is under way

    // The old file may not go while a worker is busy with it, so the change of selection has to
    // end the worker before it returns. The checks below run with no wait in between.
    open.OnSelectionChanged(Path("next.jpg"));
    // The worker has ended (so the TIFF's document file could be deleted)
    // without a picture: cancelled, not waited for.
    EXPECT_FALSE(open.IsBusy());
    // A cancelled generation still reports its end exactly once, but with a null preview.
    EXPECT_EQ(open.done.load(), 1);
    EXPECT_EQ(open.withPicture.load(), 0);
    EXPECT_TRUE(::unlink(dir_.Path("large.tif").c_str()) == 0);
    delete open.Finish(QDialog::Rejected);
}

TEST_F(QzXFileDialogsTest, AMovieIsNeverDecoded) {
    class MovieFile : public QzXDocumentFile
    {
    public:
        // The kind is set in the constructor, so what Clone returns is a movie as well. This
        // matters because the generator hands a copy to GenerateThumbnail.
        MovieFile() { SetKind(0x200002); }
        QzXDocumentFile* Clone() const override { return new MovieFile; }
        // Opening succeeds, so a decode count of zero cannot come from a file that failed to open.
        int Open(QzProgress*) override { return 0; }
    };
    class Generator : public QzMThumbnailGenerator
    {
    public:
        std::atomic<int> done{0};
        std::atomic<int> decoded{0};

    protected:
        // The preview belongs to this method, which has to delete it. For a movie it is null, and
        // deleting null does nothing.
        void OnThumbnailDone(QzXDocumentFile*, QzXImage* preview) override {
            delete preview;
            ++done;
        }
        // Counts the attempt and then decodes as usual, so the count shows whether this step was
        // reached at all.
        QzXImage* GenerateThumbnail(QzXDocumentFile* copy) override {
            ++decoded;
            return QzMThumbnailGenerator::GenerateThumbnail(copy);
        }
    };
    MovieFile movie;
    Generator generator;
    ASSERT_EQ(generator.Start(&movie), 1);
    // done is read straight after Stop, with no further wait, so Stop may not return before the
    // generation has reported its end.
    generator.Stop();
    EXPECT_EQ(generator.done.load(), 1);
    EXPECT_EQ(generator.decoded.load(), 0);
    // One generation at a time in the process.
    Generator first, second;
    ASSERT_EQ(first.Start(&movie), 1);
    // The answer depends on timing: 0 while the first generation is running, 1 if it has already
    // ended. The sum below covers both, with one report for a refused start and two for an
    // accepted one.
    const int secondStarted = second.Start(&movie);
    first.Stop();
    second.Stop();
    // The second may only start once the first had already ended.
    EXPECT_EQ(first.done.load() + second.done.load(), 1 + secondStarted);
}

TEST_F(QzXFileDialogsTest, TheOpenDialogAnswersTheAcceptedNameNotTheLastSelection) {
    ASSERT_TRUE(file_dialog_test::WriteJpeg(dir_.Path("clicked.jpg"), 32, 24, false));
    ASSERT_TRUE(file_dialog_test::WriteJpeg(dir_.Path("typed.jpg"), 48, 16, false));
    QzXOpenDialog open;
    ASSERT_TRUE(open.Prepare(kQzKindFamilyMask));
    // The name selected below has no folder, so the folder has to be set first for the dialog to
    // find the file.
    open.GetFileDialog()->setDirectory(QString::fromStdString(dir_.path()));
    // Leaves the dialog with clicked.jpg as its last selection. Finish must not answer that file
    // but go by the name that stands in the dialog on accepting.
    open.OnSelectionChanged(Path("clicked.jpg"));
    open.GetFileDialog()->selectFile(QStringLiteral("typed.jpg"));
    // The caller owns the answer, and the smart pointer deletes it even if a later assertion ends
    // the test.
    std::unique_ptr<QzXDocumentFile> answer(open.Finish(QDialog::Accepted));
    ASSERT_NE(answer, nullptr);
    QzString name;
    answer->GetFileName(&name);
    EXPECT_EQ(QString::fromUtf8(name.GetText()), Path("typed.jpg"));
    // Accepting also makes the folder of the file the application's current folder.
    EXPECT_EQ(world_.App().GetCurrentFolder(), QString::fromStdString(dir_.path()));

    // A file no kind opens is reported and answers nothing.
    ASSERT_TRUE(open.Prepare(kQzKindFamilyMask));
    // The extension suits a known kind but the content does not, so the refusal has to come from
    // reading the file. The temporary stream is closed at the end of this statement, which puts
    // the text on disk before Finish looks at it.
    std::ofstream(dir_.Path("notes.jpg")) << "not a picture";
    open.GetFileDialog()->setDirectory(QString::fromStdString(dir_.path()));
    open.GetFileDialog()->selectFile(QStringLiteral("notes.jpg"));
    EXPECT_EQ(open.Finish(QDialog::Accepted), nullptr);
    // Exactly one message may appear. The assertion also guards the index below.
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(shown_[0], QStringLiteral("Unknown file type or invalid file format"));
}

TEST(QzFileDialogFilters, TheNamesExtensionFollowsTheChosenType) {
    const QStringList known{".jpg", ".tif", ".bmp"};
    struct Case {
        const char* name;
        const char* expected;
    };
    // An extension from the known list is replaced whatever its case. An unknown one counts as
    // part of the name, so .old stays and .tif follows it. A dot at the end is used and not
    // doubled, and a dot in a folder name is no extension.
    const Case cases[] = {
        {"photo.jpg", "photo.tif"},     {"photo.JPG", "photo.tif"},
        {"photo.old", "photo.old.tif"}, {"photo.", "photo.tif"},
        {"photo", "photo.tif"},         {"dir.v2/photo", "dir.v2/photo.tif"},
        {"photo.tif", "photo.tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QzFileDialogFilters::ChangeExtension(QString::fromUtf8(c.name), ".tif", known),
                  QString::fromUtf8(c.expected))
            << c.name;
    // A name too long for a dot and an extension more is cut to 254 first.
    const QString longName(300, 'a');
    EXPECT_EQ(QzFileDialogFilters::ChangeExtension(longName, ".tif", known),
              QString(254, 'a') + ".tif");
}

TEST_F(QzXFileDialogsTest, TheSaveDialogMakesTheChosenKindAndKeepsTheNameInStep) {
    ASSERT_TRUE(file_dialog_test::WriteJpeg(dir_.Path("photo.jpg"), 16, 16, false));
    QzXImageDocument document;
    document.SetAutoDelete(false);
    {
        // The named array keeps the bytes alive for the disk file, which is given a bare pointer
        // to them.
        const QByteArray path = Path("photo.jpg").toUtf8();
        QzXDiskFile file(path.constData());
        // The opened document file is handed over through a static call, ahead of OnOpenDocument,
        // which is given just the path. The inner block ends the disk file before the document is
        // opened.
        QzXDocumentFile::SetOpeningDocumentFile(
            world_.App().GetFileManagerList()->OpenDocumentFile(&file, kQzKindFamilyMask, 1, 1));
    }
    ASSERT_TRUE(document.OnOpenDocument(Path("photo.jpg")));

    std::unique_ptr<QzXSaveAsDialog> dialog(document.CreateSaveAsDialog());
    ASSERT_TRUE(dialog->Prepare(&document));
    // Saving is limited to the picture kinds, unlike the open dialogs above, which are prepared
    // with the family mask.
    EXPECT_EQ(dialog->GetMask(), kQzKindPictures);
    EXPECT_EQ(dialog->GetTypedName(), QStringLiteral("photo.jpg"));
    // The dialog starts on the document's own kind, so the index, the name and the held file all
    // stand for JPEG before anything is chosen.
    EXPECT_EQ(dialog->GetKindIndex(), 0);
    EXPECT_EQ(dialog->GetHeldFile()->GetKind(), uint32_t(QzDoc::kKindJpeg));

    const QStringList filters = dialog->GetFileDialog()->nameFilters();
    // The index is searched by extension, so the test does not depend on the order of the entries.
    // The value -1 fails the assertion if there is no TIFF entry.
    int tiff = -1;
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i].endsWith(QStringLiteral("(*.tif)"))) tiff = i;
    ASSERT_GE(tiff, 0);
    dialog->GetFileDialog()->selectNameFilter(filters[tiff]);
    // The handler is called directly with the index of the filter just selected, so the two agree.
    // It changes the typed name and replaces the held file with one of the new kind.
    dialog->OnTypeChange(tiff);
    EXPECT_EQ(dialog->GetTypedName(), QStringLiteral("photo.tif"));
    EXPECT_EQ(dialog->GetHeldFile()->GetKind(), uint32_t(QzDoc::kKindTiff));

    // The answer must carry the kind chosen last and the full path, although the typed name was
    // just photo.tif.
    std::unique_ptr<QzXDocumentFile> answer(dialog->Finish(QDialog::Accepted));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetKind(), uint32_t(QzDoc::kKindTiff));
    QzString name;
    answer->GetFileName(&name);
    EXPECT_EQ(QString::fromUtf8(name.GetText()), Path("photo.tif"));

    // Cancelled: nothing.
    ASSERT_TRUE(dialog->Prepare(&document));
    EXPECT_EQ(dialog->Finish(QDialog::Rejected), nullptr);
}
