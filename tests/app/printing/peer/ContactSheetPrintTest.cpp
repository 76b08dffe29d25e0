// Printing a folder index's pictures over the real folder server: which
// pictures a page holds when movies are among them, when a catalog thumbnail
// stands in for the picture in the preview, when the command is offered, a
// picture that cannot be read, a cancel, and the whole job through the
// index's print command on a PDF printer with the pictures' places read
// back by poppler's pdfimages.
#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <thread>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/QzContactSheetPrint.h"
#include "app/printing/VelmoraPrintPage.h"
#include "browser/commands/QzContactSheetPrintHook.h"
#include "browser/printing/QzXContactSheetPrint.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "framework/app/QzXApplicationUIContext.h"
#include "resources/QzCommandIds.h"
#include "tests/app/printing/PrintTestSupport.h"
#include "tests/browser/commands/CommandsTestSupport.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

// Paper that notes the width of each picture drawn, in order.
class WidthRecordingPaper : public print_test::RecordingPaper
{
public:
    WidthRecordingPaper() : RecordingPaper(100, 8.5, 11) {}
    int DrawImagePart(const QzRect& dst, QzXImage* picture, const QzRect& source,
                      QzXProgress* progress) override {
        widths.push_back(picture->GetWidth());
        return RecordingPaper::DrawImagePart(dst, picture, source, progress);
    }
    std::vector<int> widths;
};

std::string MovieBytes() {
    return MovieTest::Atom("ftyp", "qt  " + MovieTest::Be32Bytes(0x200) + "qt  ") +
           MovieTest::Atom("moov", MovieTest::Mvhd(0, 3029529600ull, 3029529600ull, 600, 0));
}

class ContactSheetPrint : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
        started_ =
            !TmmIsStarted() && TmmInitialize(0, 512 * kTmmTileBytes, 0, nullptr, nullptr) == 0;
        QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
    }
    void TearDown() override {
        QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
        if (started_) TmmTerminate();
        QzXContactSheetDocument::SetSettings({});
    }
    // Ten pictures, each 8 wider than the one before (16, 24, ...), with a
    // movie as the third and the eighth entry of the folder.
    void WriteTenPicturesAndTwoMovies() {
        int picture = 0;
        for (int entry = 0; entry < 12; ++entry) {
            char name[32];
            std::snprintf(name, sizeof name, "p%02d.%s", entry,
                          entry == 2 || entry == 7 ? "mov" : "jpg");
            ImageFileTest::WriteFile(dir.Path(name),
                                     entry == 2 || entry == 7
                                         ? MovieBytes()
                                         : DiskServerTest::RedJpeg(16 + 8 * picture++, 16));
        }
    }
    // A grid of rows x columns on paper, as the dialog composes it.
    std::unique_ptr<VelmoraPrintPage> GridPage(QzCVelmoraPrintDialog& dialog,
                                               QzXDisplayContext* paper, int rows, int columns) {
        dialog.choices.layout = kQzPrintGrid;
        dialog.choices.rows = rows;
        dialog.choices.columns = columns;
        return std::unique_ptr<VelmoraPrintPage>(dialog.CreatePrintPage(paper));
    }

    TestConfigHome config;
    TestTempDir dir;
    bool started_ = false;
};

TEST_F(ContactSheetPrint, APreviewPageHoldsItsShareOfThePrintablePictures) {
    WriteTenPicturesAndTwoMovies();
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    QzContactSheetPrint printing(&index);
    EXPECT_EQ(QzXSheetCountPrintable(QzXSheetPrintKeys(&index)), 10);
    // Four a page: page 2 holds printable pictures 4 to 7, page 3 the last two.
    const struct {
        int page;
        std::vector<int> widths;
    } cases[] = {{2, {48, 56, 64, 72}}, {3, {80, 88}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        QzCVelmoraPrintDialog dialog(QzCVelmoraPrintDialog::kKindContactSheet);
        WidthRecordingPaper paper;
        auto page = GridPage(dialog, &paper, 2, 2);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->GetLayoutCount(), 4);
        EXPECT_EQ(printing.PrintPage(dialog, *page, c.page, false), 0);
        EXPECT_EQ(paper.widths, c.widths);
    }
}

