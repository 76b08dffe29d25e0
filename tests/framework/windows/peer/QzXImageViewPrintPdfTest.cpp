// The image view prints its picture alone on one page: to a PDF printer, read
// back with poppler's pdftoppm, a 2000 x 1500 picture of 200 dpi on a page of
// 1500 x 2000 printer dots is shrunk to 1500 x 1125 and centred from y = 437.
#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <tuple>

#include "framework/app/QzXApplicationUIContext.h"
#include "framework/printing/QzXPrintDialog.h"
#include "framework/windows/QzXImageView.h"
#include "tests/framework/support/ImageDocTestSupport.h"

TEST(QzXImageViewPrintPdf, ThePictureIsShrunkAndCentredOnThePage) {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    image_doc_test::ImageDocWorld world;
    ASSERT_TRUE(world.Started());
    world.App().hasPrinter = true;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("view.pdf");
    QzXPrintDialog::SetRunner([&](QPrintDialog&, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(200);
        printer.setPageSize(QPageSize(QSizeF(7.5, 10), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        return int(QDialog::Accepted);
    });
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(2000, 1500, 200, 30, 40);
    picture->SetResolution(200);
    auto document = image_doc_test::DocumentOf(picture);
    document->SetTitle(QStringLiteral("Printed"));
    {
        // The program's context, which the job reports to.
        QzXApplicationUIContext context;
        ASSERT_EQ(QzXUIContext::GetDefault(), &context);
        QzXImageView view;
        document->AddView(&view);
        view.Print();
    }
    QzXPrintDialog::SetRunner({});

    QProcess tool;
    const QString out = dir.filePath("page");
    tool.start("pdftoppm", {"-r", "200", "-aa", "no", "-aaVector", "no", "-singlefile", pdf, out});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0);
    const QImage page = QImage(out + ".ppm").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), QSize(1500, 2000));
    // (0, 437) to (1500, 1562): the picture's colour inside, white outside.
    const std::tuple<int, int, bool> samples[] = {{750, 1000, true},
                                                  {2, 440, true},
                                                  {1497, 1559, true},
                                                  {750, 430, false},
                                                  {750, 1570, false}};
    for (const auto& [x, y, inside] : samples) {
        const QRgb pixel = page.pixel(x, y);
        EXPECT_EQ(pixel, inside ? qRgb(200, 30, 40) : qRgb(255, 255, 255)) << x << "," << y;
    }
}
