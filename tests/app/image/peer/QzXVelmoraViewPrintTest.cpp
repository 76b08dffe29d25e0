// The picture window's Print command, given in the program's window: the
// print dialog runs with its page of choices, and the picture comes out of
// a PDF printer where the one-picture page puts it, read back with
// poppler's pdftoppm.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/QzVelmoraPrintOptions.h"
#include "framework/app/QzXApplicationUIContext.h"
#include "resources/QzCommandIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/image/PictureWindowTestSupport.h"
#include "tests/framework/support/ImageDocTestSupport.h"

TEST(QzXVelmoraViewPrint, PrintCommandPutsThePictureWhereThePageSays) {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    picture_window_test::PictureWindow window;
    ASSERT_TRUE(window.Started());
    window.App().hasPrinter = true;
    ASSERT_NE(QzXUIContext::GetDefault(), nullptr);

    // A 3 : 2 red picture in the program's picture window.
    window.Open(picture_window_test::FilledPicture(300, 200, 255, 0, 0));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("print.pdf");
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return true; });
    int layout = -1;
    QzXPrintDialog::SetRunner([&](QPrintDialog& dialog, QPrinter& printer) {
        // A 4 x 4 inch card at 150 dpi without unprintable margins.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(150);
        printer.setPageSize(QPageSize(QSizeF(4, 4), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        auto* options = dialog.findChild<QzVelmoraPrintOptions*>();
        if (!options) return int(QDialog::Rejected);
        layout = options->GetLayout();
        auto* unit = options->ControlAs<QComboBox>(QzVelmoraPrintOptions::kIdUnit);
        unit->setCurrentIndex(kQzUnitInch);
        emit unit->activated(kQzUnitInch);
        for (int id : {QzVelmoraPrintOptions::kIdLeft, QzVelmoraPrintOptions::kIdRight,
                       QzVelmoraPrintOptions::kIdTop, QzVelmoraPrintOptions::kIdBottom}) {
            auto* edit = options->ControlAs<QLineEdit>(id);
            edit->setText(QStringLiteral("0.5"));
            emit edit->textEdited(edit->text());
        }
        return int(QDialog::Accepted);
    });
    const bool ran = window.Command(kIdFilePrint);
    QzXPrintDialog::SetRunner({});
    QzCVelmoraPrintDialog::SetPrinterCheck({});
    QzCVelmoraPrintDialog::StoredChoices() = QzVelmoraPrintChoices{};
    ASSERT_TRUE(ran);
    EXPECT_EQ(layout, kQzPrintOnePicture);

    QProcess render;
    render.start("pdftoppm", {"-r", "150", "-aa", "no", "-aaVector", "no", "-singlefile", pdf,
                              dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage page = QImage(dir.filePath("page.ppm")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), QSize(600, 600));
    QRect red;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == qRgb(255, 0, 0)) red |= QRect(x, y, 1, 1);
    // The body is 3 x 3 inches from half an inch; the picture as wide as it,
    // 3 x 2 inches, centred down it: from (0.5, 1.0) to (3.5, 3.0) inches,
    // 75 .. 525 by 150 .. 450 dots, each side within a dot.
    EXPECT_NEAR(red.left(), 75, 1);
    EXPECT_NEAR(red.right() + 1, 525, 1);
    EXPECT_NEAR(red.top(), 150, 1);
    EXPECT_NEAR(red.bottom() + 1, 450, 1);
}
