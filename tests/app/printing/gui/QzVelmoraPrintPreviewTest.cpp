// The print dialog's preview: the composed page drawn through the preview
// context, scaled from the printer's paper into the dialog, with the
// margins frame and the page the owner prints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <stdexcept>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "core/image/QzXMemoryImage.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/drawing/QzXPrintDC.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"

namespace print_preview_test {

inline void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    // The program's own application class, whichever test comes first.
    ui_test::EnsureUiApplication();
}

}  // namespace print_preview_test

TEST(QzCVelmoraPrintDialogPreview, DrawsTheCurrentPageScaledIntoTheDialog) {
    print_preview_test::EnsureGuiApplication();
    // Letter paper at 300 dpi, a quarter inch unprintable all round,
    // previewed in 170 x 220: 15 printer dots a pixel.
    QzXPrintDC printer;
    printer.SetResolution(300);
    printer.SetWidth(2400);
    printer.SetHeight(3150);
    printer.SetPhysicalWidth(2550);
    printer.SetPhysicalHeight(3300);
    printer.SetPhysicalOffsetX(75);
    printer.SetPhysicalOffsetY(75);

    QzCVelmoraPrintDialog dialog;
    dialog.choices.layout = kQzPrintGrid;
    dialog.choices.columns = dialog.choices.rows = 2;
    dialog.choices.leftMargin = dialog.choices.rightMargin = 1;
    dialog.choices.topMargin = dialog.choices.bottomMargin = 1;
    dialog.choices.pictureCount = 5;
    QzXMemoryImage red;
    ASSERT_EQ(red.Create(kQzPixRGB, 30, 30, nullptr), 0);
    const uint8_t colour[3] = {220, 0, 0};
    red.FillColor(colour, red.GetBounds(), kQzChanThree, 0);
    std::vector<int> asked;
    dialog.SetPageFiller([&](VelmoraPrintPage& page, int number) {
        asked.push_back(number);
        const int perPage = page.GetLayoutCount();
        page.StartPrinting(number);
        for (int i = (number - 1) * perPage; i < std::min(5, number * perPage); ++i)
            page.PrintItem(&red, nullptr);
        page.FinishPrinting();
    });
    dialog.RebuildPreview(&printer, QzRect(0, 0, 170, 220));
    ASSERT_EQ(dialog.setup.PageIndicator(), "1 / 2");
    EXPECT_TRUE(QzRect::IsEqual(dialog.GetPreviewPageRect(), QzRect(0, 0, 170, 220)));

    QImage surface(190, 240, QImage::Format_RGB32);
    surface.fill(qRgb(0, 0, 255));
    dialog.PaintPreview(surface);
    EXPECT_EQ(asked, std::vector<int>{1});
    // Margins of 1 inch: the frame from 300 / 15 = 20 to 150 across and
    // from 20 to 200 down.
    EXPECT_EQ(surface.pixel(100, 20), qRgb(192, 192, 192));
    EXPECT_EQ(surface.pixel(20, 100), qRgb(192, 192, 192));
    EXPECT_EQ(surface.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(surface.pixel(0, 100), qRgb(0, 0, 0));    // the outline
    EXPECT_EQ(surface.pixel(173, 100), qRgb(0, 0, 0));  // the shadow
    // Cells of 3.0875 x 4.275 inch: the first square picture fills the
    // cell's width, 926 dots from x = 300, y = 300 + (1282 - 926) / 2 = 478
    // on the paper: 20..81 across and 32..93 down in the preview.
    EXPECT_EQ(surface.pixel(50, 60), qRgb(220, 0, 0));
    EXPECT_EQ(surface.pixel(130, 60), qRgb(220, 0, 0));     // the second cell
    EXPECT_EQ(surface.pixel(50, 150), qRgb(220, 0, 0));     // the third
    EXPECT_EQ(surface.pixel(50, 28), qRgb(255, 255, 255));  // above the picture

    // The second page holds the fifth picture only.
    ++dialog.setup.currentPage;
    surface.fill(qRgb(0, 0, 255));
    dialog.PaintPreview(surface);
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
    EXPECT_EQ(surface.pixel(50, 60), qRgb(220, 0, 0));
    EXPECT_EQ(surface.pixel(130, 60), qRgb(255, 255, 255));
}

TEST(QzCVelmoraPrintDialogPreview, WithoutAPrinterTheUserIsTold) {
    print_preview_test::EnsureGuiApplication();
    app_test::ProgramStrings strings;
    std::vector<QString> shown;
    QzMessageBoxHandler previous = QzSetMessageBoxHandler([&](const QzMessageBoxRequest& r) {
        shown.push_back(r.text);
        return QMessageBox::Ok;
    });
    int runs = 0;
    QzXPrintDialog::SetRunner([&](QPrintDialog&, QPrinter&) { return ++runs, 0; });
    QzCVelmoraPrintDialog::SetPrinterCheck([] { return false; });
    QzCVelmoraPrintDialog dialog;
    EXPECT_EQ(dialog.DoModal(1, 0), 0);
    QzCVelmoraPrintDialog::SetPrinterCheck({});
    QzXPrintDialog::SetRunner({});
    QzSetMessageBoxHandler(previous);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith("No printer is set up.")) << shown[0].toStdString();
    EXPECT_EQ(dialog.GetPrintDC(), nullptr);
}

TEST(QzCVelmoraPrintDialogPreview, OwnerDrawsThePreviewWithoutProgressWindows) {
    print_preview_test::EnsureGuiApplication();
    QzXPrintDC printer;
    printer.SetResolution(100);
    printer.SetWidth(850);
    printer.SetHeight(1100);
    printer.SetPhysicalWidth(850);
    printer.SetPhysicalHeight(1100);
    QzXBasicUIContext ui;
    ASSERT_EQ(QzXUIContext::GetDefault(), &ui);
    QzCVelmoraPrintDialog dialog;
    dialog.choices.pictureCount = 1;
    bool suppressed = false;
    dialog.SetPageFiller([&](VelmoraPrintPage&, int) {
        suppressed = QzXUIContext::GetDefault() == nullptr;
        throw std::runtime_error("the owner fails");  // and the dialog goes on
    });
    dialog.RebuildPreview(&printer, QzRect(0, 0, 85, 110));
    QImage surface(100, 120, QImage::Format_RGB32);
    dialog.PaintPreview(surface);
    EXPECT_TRUE(suppressed);
    EXPECT_EQ(QzXUIContext::GetDefault(), &ui);
    EXPECT_FALSE(dialog.IsPainting());
}
