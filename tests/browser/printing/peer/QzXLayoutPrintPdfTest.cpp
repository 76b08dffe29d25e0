// The grid layout printed to a PDF file, read back by poppler's pdfimages:
// how many pictures each page holds and the area they cover, for
// each grid kind on portrait and landscape paper.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <memory>

#include "browser/printing/QzXLayoutPrint.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXPrintDC.h"
#include "platform/ui/QzDC.h"

namespace {

TEST(LayoutPrintPdf, PagesHoldTheirCellsAtTheSquaresSize) {
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    // Squares worked out by hand on 8.5 x 11 paper (see the layout test):
    // each picture covers s x s inches, s x 100 dots square.
    const struct {
        const char* name;
        bool landscape;
        int kind, pictures;
        std::vector<int> perPage;
        double side;
    } cases[] = {
        {"portrait 6", false, 6, 8, {6, 2}, 9.5 / 3 - 0.7},
        {"portrait 4", false, 4, 5, {4, 1}, 4.0},
        {"landscape 3", true, 3, 4, {3, 1}, 10.0 / 3},
    };
    QzXMemoryImage picture;
    ASSERT_EQ(picture.Create(kQzPixRGB, 100, 100, nullptr), kQzOk);
    QTemporaryDir out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = out.filePath(QString("%1.pdf").arg(c.kind));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(100);
            printer.setPageSize(QPageSize(QPageSize::Letter));
            printer.setPageOrientation(c.landscape ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
            printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
            QzDC device(&printer);
            QzXPrintDC dc;
            dc.Attach(&device);
            const QzString title("grid");
            ASSERT_EQ(dc.StartDoc(&title), kQzPrintOk);
            QzXLayoutPrintPage page(&dc);
            ASSERT_TRUE(QzXLayoutPrint::LayOut(&page, c.kind));
            page.StartPrinting(1);
            for (int i = 0; i < c.pictures; ++i) ASSERT_TRUE(page.PrintItem(&picture, nullptr));
            page.FinishPrinting();
            dc.EndDoc(0);
        }
        QProcess list;
        list.start("pdfimages", {"-list", pdf});
        ASSERT_TRUE(list.waitForFinished(30000));
        ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
        std::map<int, int> perPage;
        std::map<int, double> area;  // dots drawn on each page
        const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
        for (const QString& line : lines.mid(2)) {
            const QStringList fields = line.simplified().split(' ');
            if (fields.size() < 14) continue;
            ++perPage[fields[0].toInt()];
            // Pictures go to the paper at its resolution, in pieces.
            EXPECT_EQ(fields[12].toInt(), 100) << line.toStdString();
            area[fields[0].toInt()] += fields[3].toDouble() * fields[4].toDouble();
        }
        ASSERT_EQ(perPage.size(), c.perPage.size());
        for (size_t p = 0; p < c.perPage.size(); ++p)
            EXPECT_NEAR(std::sqrt(area[int(p + 1)] / c.perPage[p]), c.side * 100, 2)
                << "page " << p + 1;
        // A picture may be drawn as several image pieces, the same number
        // for each picture.
        const int pieces = perPage[int(c.perPage.size())] / c.perPage.back();
        ASSERT_GT(pieces, 0);
        for (size_t p = 0; p < c.perPage.size(); ++p)
            EXPECT_EQ(perPage[int(p + 1)], c.perPage[p] * pieces) << "page " << p + 1;
    }
}

}  // namespace
