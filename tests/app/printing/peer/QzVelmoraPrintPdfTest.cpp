// A composed grid page printed to a PDF printer and read back with poppler's
// pdftoppm and pdfimages: each picture lands where the composition put it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/VelmoraPrintPage.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXPrintDC.h"

namespace velmora_pdf_test {

inline void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "velmora_pdf_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

inline std::unique_ptr<QzXMemoryImage> Plain(uint8_t r, uint8_t g, uint8_t b) {
    auto picture = std::make_unique<QzXMemoryImage>();
    picture->Create(kQzPixRGB, 120, 120, nullptr);
    const uint8_t colour[3] = {r, g, b};
    picture->FillColor(colour, picture->GetBounds(), kQzChanThree, 0);
    return picture;
}

// The smallest rectangle holding every pixel of the colour; empty without one.
inline QRect Extent(const QImage& page, QRgb colour) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace velmora_pdf_test

TEST(QzCVelmoraPrintDialogPdf, GridPicturesLandInTheirCells) {
    velmora_pdf_test::EnsureGuiApplication();
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty() ||
        QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("grid.pdf");
    QzXPrintDialog::SetRunner([&](QPrintDialog&, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(150);
        // A 4 x 4 inch card without margins: 600 x 600 dots.
        printer.setPageSize(QPageSize(QSizeF(4, 4), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        return int(QDialog::Accepted);
    });
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return true; });
    QzCVelmoraPrintDialog dialog;
    ASSERT_EQ(dialog.DoModal(4, 0), 1);
    QzXPrintDialog::SetRunner({});
    QzCVelmoraPrintDialog::SetPrinterCheck({});
    ASSERT_EQ(dialog.choices.pictureCount, 4);
    QzXPrintDC* context = dialog.GetPrintDC();
    ASSERT_NE(context, nullptr);

    dialog.choices.layout = kQzPrintGrid;
    dialog.choices.columns = dialog.choices.rows = 2;
    dialog.choices.leftMargin = dialog.choices.rightMargin = 0.5;
    dialog.choices.topMargin = dialog.choices.bottomMargin = 0.5;
    std::unique_ptr<VelmoraPrintPage> page(dialog.CreatePrintPage(context));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetLayoutCount(), 4);

    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    std::vector<QRect> expected;
    const QzString title("grid");
    ASSERT_EQ(context->StartDoc(&title), kQzPrintOk);
    page->StartPrinting(1);
    for (QRgb colour : colours) {
        // Square pictures fill their square cells: the frame is the place.
        const QzRect& cell = page->GetCurrentLayout()->GetInnerRect();
        expected.emplace_back(QPoint(cell.left, cell.top), QPoint(cell.right - 1, cell.bottom - 1));
        auto picture = velmora_pdf_test::Plain(uint8_t(qRed(colour)), uint8_t(qGreen(colour)),
                                               uint8_t(qBlue(colour)));
        EXPECT_EQ(page->PrintItem(picture.get(), nullptr), 1);
    }
    page->FinishPrinting();
    ASSERT_EQ(context->EndDoc(0), kQzPrintOk);
    // Body 3 x 3 inch from 0.5: gap 3 / 2 x 0.1 = 0.15, cell 1.425 inch; the
    // second column from 0.5 + 1.575 = 2.075 inch = 311 dots.
    EXPECT_EQ(expected[0], QRect(QPoint(75, 75), QPoint(288, 288)));
    EXPECT_EQ(expected[3].left(), 311);

    QProcess render;
    const QString out = dir.filePath("page");
    render.start("pdftoppm",
                 {"-r", "150", "-aa", "no", "-aaVector", "no", "-singlefile", pdf, out});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0);
    const QImage rendered = QImage(out + ".ppm").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), QSize(600, 600));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect got = velmora_pdf_test::Extent(rendered, colours[i]);
        EXPECT_LE(std::abs(got.left() - expected[size_t(i)].left()), 1);
        EXPECT_LE(std::abs(got.top() - expected[size_t(i)].top()), 1);
        EXPECT_LE(std::abs(got.right() - expected[size_t(i)].right()), 1);
        EXPECT_LE(std::abs(got.bottom() - expected[size_t(i)].bottom()), 1);
    }

    // The pictures reach the page as images at the printer's resolution
    // (the printer context sends them in blocks) covering exactly the four
    // cells: 4 x 214 x 214 dots.
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(list.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    long long area = 0;
    for (const QString& line : lines) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() < 14 || f[0] != "1") continue;
        area += f[3].toLongLong() * f[4].toLongLong();
        EXPECT_EQ(f[12], "150") << line.toStdString();
    }
    EXPECT_EQ(area, 4LL * 214 * 214) << lines.join('\n').toStdString();
}