TEST_F(ContactSheetPrint, AThumbnailStandsInOnlyForAPictureOfItsShape) {
    // Each picture carries a 160 x 120 thumbnail of its own; the upright one
    // is decoded instead.
    ImageFileTest::WriteFile(dir.Path("a-wide.jpg"), DiskServerTest::RedJpeg(1600, 1200, 160, 120));
    ImageFileTest::WriteFile(dir.Path("b-tall.jpg"), DiskServerTest::RedJpeg(1200, 1600, 160, 120));
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    QzCVelmoraPrintDialog dialog(QzCVelmoraPrintDialog::kKindContactSheet);
    WidthRecordingPaper paper;
    auto page = GridPage(dialog, &paper, 1, 2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QzContactSheetPrint(&index).PrintPage(dialog, *page, 1, true), 0);
    ASSERT_EQ(paper.widths.size(), 2u);
    EXPECT_EQ(paper.widths[0], 160);
    EXPECT_EQ(paper.widths[1], 1200);
}

TEST_F(ContactSheetPrint, TheCommandNeedsAPrinterAndAPrintablePicture) {
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(16, 16));
    ImageFileTest::WriteFile(dir.Path("b.mov"), MovieBytes());
    ImageFileTest::WriteFile(dir.Path("c.mov"), MovieBytes());
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    // Without the program's dialog and page fill there is nothing to print
    // with.
    EXPECT_FALSE(QzCanPrintIndexWindow(&index, true));
    QzSetContactSheetPrintHook(QzContactSheetPrint::MakeHook());
    EXPECT_TRUE(QzCanPrintIndexWindow(&index, true));  // nothing selected: every picture
    EXPECT_FALSE(QzCanPrintIndexWindow(&index, false));
    index.AddToSelection(index.KeyNamed("b.mov"));
    index.AddToSelection(index.KeyNamed("c.mov"));
    EXPECT_FALSE(QzCanPrintIndexWindow(&index, true));
    index.AddToSelection(index.KeyNamed("a.jpg"));
    EXPECT_TRUE(QzCanPrintIndexWindow(&index, true));
    QzSetContactSheetPrintHook({});
}

TEST_F(ContactSheetPrint, APictureThatCannotBeReadEndsTheFillWithItsCode) {
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(16, 16));
    ImageFileTest::WriteFile(dir.Path("b.jpg"), DiskServerTest::RedJpeg(24, 16));
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    // The catalog knows the picture; the file has gone bad since.
    ImageFileTest::WriteFile(dir.Path("b.jpg"), "no picture any more");
    QzCVelmoraPrintDialog dialog(QzCVelmoraPrintDialog::kKindContactSheet);
    WidthRecordingPaper paper;
    auto page = GridPage(dialog, &paper, 1, 2);
    ASSERT_NE(page, nullptr);
    int thrown = 0;
    try {
        QzContactSheetPrint(&index).PrintPage(dialog, *page, 1, false);
    } catch (int code) {
        thrown = code;
    }
    EXPECT_NE(thrown, 0);
    EXPECT_EQ(paper.widths, std::vector<int>{16});
}

TEST_F(ContactSheetPrint, ACancelEndsTheFillBeforeTheNextPicture) {
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(16, 16));
    ImageFileTest::WriteFile(dir.Path("b.jpg"), DiskServerTest::RedJpeg(24, 16));
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    print_test::ProgressRecorder recorder;
    ASSERT_EQ(QzXUIContext::GetDefault(), &recorder);
    QzCVelmoraPrintDialog dialog(QzCVelmoraPrintDialog::kKindContactSheet);
    WidthRecordingPaper paper;
    auto page = GridPage(dialog, &paper, 1, 2);
    ASSERT_NE(page, nullptr);
    recorder.cancel = [&paper] { return !paper.widths.empty(); };
    int thrown = 0;
    try {
        QzContactSheetPrint(&index).PrintPage(dialog, *page, 1, false);
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, kQzCancelled);
    EXPECT_EQ(paper.widths, std::vector<int>{16});
    // Each picture's name while it prints, then the "done" text.
    ASSERT_GE(recorder.texts.size(), 1u);
    EXPECT_NE(recorder.texts[0].find("a.jpg"), std::string::npos);
}

