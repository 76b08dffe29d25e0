// Printing a picture through the print dialog, a page, a layout and a frame
// to a PDF printer, read back with poppler's pdftoppm: the picture fills its
// frame at its own shape, on one page.
#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/image/QzXMemoryImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXPrintDC.h"
#include "framework/printing/QzXPrintDialog.h"
#include "framework/printing/QzXPrintPage.h"
#include "tests/framework/support/DrawingTestSupport.h"

TEST(QzXPrintPagePdf, APictureFillsItsFrameOnOnePage) {
    drawing_test::EnsureApplication();
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    QzXPrintDialog::SetRunner([&](QPrintDialog&, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(300);
        // A 5 x 3 inch card without margins: 1500 x 900 dots.
        printer.setPageSize(QPageSize(QSizeF(5, 3), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        return int(QDialog::Accepted);
    });
    QzXPrintDialog dialog;
    ASSERT_EQ(dialog.DoModal(1, 0), 1);
    QzXPrintDialog::SetRunner({});
    QzXPrintDC* context = dialog.GetPrintDC();
    ASSERT_NE(context, nullptr);

    // 400 x 300: left half red, right half blue.
    auto picture = drawing_test::PlainPicture(400, 300, 255, 0, 0);
    const uint8_t blue[3] = {0, 0, 255};
    picture->FillColor(blue, QzRect(200, 0, 400, 300), kQzChanThree, 0);

    QzXPrintPage page(context);
    ASSERT_TRUE(QzRect::IsEqual(page.GetPaperRect(), QzRect(0, 0, 1500, 900)));
    auto* layout = new QzXPrintLayout(&page);
    layout->AddFrame(new QzXPrintFrame(layout), 0);
    page.AddLayout(layout, 0);
    const QzString title("print test");
    ASSERT_EQ(context->StartDoc(&title), kQzPrintOk);
    page.StartPrinting(1);
    EXPECT_EQ(page.PrintItem(picture.get(), nullptr), 1);
    page.FinishPrinting();
    ASSERT_EQ(context->EndDoc(0), kQzPrintOk);

    QProcess tool;
    const QString out = dir.filePath("page");
    tool.start("pdftoppm", {"-r", "300", "-aa", "no", "-aaVector", "no", "-singlefile", pdf, out});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0);
    const QImage page1 = QImage(out + ".ppm").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page1.size(), QSize(1500, 900));
    // The frame is 1500 x 900; the 4:3 picture is 1200 x 900 from x = 150.
    EXPECT_EQ(page1.pixel(75, 450), qRgb(255, 255, 255));
    EXPECT_EQ(page1.pixel(450, 450), qRgb(255, 0, 0));
    EXPECT_EQ(page1.pixel(1050, 450), qRgb(0, 0, 255));
    EXPECT_EQ(page1.pixel(1425, 450), qRgb(255, 255, 255));

    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages:\\s+1\\n")));
}
