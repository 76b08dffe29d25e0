// The framework's sheet layouts over the real folder server: one picture a
// page and the captioned grid, printed on a recording paper and through the
// print dialog's PDF printer, read back by poppler's pdfimages. Movies take
// no place; a picture that cannot be read ends the job with its code.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <stdexcept>

#include "browser/printing/QzXContactSheetPrint.h"
#include "browser/printing/QzXLayoutPrint.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "core/tiled/QzTmmConstants.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/printing/QzXPrintDialog.h"
#include "tests/app/printing/PrintTestSupport.h"
#include "tests/browser/index/IndexTestSupport.h"
#include "tests/browser/rename/RenameTestSupport.h"
#include "tests/platform/movies/MovieTestSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

namespace {

class SheetLayouts : public ::testing::Test
{
protected:
    void SetUp() override {
        rename_test::EnsureApplication();
        QzXContactSheetDocument::SetSettings(
            {[](const char*, int fallback) { return fallback; }, [](const char*, int) {}});
        started_ =
            !TmmIsStarted() && TmmInitialize(0, 512 * kTmmTileBytes, 0, nullptr, nullptr) == 0;
        // A wide picture, a movie, a tall picture, a square one.
        ImageFileTest::WriteFile(dir.Path("a.jpg"), DiskServerTest::RedJpeg(48, 32));
        ImageFileTest::WriteFile(
            dir.Path("b.mov"),
            MovieTest::Atom("ftyp", "qt  " + MovieTest::Be32Bytes(0x200) + "qt  ") +
                MovieTest::Atom("moov", MovieTest::Mvhd(0, 3029529600ull, 3029529600ull, 600, 0)));
        ImageFileTest::WriteFile(dir.Path("c.jpg"), DiskServerTest::RedJpeg(32, 48));
        ImageFileTest::WriteFile(dir.Path("d.jpg"), DiskServerTest::RedJpeg(32, 32));
    }
    void TearDown() override {
        QzXPrintDialog::SetRunner({});
        if (started_) TmmTerminate();
        QzXContactSheetDocument::SetSettings({});
    }
    TestConfigHome config;
    TestTempDir dir;
    bool started_ = false;
};

TEST_F(SheetLayouts, OnePictureAPageOnARecordingPaper) {
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    ASSERT_EQ(index.GetCount(), 4);
    print_test::RecordingPaper paper(100, 8.5, 11);
    QzXContactSheetPrintOptions options;
    options.layout = 0;
    options.pictureWidth = 2;
    options.pageNumbers = true;
    EXPECT_EQ(QzXPrintContactSheetLayout(&index, index.Order(), &paper, options), 0);
    EXPECT_EQ(paper.pages, 3);
    // Two inches wide at 100 dpi, the height from the shape; one line and
    // gap (13 + 6) kept for the page number: centred in 1081 dots.
    ASSERT_EQ(paper.pictures.size(), 3u);
    EXPECT_TRUE(print_test::SameRect(paper.pictures[0], 325, 474, 525, 607));  // 200 x 133
    EXPECT_TRUE(print_test::SameRect(paper.pictures[1], 325, 391, 525, 691));  // 200 x 300
    EXPECT_TRUE(print_test::SameRect(paper.pictures[2], 325, 441, 525, 641));  // 200 x 200
    std::vector<std::string> footers;
    for (const auto& text : paper.texts) footers.push_back(text.text);
    ASSERT_EQ(footers.size(), 3u);
    EXPECT_NE(footers[2].find('3'), std::string::npos);
}

TEST_F(SheetLayouts, CaptionedGridFitsEachPictureInItsSquare) {
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    print_test::RecordingPaper paper(100, 8.5, 11);
    QzXContactSheetPrintOptions options;
    options.layout = 1;
    EXPECT_EQ(QzXPrintContactSheetLayout(&index, index.Order(), &paper, options), 0);
    EXPECT_EQ(paper.pages, 1);
    // Squares of 249 from (26, 0), 274 apart across (249 + gap 25).
    ASSERT_EQ(paper.pictures.size(), 3u);
    EXPECT_TRUE(print_test::SameRect(paper.pictures[0], 26, 41, 275, 207));  // 249 x 166
    EXPECT_TRUE(print_test::SameRect(paper.pictures[1], 341, 0, 507, 249));  // 166 x 249
    EXPECT_TRUE(print_test::SameRect(paper.pictures[2], 574, 0, 823, 249));  // 249 x 249
    std::vector<std::string> names;
    for (const auto& text : paper.texts)
        if (text.text.find(".jpg") != std::string::npos) names.push_back(text.text);
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "c.jpg", "d.jpg"}));
}