TEST_F(ContactSheetPrint, ThumbnailsAreMadeAgainAfterAFillThatFailed) {
    // The first picture has gone bad since the catalog read it; the others
    // are large enough that the catalog's thumbnail thread is still busy
    // with them when the fill puts it to sleep.
    ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(16, 16));
    for (int i = 0; i < 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%02d.jpg", i);
        ImageFileTest::WriteFile(dir.Path(name), DiskServerTest::RedJpeg(1600, 1200));
    }
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    ImageFileTest::WriteFile(dir.Path("a.jpg"), "no picture any more");
    const int32_t last = index.KeyNamed("p11.jpg");
    ASSERT_NE(last, -1);
    ASSERT_EQ(index.GenerateThumbnails(1), 0);

    QzCVelmoraPrintDialog dialog(QzCVelmoraPrintDialog::kKindContactSheet);
    WidthRecordingPaper paper;
    auto page = GridPage(dialog, &paper, 1, 2);
    ASSERT_NE(page, nullptr);
    EXPECT_THROW(QzContactSheetPrint(&index).PrintPage(dialog, *page, 1, false), int);

    // Asked for without making it now, a thumbnail comes only from the
    // catalog's own thread: it must be working again.
    QzXImage* thumbnail = nullptr;
    // However long it takes: a thread that never makes it ends the run.
    while (!(thumbnail = QzCS_ThumbnailImage(last, 0)))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_GT(thumbnail->GetWidth(), 0);
}

TEST_F(ContactSheetPrint, AJobOnAPdfPrinterPutsFourPicturesOnAPage) {
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // Pictures of one shape, so each is drawn as the same images; movies
    // third and eighth.
    for (int entry = 0; entry < 12; ++entry) {
        char name[32];
        std::snprintf(name, sizeof name, "p%02d.%s", entry,
                      entry == 2 || entry == 7 ? "mov" : "jpg");
        ImageFileTest::WriteFile(dir.Path(name), entry == 2 || entry == 7
                                                     ? MovieBytes()
                                                     : DiskServerTest::RedJpeg(32, 24));
    }
    // The folder window's own document and command.
    CommandsTest::RewriteIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    QzXApplicationUIContext ui;
    QTemporaryDir out;
    const QString pdf = out.filePath("sheet.pdf");
    QzVelmoraPrintChoices& stored = QzCVelmoraPrintDialog::StoredChoices();
    stored.layout = kQzPrintGrid;
    stored.rows = 2;
    stored.columns = 2;
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return true; });
    QString target = pdf;
    QzXPrintDialog::SetRunner([&](QPrintDialog&, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        printer.setResolution(150);
        printer.setPageSize(QPageSize(QSizeF(4, 4), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        return int(QDialog::Accepted);
    });
    QzSetContactSheetPrintHook(QzContactSheetPrint::MakeHook());
    index.Run(kIdFilePrint);
    // A picture that has gone bad since the index read it ends the next job
    // with its reading's code, not a printer failure.
    ImageFileTest::WriteFile(dir.Path("p05.jpg"), "no picture any more");
    target = out.filePath("failed.pdf");
    const int failed = QzPrintIndexWindow(&index);
    EXPECT_NE(failed, 0);
    EXPECT_NE(failed, -1);
    EXPECT_NE(failed, 4);
    QzSetContactSheetPrintHook({});
    QzXPrintDialog::SetRunner({});
    QzCVelmoraPrintDialog::SetPrinterCheck({});

    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(list.waitForFinished(30000));
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    // "page num type ...": how many images each page holds. A picture may
    // be drawn as several image pieces, the same number for each picture.
    std::map<int, int> perPage;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() >= 5) ++perPage[fields[0].toInt()];
    }
    // Four pictures on pages 1 and 2, the last two on page 3.
    ASSERT_EQ(perPage.size(), 3u);
    EXPECT_GT(perPage[3], 0);
    EXPECT_EQ(perPage[1], 2 * perPage[3]);
    EXPECT_EQ(perPage[2], 2 * perPage[3]);
}

}  // namespace
