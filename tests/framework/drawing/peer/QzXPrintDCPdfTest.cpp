// Printing to a PDF file at 300 dpi, read back with poppler's pdftoppm:
// pictures land where the page geometry puts them, with the printer's origin
// at the printable area's corner, in colour or in grey.
#include "framework/drawing/QzXPrintDC.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/ui/QzDC.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace {

using namespace drawing_test;

class QzXPrintDCPdfTest : public ::testing::Test
{
protected:
    void SetUp() override {
        EnsureApplication();
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty() ||
            QStandardPaths::findExecutable("pdfimages").isEmpty())
            GTEST_SKIP() << "pdftoppm and pdfimages (poppler-utils) are not installed";
        ASSERT_TRUE(dir_.isValid());
    }

    // The first page of the PDF at 300 dpi, without anti-aliasing.
    QImage Rasterise(const QString& pdf) {
        const QString out = dir_.filePath("page");
        QProcess tool;
        tool.start("pdftoppm", {"-r", "300", "-aa", "no", "-aaVector", "no", "-f", "1", "-l", "1",
                                "-singlefile", pdf, out});
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return QImage();
        return QImage(out + ".ppm").convertToFormat(QImage::Format_RGB32);
    }

    // The sizes of the images in the PDF, in their order, as "WxH".
    QStringList ImageSizes(const QString& pdf) {
        QProcess tool;
        tool.start("pdfimages", {"-list", pdf});
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return {"pdfimages failed"};
        QStringList sizes;
        const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n');
        for (const QString& line : lines.mid(2)) {
            const QStringList fields = line.simplified().split(' ');
            if (fields.size() > 4 && fields[2] == QStringLiteral("image"))
                sizes << fields[3] + "x" + fields[4];
        }
        return sizes;
    }

    QTemporaryDir dir_;
};

TEST_F(QzXPrintDCPdfTest, PicturesLandOnThePrintableArea) {
    struct Case {
        const char* name;
        QPrinter::ColorMode mode;
    } cases[] = {{"colour", QPrinter::Color}, {"grey", QPrinter::GrayScale}};
    for (const Case& c : cases) {
        const QString pdf = dir_.filePath(QString("%1.pdf").arg(c.name));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(300);
        printer.setColorMode(c.mode);
        // A 4 x 3 inch card; margins 0.5 inch across, 0.25 inch down.
        printer.setPageSize(QPageSize(QSizeF(4, 3), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0.5, 0.25, 0.5, 0.25), QPageLayout::Inch);

        QzDC dc(&printer);
        QzXPrintDC context;
        context.Attach(&dc);
        ASSERT_EQ(context.GetWidth(), 900);
        ASSERT_EQ(context.GetHeight(), 750);
        ASSERT_EQ(context.GetPhysicalOffsetX(), 150);
        ASSERT_EQ(context.GetPhysicalOffsetY(), 75);
        QzString title("card");
        ASSERT_EQ(context.StartDoc(&title), 1);
        ASSERT_EQ(context.StartPage(), 1);
        // 150 x 100 pixels over 2 x 1 1/3 inches: sent at 75 dpi, enlarged
        // four times by the printer.
        auto picture = CoordinatePicture(150, 100);
        ASSERT_EQ(context.DrawImage(QzRect(0, 0, 600, 400), picture.get(), nullptr), kQzOk);
        // A plain square against the printable area's far corner.
        auto square = PlainPicture(30, 20, 0, 0, 200);
        ASSERT_EQ(context.DrawImage(QzRect(600, 550, 900, 750), square.get(), nullptr), kQzOk);
        ASSERT_EQ(context.EndPage(), 1);
        ASSERT_EQ(context.EndDoc(0), 1) << c.name;

        // The printer, not the program, enlarges: the picture is in the file
        // at its own 150 x 100 pixels, in blocks, and the square at 30 x 20.
        EXPECT_EQ(ImageSizes(pdf), (QStringList{"128x100", "22x100", "30x20"})) << c.name;

        const QImage page = Rasterise(pdf);
        ASSERT_EQ(page.size(), QSize(1200, 900)) << c.name;
        const QRgb white = qRgb(255, 255, 255);
        // The picture's top-left corner sits on the printable area's corner
        // (150, 75), its far corner 600 x 400 dots from there; paper around.
        // The rasteriser lets an image's far edges cover one more dot, so
        // the paper is checked one dot further out there.
        EXPECT_EQ(page.pixel(149, 75), white) << c.name;
        EXPECT_EQ(page.pixel(150, 74), white) << c.name;
        EXPECT_EQ(page.pixel(751, 300), white) << c.name;
        EXPECT_EQ(page.pixel(400, 476), white) << c.name;
        EXPECT_EQ(page.pixel(1051, 824), white) << c.name;
        EXPECT_EQ(page.pixel(1049, 826), white) << c.name;
        EXPECT_EQ(page.pixel(749, 624), white) << c.name;
        EXPECT_EQ(page.pixel(750, 624), white) << c.name;
        EXPECT_NE(page.pixel(749, 474), white) << c.name;
        EXPECT_NE(page.pixel(750, 625), white) << c.name;
        if (c.mode == QPrinter::Color) {
            const Coord first = Decode(page.pixel(150, 75));
            const Coord last = Decode(page.pixel(749, 474));
            EXPECT_EQ(first.x, 0);
            EXPECT_EQ(first.y, 0);
            EXPECT_EQ(last.x, 149);
            EXPECT_EQ(last.y, 99);
            // Each picture pixel is a 4 x 4 square of dots, and the blocks the
            // picture was sent in meet without a seam.
            int wrong = 0;
            for (int y = 75; y < 475 && wrong < 5; ++y) {
                for (int x = 150; x < 750 && wrong < 5; ++x) {
                    const Coord got = Decode(page.pixel(x, y));
                    if (got.x != (x - 150) / 4 || got.y != (y - 75) / 4) {
                        ADD_FAILURE() << "at " << x << "," << y << " got " << got.x << "," << got.y;
                        ++wrong;
                    }
                }
            }
            EXPECT_EQ(page.pixel(750, 625), qRgb(0, 0, 200));
            EXPECT_EQ(page.pixel(1049, 824), qRgb(0, 0, 200));
        } else {
            for (const QPoint p : {QPoint(150, 75), QPoint(749, 474), QPoint(1049, 824)}) {
                const QRgb rgb = page.pixel(p);
                EXPECT_TRUE(qRed(rgb) == qGreen(rgb) && qGreen(rgb) == qBlue(rgb))
                    << "grey at " << p.x() << "," << p.y();
            }
            // Blue alone is dark: 0.114 of its level.
            EXPECT_NEAR(qRed(page.pixel(1049, 824)), 23, 1);
        }
    }
}

}  // namespace