TEST_F(SheetLayouts, APictureThatCannotBeReadEndsTheJob) {
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    ImageFileTest::WriteFile(dir.Path("c.jpg"), "no picture any more");
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        print_test::RecordingPaper paper(100, 8.5, 11);
        QzXContactSheetPrintOptions options;
        options.layout = layout;
        EXPECT_NE(QzXPrintContactSheetLayout(&index, index.Order(), &paper, options), 0);
        EXPECT_EQ(paper.pictures.size(), 1u);
    }
    print_test::RecordingPaper paper(100, 8.5, 11);
    QzXContactSheetPrintOptions unknown;
    unknown.layout = 3;
    EXPECT_EQ(QzXPrintContactSheetLayout(&index, index.Order(), &paper, unknown), 4);
}

// The size each picture covers on each page, in dots of a 100 dpi paper,
// from pdfimages -list: the printer gets the picture at its own pixels and
// a density that makes it the printed size.
std::map<int, std::vector<std::pair<double, double>>> PdfPictures(const QString& pdf) {
    std::map<int, std::vector<std::pair<double, double>>> pages;
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    if (!list.waitForFinished(30000) || list.exitCode() != 0) return pages;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() < 14) continue;
        pages[fields[0].toInt()].push_back({fields[3].toDouble() * 100 / fields[12].toDouble(),
                                            fields[4].toDouble() * 100 / fields[13].toDouble()});
    }
    return pages;
}

TEST_F(SheetLayouts, PrintedThroughTheDialogsPdfPrinter) {
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    QTemporaryDir out;
    // Sizes on each page, worked out by hand as in the tests above.
    using Sizes = std::vector<std::pair<double, double>>;
    const struct {
        int layout;
        std::vector<Sizes> pages;
    } cases[] = {
        {0, {{{200, 133}}, {{200, 300}}, {{200, 200}}}},
        {1, {{{249, 166}, {166, 249}, {249, 249}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const QString pdf = out.filePath(QString("%1.pdf").arg(c.layout));
        QzXPrintDialog::SetRunner([&](QPrintDialog&, QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(100);
            printer.setPageSize(QPageSize(QPageSize::Letter));
            printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
            return int(QDialog::Accepted);
        });
        {
            QzXPrintDialog dialog;
            ASSERT_EQ(dialog.DoModal(3, 0), 1);
            QzXPrintDC* dc = dialog.GetPrintDC();
            ASSERT_NE(dc, nullptr);
            const QzString title("sheet");
            ASSERT_EQ(dc->StartDoc(&title), kQzPrintOk);
            QzXContactSheetPrintOptions options;
            options.layout = c.layout;
            options.pictureWidth = 2;
            EXPECT_EQ(QzXPrintContactSheetLayout(&index, index.Order(), dc, options), 0);
            EXPECT_EQ(dc->EndDoc(0), kQzPrintOk);
        }
        const auto pages = PdfPictures(pdf);
        ASSERT_EQ(pages.size(), c.pages.size());
        for (size_t p = 0; p < c.pages.size(); ++p) {
            const Sizes& printed = pages.at(int(p + 1));
            ASSERT_EQ(printed.size(), c.pages[p].size()) << "page " << p + 1;
            // The density is a whole number of dots per inch, so a small
            // picture comes out up to a few per cent larger.
            for (size_t i = 0; i < printed.size(); ++i) {
                EXPECT_NEAR(printed[i].first, c.pages[p][i].first, c.pages[p][i].first * 0.04)
                    << "page " << p + 1 << " picture " << i;
                EXPECT_NEAR(printed[i].second, c.pages[p][i].second, c.pages[p][i].second * 0.04)
                    << "page " << p + 1 << " picture " << i;
            }
        }
    }
}

// A PDF printer on letter paper at 100 dpi in place of the system dialog;
// counts how often the dialog ran.
void PrintToPdf(const QString& pdf, int* runs) {
    QzXPrintDialog::SetRunner([pdf, runs](QPrintDialog&, QPrinter& printer) {
        ++*runs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(100);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        return int(QDialog::Accepted);
    });
}

TEST_F(SheetLayouts, PrintCommandPrintsTheSelectionWithTheChosenLayout) {
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    QTemporaryDir out;
    int runs = 0;
    const QzXContactSheetPrintOptions onePerPage{.layout = 0, .pictureWidth = 2};
    const auto options = [&] { return onePerPage; };

    // The movie and the tall picture selected: one page, the picture 2 x 3
    // inches; a single picture hands its size to the dialog.
    const std::vector<int32_t> order = index.Order();
    index.SelectKey(order[1]);
    index.AddToSelection(order[2]);
    const QString selected = out.filePath("selected.pdf");
    PrintToPdf(selected, &runs);
    {
        QzXPrintDialog dialog;
        EXPECT_EQ(QzXPrintContactSheet(&index, dialog, options), 0);
        double width = 0, height = 0;
        EXPECT_EQ(dialog.GetPictureSize(&width, &height), 1);
        EXPECT_NEAR(width / height, 32.0 / 48, 1e-6);
    }
    EXPECT_EQ(runs, 1);
    auto pages = PdfPictures(selected);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[1].size(), 1u);
    EXPECT_NEAR(pages[1][0].first, 200, 8);
    EXPECT_NEAR(pages[1][0].second, 300, 12);

    // Only the movie: no dialog, nothing printed.
    index.ClearSelection();
    index.SelectKey(order[1]);
    {
        QzXPrintDialog dialog;
        EXPECT_EQ(QzXPrintContactSheet(&index, dialog, options), -1);
    }
    EXPECT_EQ(runs, 1);

    // Nothing selected: every picture, one a page.
    index.ClearSelection();
    const QString all = out.filePath("all.pdf");
    PrintToPdf(all, &runs);
    {
        QzXPrintDialog dialog;
        EXPECT_EQ(QzXPrintContactSheet(&index, dialog, options), 0);
    }
    EXPECT_EQ(PdfPictures(all).size(), 3u);

    // A picture that cannot be read abandons the job with its code.
    ImageFileTest::WriteFile(dir.Path("d.jpg"), "no picture any more");
    const QString failed = out.filePath("failed.pdf");
    PrintToPdf(failed, &runs);
    {
        QzXPrintDialog dialog;
        const int status = QzXPrintContactSheet(&index, dialog, options);
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1);
    }
}

TEST_F(SheetLayouts, EachLayoutCountsThePicturesAndStopsOnCancel) {
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    print_test::ProgressRecorder recorder;
    ASSERT_EQ(QzXUIContext::GetDefault(), &recorder);
    const std::vector<std::string> all = {"Printing picture 1 of 3", "Printing picture 2 of 3",
                                          "Printing picture 3 of 3"};
    // Layout 2 is the grid of four.
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        QzXContactSheetPrintOptions options;
        options.layout = layout;
        recorder.texts.clear();
        recorder.cancel = {};
        print_test::RecordingPaper paper(100, 8.5, 11);
        EXPECT_EQ(QzXPrintContactSheetLayout(&index, index.Order(), &paper, options), 0);
        EXPECT_EQ(paper.pictures.size(), 3u);
        EXPECT_EQ(recorder.texts, all);

        // The user cancels while the first picture is on the paper: the job
        // ends before the second is read.
        recorder.texts.clear();
        print_test::RecordingPaper stopped(100, 8.5, 11);
        recorder.cancel = [&stopped] { return !stopped.pictures.empty(); };
        EXPECT_EQ(QzXPrintContactSheetLayout(&index, index.Order(), &stopped, options),
                  kQzCancelled);
        EXPECT_EQ(stopped.pictures.size(), 1u);
        EXPECT_EQ(recorder.texts, std::vector<std::string>{all[0]});
    }
}

TEST_F(SheetLayouts, AThumbnailStandsInOnlyForAPictureOfItsShape) {
    // Each picture carries a 160 x 120 thumbnail of its own.
    ImageFileTest::WriteFile(dir.Path("e-wide.jpg"), DiskServerTest::RedJpeg(1600, 1200, 160, 120));
    ImageFileTest::WriteFile(dir.Path("f-tall.jpg"), DiskServerTest::RedJpeg(1200, 1600, 160, 120));
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    const struct {
        const char* name;
        bool allowed;
        bool thumbnail;
        int width;
    } cases[] = {
        {"e-wide.jpg", true, true, 160},
        {"f-tall.jpg", true, false, 1200},  // decoded instead
        {"e-wide.jpg", false, false, 1600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.allowed ? " thumbnail allowed" : ""));
        QzXSheetPicture picture;
        ASSERT_EQ(picture.Take(&index, index.KeyNamed(c.name), c.allowed, nullptr), 0);
        ASSERT_NE(picture.Get(), nullptr);
        EXPECT_EQ(picture.IsThumbnail(), c.thumbnail);
        EXPECT_EQ(picture.Get()->GetWidth(), c.width);
    }
    // A movie has no picture to take.
    QzXSheetPicture movie;
    EXPECT_NE(movie.Take(&index, index.KeyNamed("b.mov"), true, nullptr), 0);
    EXPECT_EQ(movie.Get(), nullptr);
}

TEST_F(SheetLayouts, ACancelWhileTheOnePictureIsReadEndsTheCommand) {
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    index.SelectKey(index.KeyNamed("a.jpg"));
    print_test::ProgressRecorder recorder;
    recorder.cancel = [] { return true; };
    QTemporaryDir out;
    int runs = 0;
    PrintToPdf(out.filePath("never.pdf"), &runs);
    QzXPrintDialog dialog;
    EXPECT_EQ(QzXPrintContactSheet(&index, dialog, [] { return QzXContactSheetPrintOptions{}; }),
              -1);
    EXPECT_EQ(runs, 0);
}

TEST_F(SheetLayouts, TheJobFillsThrownCodeIsTheCommandsAnswer) {
    IndexTest::FolderIndex index;
    ASSERT_TRUE(index.Open(dir.path()));
    QTemporaryDir out;
    int runs = 0;
    const struct {
        const char* name;
        std::function<int()> fill;
        int status;
    } cases[] = {
        {"printed", [] { return 0; }, 0},
        {"answered", [] { return 7; }, 7},
        {"thrown code", []() -> int { throw 9; }, 9},
        {"thrown otherwise", []() -> int { throw std::runtime_error("x"); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintToPdf(out.filePath(QString(c.name) + ".pdf"), &runs);
        QzXPrintDialog dialog;
        std::vector<int32_t> filled;
        const int status = QzXPrintContactSheet(
            &index, dialog, [&](const std::vector<int32_t>& keys, QzXDisplayContext* dc) {
                EXPECT_NE(dc, nullptr);
                filled = keys;
                return c.fill();
            });
        EXPECT_EQ(status, c.status);
        // Every key goes to the fill, the movie too: the fill skips it.
        EXPECT_EQ(filled, index.Order());
    }
    EXPECT_EQ(runs, 4);
}

}  // namespace
